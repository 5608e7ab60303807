#pragma once

// The waveform and filter pickers' kits: the chosen icon is lit.

#include "TessalyPiano/Drawing/ResizingBehavior.hpp"

/// Drawn relative to the frame, with no state saved: at most 0.3 sine, up to 0.6 square, up to
/// 0.85 rising sawtooth, up to 1 falling sawtooth, above 1 none.
class LFOPickerStyleKit {
  public:
    static void drawLFOWaveformPicker(const CGRect &frame, CGFloat fraction);
};

/// 1 low-pass (top), 2 high-pass (middle), 3 band-pass (bottom).
class FilterPickerStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{42, 165};
    static void drawFilterIcons(const CGRect &frame, ResizingBehavior resizing, CGFloat controlValue);
};

/// Fixed coordinates of the caller's space: 1 sine, 2 square, 3 triangle, 4 sawtooth.
class SynthWaveKit {
  public:
    static void drawSynthWavePicker(CGFloat controlValue);
};
