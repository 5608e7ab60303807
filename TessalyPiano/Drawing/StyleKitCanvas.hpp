#pragma once

// The frame every drawing kit shares: the current context, a saved state, the reference canvas
// mapped into the frame, shadows scaled with it, and the shadow, gradient and text procedures.

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "TessalyPiano/Drawing/ResizingBehavior.hpp"

#include <functional>
#include <string>
#include <vector>

/// A shadow in canvas units.
struct KitShadow {
    UIColor color;
    CGSize offset;
    CGFloat blur = 0;
};

/// Saves the state and maps the canvas into the frame for its life; without a current context
/// it holds nothing and the kit draws nothing.
class StyleKitCanvas {
  public:
    StyleKitCanvas(const CGRect &frame, ResizingBehavior resizing, CGSize canvas);
    ~StyleKitCanvas();
    StyleKitCanvas(const StyleKitCanvas &) = delete;
    StyleKitCanvas &operator=(const StyleKitCanvas &) = delete;

    explicit operator bool() const { return ctx_ != nullptr; }
    CGContext &ctx() const { return *ctx_; }
    /// Shadows' offsets and blurs are multiplied by it.
    CGFloat shadowScale() const { return shadowScale_; }

    void fill(const UIBezierPath &path, const UIColor &color) const;
    void stroke(const UIBezierPath &path, const UIColor &color, CGFloat lineWidth,
                CGLineCap cap = CGLineCap::butt) const;
    void setShadow(const KitShadow &shadow) const;
    /// Drop shadow or glow around what `paint` draws, in a saved state.
    void outerShadow(const KitShadow &shadow, const std::function<void()> &paint) const;
    /// The same around a transparency layer of the group's shapes.
    void outerShadowGroup(const KitShadow &shadow, const std::function<void()> &paint) const;
    /// A shadow falling inside the shape only, drawn after its fill.
    void innerShadow(const UIBezierPath &path, const KitShadow &shadow) const;
    /// Clipped to the shape, between the two points, no extension.
    void gradientFill(const UIBezierPath &path, const std::vector<UIColor> &colors,
                      const std::vector<CGFloat> &locations, CGPoint start, CGPoint end) const;
    /// Centred both ways in the box, wrapped at its width and clipped to it; left out when the
    /// face is missing.
    void drawText(const std::string &text, const CGRect &box, const std::string &fontName, CGFloat size,
                  const UIColor &color) const;
    /// Rotation of the knob kits' pointer: (240 + 240 × value) degrees, clockwise.
    static CGFloat pointerAngle(CGFloat knobValue);

  private:
    CGContext *ctx_ = nullptr;
    CGFloat shadowScale_ = 1;
};
