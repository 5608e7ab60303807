/*
 * Measures and draws styled text with Pango. Each call builds a temporary Layout from the text and
 * its attributes, then either reads its logical size or passes it to the current graphics context,
 * so measuring and drawing follow the same font, wrapping and alignment rules. No layout is kept
 * between calls.
 */
#include "Platform/UIKit/NSStringDrawing.hpp"

#include "Platform/UIKit/UIGraphics.hpp"

#include <pango/pangocairo.h>

namespace {
// Owns one reference to the Pango layout and releases it on destruction. Pass it by reference, as
// show does: a copy would release the same reference twice.
struct Layout {
    PangoLayout *layout;
    Layout(const std::string &text, const NSStringAttributes &a, std::optional<CGFloat> wrapWidth)
        : layout(pango_layout_new(UIFont::layoutContext()))
    {
        auto font = a.font ? a.font : UIFont::systemFont(UIFont::systemFontSize());
        pango_layout_set_font_description(layout, font->pangoDescription());
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        // Pango takes widths as integers in units of 1/PANGO_SCALE, so 100 becomes 102400. A zero,
        // negative or infinite width leaves the text unwrapped.
        if (wrapWidth && *wrapWidth > 0 && std::isfinite(*wrapWidth)) {
            pango_layout_set_width(layout, static_cast<int>(*wrapWidth * PANGO_SCALE));
            // Breaks between words, and inside a word only when it is too long for a line.
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        NSTextAlignment align = a.paragraphStyle ? a.paragraphStyle->alignment : NSTextAlignment::natural;
        // Justified and natural both end up left-aligned.
        pango_layout_set_alignment(layout, align == NSTextAlignment::center  ? PANGO_ALIGN_CENTER
                                           : align == NSTextAlignment::right ? PANGO_ALIGN_RIGHT
                                                                             : PANGO_ALIGN_LEFT);
    }
    ~Layout() { g_object_unref(layout); }
    CGSize logicalSize() const
    {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return {static_cast<CGFloat>(logical.width) / PANGO_SCALE, static_cast<CGFloat>(logical.height) / PANGO_SCALE};
    }
};

void show(const Layout &l, CGPoint at, const std::string &text, const NSStringAttributes &a)
{
    if (auto *ctx = UIGraphicsGetCurrentContext()) {
        UIColor color = a.foregroundColor.value_or(UIColor::black());
        ctx->drawLayout(l.layout, at, color.cgColor(), text);
    }
}
} // namespace

CGRect boundingRect(const std::string &text, CGSize size, NSStringDrawingOptions options,
                    const NSStringAttributes &attributes)
{
    bool wraps = options.rawValue & NSStringDrawingOptions::usesLineFragmentOrigin;
    Layout l(text, attributes, wraps ? std::optional<CGFloat>(size.width) : std::nullopt);
    return CGRect{{0, 0}, l.logicalSize()};
}

CGSize size(const std::string &text, const NSStringAttributes &attributes)
{
    return Layout(text, attributes, std::nullopt).logicalSize();
}

void draw(const std::string &text, const CGRect &in, const NSStringAttributes &attributes)
{
    // A negative width or height is turned round first, so the wrap width is not negative and the
    // origin is the top left corner.
    CGRect r = in.standardized();
    Layout l(text, attributes, r.width());
    show(l, r.origin, text, attributes);
}

void draw(const std::string &text, CGPoint at, const NSStringAttributes &attributes)
{
    Layout l(text, attributes, std::nullopt);
    show(l, at, text, attributes);
}
