/*
 * Maps font names to installed faces and measures them through Pango. A process-wide table gives a
 * family and a Pango description for each name; the constructor combines the description with a
 * size and reads the metrics once, so the metric getters just return stored numbers. Measuring
 * goes through one shared context, made on first use. A font keeps its own face string, so
 * withSize works even after its name has left the table.
 */
#include "Platform/UIKit/UIFont.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <map>

namespace {
// The family is what familyName() reports, the description what Pango loads; they may differ, as
// with "Avenir Next" drawn in DejaVu Sans.
struct Entry {
    std::string family;
    std::string description;
};

std::map<std::string, Entry> &table()
{
    static std::map<std::string, Entry> names{
        {"AvenirNextCondensed-Regular", {"Avenir Next Condensed", "DejaVu Sans Condensed"}},
        {"Avenir Next Condensed", {"Avenir Next Condensed", "DejaVu Sans Condensed"}},
        {"AvenirNext-Regular", {"Avenir Next", "DejaVu Sans"}},
        {"Avenir Next", {"Avenir Next", "DejaVu Sans"}},
    };
    return names;
}

// These names are just reported by fontName(); the faces drawn are given in systemFont and
// boldSystemFont, and the initial table does not hold the names.
const char *systemName = ".SFUI-Regular";
const char *boldSystemName = ".SFUI-Semibold";

PangoContext *sharedContext = nullptr;
} // namespace

PangoContext *UIFont::layoutContext()
{
    // Created once and kept until exit. Callers borrow the pointer and must not unref it.
    if (!sharedContext) {
        PangoFontMap *map = pango_cairo_font_map_get_default();
        sharedContext = pango_font_map_create_context(map);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(sharedContext, options);
        // The context holds its own copy of the options, so this one can go.
        cairo_font_options_destroy(options);
    }
    return sharedContext;
}

// A size that is zero, negative, infinite or NaN becomes the system size, so -5 gives 14.
UIFont::UIFont(std::string name, std::string family, const std::string &pangoDescription, CGFloat size)
    : name_(std::move(name)), family_(std::move(family)), face_(pangoDescription),
      size_(size > 0 && std::isfinite(size) ? size : systemFontSize())
{
    PangoFontDescription *d = pango_font_description_from_string(pangoDescription.c_str());
    // An absolute size is not scaled by the context's resolution, which keeps one point equal to
    // one user unit: 17 is stored as 17 × 1024 = 17408.
    pango_font_description_set_absolute_size(d, size_ * PANGO_SCALE);
    desc_.reset(d, pango_font_description_free);
    PangoFontMetrics *m = pango_context_get_metrics(layoutContext(), d, nullptr);
    ascender_ = static_cast<CGFloat>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
    // Pango gives the descent as a positive distance; the sign is flipped here to keep the
    // descender below the baseline.
    descender_ = -static_cast<CGFloat>(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
    lineHeight_ = static_cast<CGFloat>(pango_font_metrics_get_height(m)) / PANGO_SCALE;
    // Without a usable height from the metrics, ascent plus descent stands in: 13 - (-3) = 16.
    if (lineHeight_ <= 0) {
        lineHeight_ = ascender_ - descender_;
    }
    pango_font_metrics_unref(m);
}

std::string UIFont::faceDescription() const
{
    PangoFont *font = pango_context_load_font(layoutContext(), desc_.get());
    if (!font) {
        return face_;
    }
    std::string out = face_;
    // The full name of the face file the font system picked.
    FcChar8 *full = nullptr;
    // Just Fontconfig-backed fonts carry a pattern to ask, so the type is checked before the cast;
    // otherwise the requested face string is returned.
    if (PANGO_IS_FC_FONT(font) &&
        FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FULLNAME, 0, &full) == FcResultMatch &&
        full) {
        // The name belongs to the font's pattern, so it is copied before the font is released.
        out = reinterpret_cast<const char *>(full);
    }
    g_object_unref(font);
    return out;
}

std::shared_ptr<const UIFont> UIFont::named(const std::string &name, CGFloat size)
{
    auto it = table().find(name);
    if (it == table().end()) {
        return nullptr;
    }
    return std::make_shared<UIFont>(name, it->second.family, it->second.description, size);
}

std::shared_ptr<const UIFont> UIFont::systemFont(CGFloat size)
{
    return std::make_shared<UIFont>(systemName, "System Font", "DejaVu Sans", size);
}

std::shared_ptr<const UIFont> UIFont::boldSystemFont(CGFloat size)
{
    return std::make_shared<UIFont>(boldSystemName, "System Font", "DejaVu Sans Bold", size);
}

void UIFont::registerName(const std::string &name, const std::string &pangoDescription, const std::string &familyName)
{
    // Affects later lookups by name; fonts already made keep their face.
    table()[name] = {familyName.empty() ? name : familyName, pangoDescription};
}

void UIFont::unregisterName(const std::string &name) { table().erase(name); }

std::shared_ptr<const UIFont> UIFont::withSize(CGFloat size) const
{
    return std::make_shared<UIFont>(name_, family_, face_, size);
}

// Fontconfig and Pango keep process-wide caches until exit, and releasing them by hand races
// with fonts Cairo still holds. The leak checker is told to leave exactly those two libraries alone.
#if defined(__SANITIZE_ADDRESS__)
#define SX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SX_LEAK_CHECKED 1
#endif
#endif
#ifdef SX_LEAK_CHECKED
// LeakSanitizer finds this function by its exact name, so it needs C linkage.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}
#endif
