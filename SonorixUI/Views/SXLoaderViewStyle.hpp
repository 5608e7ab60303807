#pragma once

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIColor.hpp"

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
