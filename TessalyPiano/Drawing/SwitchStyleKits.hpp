/*
 * Declares stateless kits, each pairing a reference canvas with one static function that paints
 * the control into a given frame. Nothing is remembered between calls, so the caller passes the
 * control's state every time it draws.
 */
#pragma once

// The kits of the switch, the round toggle, the LED bar, the pad's marker and the slider.

#include "Platform/UIKit/UIColor.hpp"
#include "TessalyPiano/Drawing/ResizingBehavior.hpp"

class ToggleSwitchStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    // The drawing's coordinates are written against this size; changing it alone rescales and
    // shifts the artwork within the frame.
    static constexpr CGSize canvas{60, 31};
    static void drawToggleSwitch(const CGRect &frame, ResizingBehavior resizing, bool isToggled);
};

class FlatToggleStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{35, 35};
    static void drawRoundButton(const CGRect &frame, ResizingBehavior resizing, bool isToggled, const UIColor &offColor);
};

class LedToggleStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{33, 24};
    static void drawLedButton(const CGRect &frame, ResizingBehavior resizing, bool isToggled, const UIColor &offColor);
};

class TouchPointStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    // Taller than the marker, whose outline ends at y 36, so the marker sits above the middle of
    // the frame.
    static constexpr CGSize canvas{40, 57};
    static void drawTouchPoint(const CGRect &frame, ResizingBehavior resizing);
};

// sliderY, minY and maxY are measured on the 160-high canvas, so a caller working in view points
// has to convert them first.
class SliderStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{42, 160};
    /// The thumb's top at sliderY, held within minY … maxY.
    static void drawVerticalSlider(const CGRect &frame, ResizingBehavior resizing, CGFloat sliderY, CGFloat minY,
                                   CGFloat maxY);
};
