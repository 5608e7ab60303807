#pragma once

#include "TessalyPiano/DataModel/ModwheelDestination.hpp"

#include <string>
#include <vector>

/// What a preset takes from the sound it saves. The conductor is the one real source;
/// keeping it abstract lets the preset model stand without the sound engine.
class PresetSoundSource {
  public:
    struct ControlValue {
        std::string identifier; ///< the audio-unit parameter identifier ("tessalyPiano" + key)
        float value;            ///< the parameter's current normalized value
    };

    virtual ~PresetSoundSource() = default;

    /// One entry per control, in parameter-address order.
    virtual std::vector<ControlValue> presetControlValues() const = 0;
    virtual ModwheelDestination presetModwheelDestination() const = 0;
};
