/*
 * Answers questions about a piano parameter from one constant table: its key, names, range,
 * default, engine value and display text. The accessors look up a row by enum case, and the
 * conversions start from a normalized value and apply that row's inversion, range, taper and
 * rounding. displayString builds on denormalizedValue, then picks a format by the row's display
 * kind. Nothing here holds mutable state, so calls may come in any order.
 */
#include "TessalyPiano/AudioUnit/BaseParameter.hpp"

#include "Sonorix/Internals/SXHelpers.hpp"
#include "TessalyPiano/Drawing/Float+TessalyPiano.hpp"

#include <cmath>
#include <cstdio>

namespace {

enum class Display { percent, hertz, seconds, semitones, onOff };

// Bounds are in engine units while defaultValue is normalized. Inversion is applied before the
// range mapping and rounding after it.
struct Row {
    BaseParameter parameter;
    const char *key;
    const char *displayName;
    double lower;
    double upper;
    double taper;
    float defaultValue;
    bool inverted;
    bool rounded;
    Display display;
};

// The normalized form of a 0.1 s release on 0.01 … 6.
constexpr float releaseDefault = float((0.1 - 0.01) / (6.0 - 0.01));

// Rows are found by their parameter field and not by position, since raw values have gaps.
// Conductor's applyToNodes and valueFromNodes spell out the same ranges and tapers, and
// builtInDefault the same defaults, so a change here has to be repeated there.
constexpr Row rows[] = {
    {BaseParameter::volume, "volumeControl", "Volume", 0, 0.555, 1, 0.777f, false, false, Display::percent},
    {BaseParameter::tremoloRate, "tremoloRate", "Tremolo Rate", 0, 10, 1, 1.0f / 3.0f, false, false,
     Display::hertz},
    {BaseParameter::tremoloDepth, "tremoloDepth", "Tremolo Depth", 0, 1, 1, 0, false, false,
     Display::percent},
    {BaseParameter::driftRate, "driftRate", "Drift Rate", 0.001, 7.77, 3, 0.3f, false, false, Display::hertz},
    {BaseParameter::driftDepth, "driftDepth", "Drift Depth", 0, 1, 1, 0.1f, false, false, Display::percent},
    {BaseParameter::release, "release", "Release", 0.01, 6, 1, releaseDefault, false, false,
     Display::seconds},
    {BaseParameter::tuningSemi, "tuningSemi", "Tuning", -1, 1, 1, 0.5f, false, false, Display::semitones},
    {BaseParameter::reverbEnable, "reverbEnable", "Reverb", 0, 1, 1, 0, false, true, Display::onOff},
    {BaseParameter::reverbSize, "reverbSize", "Reverb Size", 0.5, 0.98, 1, 0.5f, false, false,
     Display::percent},
    {BaseParameter::reverbMix, "reverbMix", "Reverb Mix", 0, 1, 1, 0, false, false, Display::percent},
    {BaseParameter::cs80Volume, "cs80Volume", "CS-80 Volume", 0, 1, 1, 0.1f, false, false, Display::percent},
    {BaseParameter::pianoVolume, "pianoVolume", "Piano Volume", 0, 1, 1, 0.9f, false, false,
     Display::percent},
    {BaseParameter::noiseVolume, "noiseVolume", "Noise Volume", 0, 1.5, 1, 1.0f / 3.0f, false, false,
     Display::percent},
    {BaseParameter::toneFilter, "toneFilter", "Darken", 300, 11000, 3, 0, true, false, Display::hertz},
    {BaseParameter::crushEnable, "crushEnable", "Crush Enable", 0, 1, 1, 0, false, true, Display::onOff},
    {BaseParameter::crushRate, "crushRate", "Bit Crush", 8888, 44100, 6, 0, true, false, Display::percent},
    {BaseParameter::distortAmount, "distortAmount", "Distortion Drive", 0.3, 1.75, 1, 0, false, false,
     Display::percent},
};

// The returned reference points into the constant table and stays valid for the whole run.
const Row &row(BaseParameter parameter)
{
    for (const Row &r : rows) {
        if (r.parameter == parameter) {
            return r;
        }
    }
    return rows[0]; // unreachable for a declared case
}

std::string formatted(double value, const char *unit)
{
    char text[64];
    // Two decimals, then the unit, which brings its own leading space: 5 with " hz" gives "5.00
    // hz".
    std::snprintf(text, sizeof text, "%.02f", value);
    return std::string(text) + unit;
}

} // namespace

std::optional<BaseParameter> BaseParameters::fromRawValue(int rawValue)
{
    // Searches the declared cases instead of casting, because addresses have gaps: 10 gives
    // release, while 5 to 9 give none.
    for (BaseParameter parameter : allCases) {
        if (int(parameter) == rawValue) {
            return parameter;
        }
    }
    return std::nullopt;
}

std::string key(BaseParameter parameter)
{
    return row(parameter).key;
}

std::string identifier(BaseParameter parameter)
{
    return BaseParameters::identifierPrefix + key(parameter);
}

std::string displayName(BaseParameter parameter)
{
    return row(parameter).displayName;
}

std::pair<double, double> range(BaseParameter parameter)
{
    // Bounds come back in ascending order for inverted parameters too; the inversion shows up only
    // in denormalizedValue.
    const Row &r = row(parameter);
    return {r.lower, r.upper};
}

double taper(BaseParameter parameter)
{
    return row(parameter).taper;
}

float defaultValue(BaseParameter parameter)
{
    return row(parameter).defaultValue;
}

double denormalizedValue(BaseParameter parameter, float normalized)
{
    const Row &r = row(parameter);
    // An inverted parameter is flipped before the taper: a tone filter value of 0.25 is mapped as
    // 0.75. Tuning is not flipped, so its 0.5 lands midway between -1 and 1, at 0 semitones.
    const float x = r.inverted ? 1.0f - normalized : normalized;
    const double value = denormalized(double(x), r.lower, r.upper, r.taper);
    // Rounding turns a switch at 0.4 into exactly 0 and at 0.6 into exactly 1.
    return r.rounded ? std::round(value) : value;
}

std::string displayString(BaseParameter parameter, float normalized)
{
    const double value = denormalizedValue(parameter, normalized);
    switch (row(parameter).display) {
    case Display::hertz:
        return formatted(value, " hz");
    case Display::seconds:
        return formatted(value, " sec");
    case Display::semitones:
        return formatted(value, " semitone");
    case Display::onOff:
        // The exact comparison works because on/off rows are rounded first.
        return value == 1.0 ? "On" : "Off";
    // Reverb size at 0.5 has the engine value 0.74 but is shown as the percentage of 0.5.
    case Display::percent:
        break;
    }
    // The percentage of the normalized value, not of the engine value.
    return percentageString(normalized);
}
