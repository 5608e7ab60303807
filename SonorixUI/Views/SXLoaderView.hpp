#pragma once

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIView.hpp"

#include <optional>
#include <string>

/// What the preset and audio-file loader views share: the theme defaults of their colours,
/// the fixed green and red, the arrow glyphs and how a text is placed.
namespace SXLoaderViewStyle {

/// Read from the stylist's theme at every use.
UIColor defaultBackground();
UIColor defaultText();
UIColor defaultBorder();

inline UIColor chosenGreen() { return {35 / 255.0, 206 / 255.0, 92 / 255.0, 1}; }
inline UIColor noneRed() { return {1, 22 / 255.0, 22 / 255.0, 1}; }

/// Open triangles with corners softened by 1.5 points, inside the rectangle.
UIBezierPath downGlyph(const CGRect &in);
UIBezierPath upGlyph(const CGRect &in);

/// The text wrapped at the rectangle's width and centred vertically in it; clipped to it
/// when `clip` (and a context is current).
void placeText(const std::string &text, const CGRect &in, const NSStringAttributes &attributes, bool clip = false);

/// A line stroked from a to b.
void strokeLine(CGPoint a, CGPoint b, const UIColor &color, CGFloat width);

} // namespace SXLoaderViewStyle

/// The loader views' common part: their colour and border properties (each setter redraws)
/// and the background, arrows and border they both draw.
class SXLoaderView : public UIView {
  public:
    /// Both with a clear background, redrawn when the bounds change.
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;

    // Absent colours come from the theme at each drawing pass.
    const std::optional<UIColor> &bgColor() const { return bgColor_; }
    void setBgColor(const std::optional<UIColor> &c);
    const std::optional<UIColor> &textColor() const { return textColor_; }
    void setTextColor(const std::optional<UIColor> &c);
    const std::optional<UIColor> &borderColor() const { return borderColor_; }
    void setBorderColor(const std::optional<UIColor> &c);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat w);

  protected:
    UIColor resolvedText() const { return textColor_.value_or(SXLoaderViewStyle::defaultText()); }
    UIColor resolvedBorder() const { return borderColor_.value_or(SXLoaderViewStyle::defaultBorder()); }
    /// Inside the border width.
    void fillBackground() const;
    /// Rebuilds the arrows' touch areas on the right (up above the middle); draws their glyphs.
    void drawArrows();
    /// A rounded frame line half a border width inside the bounds.
    void strokeBorder() const;

    UIBezierPath upOuterPath_;
    UIBezierPath downOuterPath_;

  private:
    std::optional<UIColor> bgColor_;
    std::optional<UIColor> textColor_;
    std::optional<UIColor> borderColor_;
    CGFloat borderWidth_ = 3;
};
