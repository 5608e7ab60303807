#pragma once

// One note with its position and duration.

#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Sequencing/SXDuration.hpp"

#include <cstdint>
#include <string>

struct SXMIDINoteData {
    std::uint8_t noteNumber = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    SXDuration duration{0, 60};
    SXDuration position{0, 60};

    /// Five lines: note, velocity, channel, and the duration's and position's beats.
    std::string description() const
    {
        return "note: " + std::to_string(noteNumber) + "\nvelocity: " + std::to_string(velocity) +
               "\nchannel: " + std::to_string(channel) + "\nduration: " + Foundation::describe(duration.beats) +
               "\nposition: " + Foundation::describe(position.beats);
    }
    friend bool operator==(const SXMIDINoteData &, const SXMIDINoteData &) = default;
};
