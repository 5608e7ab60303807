#pragma once

// Render events: a time-ordered linked list handed to a unit's internal render block.

#include "Platform/AudioToolbox/AURenderBlock.hpp"

#include <cstdint>

using AUParameterAddress = uint64_t;
using AUValue = float;

/// Marks a scheduled event "at the start of the next render cycle"; adding n places it n
/// frames into that cycle.
inline constexpr AUEventSampleTime AUEventSampleTimeImmediate = INT64_C(-4294967296);

enum class AURenderEventType : uint8_t {
    Parameter = 1,
    ParameterRamp = 2,
    MIDI = 8,
    MIDISysEx = 9,
};

union AURenderEvent;

struct AURenderEventHeader {
    AURenderEvent *next;
    AUEventSampleTime eventSampleTime;
    AURenderEventType eventType;
    uint8_t reserved;
};

struct AUParameterEvent {
    AURenderEvent *next;
    AUEventSampleTime eventSampleTime;
    AURenderEventType eventType;
    uint8_t reserved[3];
    AUAudioFrameCount rampDurationSampleFrames;
    AUParameterAddress parameterAddress;
    AUValue value;
};

struct AUMIDIEvent {
    AURenderEvent *next;
    AUEventSampleTime eventSampleTime;
    AURenderEventType eventType;
    uint8_t reserved;
    uint16_t length;
    uint8_t cable;
    uint8_t data[3];
};

union AURenderEvent {
    AURenderEventHeader head;
    AUParameterEvent parameter;
    AUMIDIEvent MIDI;
};

/// Where a unit sends the MIDI it produces: sample time, cable, length and bytes.
using AUMIDIOutputEventBlock = std::function<OSStatus(AUEventSampleTime eventSampleTime, uint8_t cable,
                                                      std::int64_t length, const uint8_t *midiBytes)>;
