#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoContext PangoContext;

/// A face at a size, drawn with an installed face through Pango. One point is one user unit.
class UIFont {
  public:
    /// Null for a name the font table does not hold.
    static std::shared_ptr<const UIFont> named(const std::string &name, CGFloat size);
    static std::shared_ptr<const UIFont> systemFont(CGFloat size);
    static std::shared_ptr<const UIFont> boldSystemFont(CGFloat size);
    static CGFloat systemFontSize() { return 14; }
    static CGFloat labelFontSize() { return 17; }
    /// Adds or replaces a name of the table: `pangoDescription` names the installed face.
    static void registerName(const std::string &name, const std::string &pangoDescription,
                             const std::string &familyName = {});
    static void unregisterName(const std::string &name);

    const std::string &fontName() const { return name_; }
    const std::string &familyName() const { return family_; }
    /// The installed face drawn with, e.g. "DejaVu Sans Condensed".
    std::string faceDescription() const;
    CGFloat pointSize() const { return size_; }
    CGFloat lineHeight() const { return lineHeight_; }
    CGFloat ascender() const { return ascender_; }
    /// Below the baseline: negative.
    CGFloat descender() const { return descender_; }

    const PangoFontDescription *pangoDescription() const { return desc_.get(); }
    std::shared_ptr<const UIFont> withSize(CGFloat size) const;

    /// The context every layout is made in: hinting off, so text measures the same at any scale.
    static PangoContext *layoutContext();

    UIFont(std::string name, std::string family, const std::string &pangoDescription, CGFloat size);

  private:
    std::string name_;
    std::string family_;
    std::string face_;
    CGFloat size_;
    std::shared_ptr<PangoFontDescription> desc_;
    CGFloat lineHeight_ = 0, ascender_ = 0, descender_ = 0;
};
