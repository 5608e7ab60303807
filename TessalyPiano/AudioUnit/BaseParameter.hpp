#pragma once

// The piano's 17 automatable parameters. The raw value is the address hosts store in their
// automation, so the numbering has gaps and must never change.

#include <array>
#include <optional>
#include <string>
#include <utility>

enum class BaseParameter : int {
    volume = 0,
    tremoloRate = 1,
    tremoloDepth = 2,
    driftRate = 3,
    driftDepth = 4,
    release = 10,
    tuningSemi = 11,
    reverbEnable = 13,
    reverbSize = 14,
    reverbMix = 15,
    cs80Volume = 18,
    pianoVolume = 19,
    noiseVolume = 20,
    toneFilter = 21,
    crushEnable = 22,
    crushRate = 23,
    distortAmount = 24,
};

namespace BaseParameters {

/// Every case, in declaration order.
inline constexpr std::array<BaseParameter, 17> allCases = {
    BaseParameter::volume,      BaseParameter::tremoloRate,   BaseParameter::tremoloDepth,
    BaseParameter::driftRate,   BaseParameter::driftDepth,    BaseParameter::release,
    BaseParameter::tuningSemi,  BaseParameter::reverbEnable,  BaseParameter::reverbSize,
    BaseParameter::reverbMix,   BaseParameter::cs80Volume,    BaseParameter::pianoVolume,
    BaseParameter::noiseVolume, BaseParameter::toneFilter,    BaseParameter::crushEnable,
    BaseParameter::crushRate,   BaseParameter::distortAmount,
};

/// Prefix of every parameter identifier: "tessalyPiano" + key.
inline constexpr const char *identifierPrefix = "tessalyPiano";

/// The case at this address, or none.
std::optional<BaseParameter> fromRawValue(int rawValue);

} // namespace BaseParameters

std::string key(BaseParameter parameter);
/// "tessalyPiano" followed by the key.
std::string identifier(BaseParameter parameter);
std::string displayName(BaseParameter parameter);
/// The engine range the normalized 0 … 1 maps onto.
std::pair<double, double> range(BaseParameter parameter);
double taper(BaseParameter parameter);
/// The table's normalized default.
float defaultValue(BaseParameter parameter);
/// The engine value of a normalized value: inverted for the tone filter and the crush rate,
/// tapered onto the range, and rounded to 0 or 1 for the two switches.
double denormalizedValue(BaseParameter parameter, float normalized);
/// What the panels and the host show for a normalized value.
std::string displayString(BaseParameter parameter, float normalized);
