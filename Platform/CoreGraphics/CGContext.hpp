#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"
#include "Platform/CoreGraphics/CGGradient.hpp"
#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/CoreGraphics/CGPath.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _PangoLayout PangoLayout;

enum class CGBlendMode : int { normal = 0, sourceOut = 19 };
enum class CGLineCap : int { butt = 0, round = 1, square = 2 };
enum class CGLineJoin : int { miter = 0, round = 1, bevel = 2 };

struct CGShadow {
    CGSize offset;
    CGFloat blur = 0;
    CGColor color;
    friend bool operator==(const CGShadow &, const CGShadow &) = default;
};

enum class CGDrawKind { fill, stroke, clear, gradient, image, text, layer };

/// One paint as the context saw it, for tests of drawing code without pixels.
struct CGDrawRecord {
    CGDrawKind kind = CGDrawKind::fill;
    /// Painted extents in device pixels, clipped.
    CGRect deviceBounds;
    CGColor color;
    CGFloat alpha = 1;
    CGBlendMode blendMode = CGBlendMode::normal;
    std::optional<CGShadow> shadow;
    /// In device pixels; strokes only.
    CGFloat lineWidth = 0;
    std::string text;
};

/// A drawing context over Cairo on an ARGB32 image: user space in points, origin top left,
/// y down, device pixels = points × scale. Main thread only.
class CGContext {
  public:
    /// A transparent bitmap of the size in points at the scale.
    static std::unique_ptr<CGContext> bitmap(CGFloat widthPoints, CGFloat heightPoints, CGFloat scale);
    ~CGContext();
    CGContext(const CGContext &) = delete;
    CGContext &operator=(const CGContext &) = delete;

    CGFloat scale() const { return scale_; }
    CGSize sizeInPoints() const { return size_; }
    /// A copy of the pixels as they are now.
    std::shared_ptr<CGImage> makeImage() const;
    const std::shared_ptr<CGImage> &image() const { return image_; }

    // State
    void saveGState();
    /// An unbalanced restore does nothing (counted).
    void restoreGState();
    int unbalancedRestoreCount() const { return unbalancedRestores_; }

    void translateBy(CGFloat tx, CGFloat ty);
    void scaleBy(CGFloat sx, CGFloat sy);
    /// Clockwise on screen for a positive angle.
    void rotate(CGFloat radians);
    void concatenate(const CGAffineTransform &t);
    /// User space to device pixels, scale included.
    CGAffineTransform ctm() const;

    void clip(const CGRect &rect);
    /// Clips to the current path (non-zero) and clears the path.
    void clip();
    /// The clip's bounds in user space.
    CGRect clipBoundingBox() const;

    void setFillColor(const CGColor &c);
    void setStrokeColor(const CGColor &c);
    CGColor fillColor() const { return state().fill; }
    CGColor strokeColor() const { return state().stroke; }
    void setLineWidth(CGFloat w);
    CGFloat lineWidth() const;
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setAlpha(CGFloat a);
    CGFloat alpha() const { return state().alpha; }
    void setBlendMode(CGBlendMode mode);
    CGBlendMode blendMode() const { return state().blend; }

    /// Offset and blur in base-space points (unaffected by the CTM); positive height is down.
    void setShadow(CGSize offset, CGFloat blur, std::optional<CGColor> color);
    /// Black at alpha ⅓.
    void setShadow(CGSize offset, CGFloat blur);
    std::optional<CGShadow> shadow() const { return state().shadow; }

    // Paths and painting
    void beginPath();
    void addPath(const CGPath &path);
    void addRect(const CGRect &r);
    bool isPathEmpty() const { return path_.isEmpty(); }
    /// Non-zero rule unless `evenOdd`; clears the path.
    void fillPath(bool evenOdd = false);
    void strokePath();
    void fill(const CGRect &r);
    void stroke(const CGRect &r);
    /// Transparent, whatever the blend mode; no shadow.
    void clear(const CGRect &r);

    void beginTransparencyLayer();
    void endTransparencyLayer();

    void drawLinearGradient(const CGGradient &gradient, CGPoint start, CGPoint end,
                            CGGradientDrawingOptions options = {});
    /// The image's first row lands at `rect.maxY` (y up).
    void draw(const CGImage &image, const CGRect &rect);
    /// The image upright in the rectangle (what `UIImage` draws with).
    void drawUpright(const CGImage &image, const CGRect &rect);
    /// A Pango layout with its top left at the point, in the fill-independent colour.
    void drawLayout(PangoLayout *layout, CGPoint origin, const CGColor &color, const std::string &text);

    void setRecording(bool on) { recording_ = on; }
    const std::vector<CGDrawRecord> &records() const { return records_; }
    void clearRecords() { records_.clear(); }

    cairo_t *cairo() const { return cr_; }

  private:
    struct State {
        CGColor fill{0, 0, 0, 1};
        CGColor stroke{0, 0, 0, 1};
        CGFloat alpha = 1;
        CGBlendMode blend = CGBlendMode::normal;
        std::optional<CGShadow> shadow;
    };
    struct Op;

    CGContext(CGFloat w, CGFloat h, CGFloat scale);
    State &state() { return states_.back(); }
    const State &state() const { return states_.back(); }
    void applyPath(const CGPath &path) const;
    static void appendPath(cairo_t *cr, const CGPath &path);
    void drawImage(const CGImage &image, const CGRect &rect, bool flipped);
    void paint(const Op &op);
    void paintShadow(const Op &op, const State &st, const CGRect &device);
    void composeBounded(cairo_pattern_t *content, cairo_pattern_t *shape, CGFloat alpha);
    const std::vector<std::size_t> &layerFloors() const { return floors_; }
    CGRect deviceClip() const;
    CGRect userToDevice(const CGRect &r) const;

    cairo_t *cr_ = nullptr;
    std::shared_ptr<CGImage> image_;
    CGFloat scale_;
    CGSize size_;
    std::vector<State> states_;
    /// Depth of `states_` where each open transparency layer began.
    std::vector<std::size_t> floors_;
    /// Per open layer, the device extents painted in it so far.
    std::vector<CGRect> ink_;
    CGPath path_;
    int unbalancedRestores_ = 0;
    bool recording_ = false;
    std::vector<CGDrawRecord> records_;
};
