#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

#include <memory>
#include <optional>
#include <string>

enum class NSTextAlignment : int { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignment::natural;
};

struct NSStringAttributes {
    std::shared_ptr<const UIFont> font;
    std::optional<UIColor> foregroundColor;
    std::optional<NSParagraphStyle> paragraphStyle;
};

struct NSStringDrawingOptions {
    unsigned rawValue = 0;
    static constexpr unsigned usesLineFragmentOrigin = 1;
};

/// With `usesLineFragmentOrigin` the text wraps at `size.width` (height unbounded); else one
/// line. Origin zero, the layout's logical size. The system font at 14 when none is given.
CGRect boundingRect(const std::string &text, CGSize size, NSStringDrawingOptions options,
                    const NSStringAttributes &attributes);
/// Wrapped at the rectangle's width, aligned, from its top, on the current context.
void draw(const std::string &text, const CGRect &in, const NSStringAttributes &attributes);
/// One line with its top left at the point.
void draw(const std::string &text, CGPoint at, const NSStringAttributes &attributes);
/// Size of one unwrapped line.
CGSize size(const std::string &text, const NSStringAttributes &attributes);
