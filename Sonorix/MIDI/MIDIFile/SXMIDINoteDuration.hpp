#pragma once

/// One note of a track, in note-map time units (beats ÷ ticks per beat).
class SXMIDINoteDuration {
  public:
    SXMIDINoteDuration(double noteOnPosition, double noteOffPosition, int noteNum)
        : noteBeginningTime(noteOnPosition), noteEndTime(noteOffPosition),
          noteDuration(noteOffPosition - noteOnPosition), noteNum(noteNum)
    {
    }
    virtual ~SXMIDINoteDuration() = default;

    double noteBeginningTime;
    double noteEndTime;
    double noteDuration;
    int noteNum;
    /// Free for the caller's use.
    int noteNumMap = 0;
    int noteRange = 0;
};
