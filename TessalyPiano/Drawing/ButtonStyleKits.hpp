#pragma once

// The kits of the round, text, arpeggio and direction buttons and of the steppers.

#include "Platform/UIKit/UIColor.hpp"
#include "TessalyPiano/Drawing/ResizingBehavior.hpp"

#include <string>

class ButtonStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{34, 34};
    static void drawRoundButton(const CGRect &frame, ResizingBehavior resizing, bool isToggled);
};

class TopUIButtonStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{70, 34};
    static void drawUIButton(const CGRect &frame, ResizingBehavior resizing, bool isOn, const std::string &text,
                             CGFloat textSize, const UIColor &onColor);
};

class ArpButtonStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{35, 25};
    static void drawArpButton(const CGRect &frame, ResizingBehavior resizing, bool isToggled);
};

/// Three segments: 0 up (left), 1 up and down (middle), 2 down (right); other values light none.
class ArpDirectionStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{109, 37};
    static void drawArpDirectionButton(const CGRect &frame, ResizingBehavior resizing, CGFloat directionSelected);
};

/// valuePressed 1 lights the left half, 2 the right, anything else neither.
class StepperStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{109, 37};
    static void drawStepper(const CGRect &frame, ResizingBehavior resizing, CGFloat valuePressed,
                            const std::string &text);
};

class TempoStyleKit {
  public:
    using ResizingBehavior = ::ResizingBehavior;
    static constexpr CGSize canvas{82, 77};
    static void drawTempoStepper(const CGRect &frame, ResizingBehavior resizing, CGFloat valuePressed,
                                 const std::string &text);
};
