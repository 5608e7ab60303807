#pragma once

// The knob kits: a pointer turned by (240 + 240 × value) degrees over a body.

#include "TessalyPiano/Drawing/ResizingBehavior.hpp"

/// The noise knob's pointer: the image "knob2Pointer.png" turned about the knob's centre.
class TessalyKnobStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{500, 480};
    static void drawKnobOne(const CGRect &frame, ResizingBehavior resizing, CGFloat knobValue);
};

class FlatKnobStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{130, 132};
    static void drawFlatKnob(const CGRect &frame, ResizingBehavior resizing, CGFloat knobValue);
};

class KnobStyleKit2 {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{124, 124};
    static void drawFMKnob(const CGRect &frame, ResizingBehavior resizing, CGFloat knobValue);
};
