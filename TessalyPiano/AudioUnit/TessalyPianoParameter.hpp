#pragma once

// One control per piano parameter: the platform parameter that the host, the panels and MIDI
// learn share, published on 0 … 1 whatever the engine range.

#include "Platform/AudioToolbox/AUParameters.hpp"
#include "TessalyPiano/AudioUnit/BaseParameter.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TessalyPianoParameter {
  public:
    explicit TessalyPianoParameter(BaseParameter baseParameter);
    virtual ~TessalyPianoParameter() = default;

    BaseParameter baseParameter;
    /// The uid of the instrument the control belongs to; set by its owner.
    std::string instrumentID;
    /// Controllers assigned by MIDI learn.
    std::vector<std::uint8_t> midiControllers;
    /// A normalized default replacing the table's.
    std::optional<float> defaultOverride;
    /// A placeholder until createParameter replaces it.
    std::shared_ptr<AUParameter> param;

    virtual std::string displayName() const;
    /// Makes the published parameter (identifier "tessalyPiano" + key, range 0 … 1) and sets
    /// its value.
    virtual void createParameter(float value);
    /// The override when there is one, else the table's default.
    virtual float defaultValue() const;
};
