/*
 * Draws paths, gradients, images and text into a bitmap through cairo, adding the alpha, shadow,
 * blend mode and transparency layers of a Core Graphics context. Each drawing call packs its work
 * into an Op, a replayable closure plus its extents, and hands it to paint, which records it if
 * asked, lays the shadow down first and then composites the content. Graphics state is split:
 * cairo keeps the matrix, clip and line style, while states_ keeps colours, alpha, blend mode and
 * shadow, so the two stacks must be pushed and popped together. Layers redirect drawing into a
 * cairo group and come back as one Op when they end.
 */
#include "Platform/CoreGraphics/CGContext.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstring>

// One drawing step in replayable form. With a shadow and a non-normal blend mode, paint runs the
// closure three times: into the shadow mask, for the content and for the shape. It must therefore
// start from a fresh path and set what it needs itself, since the mask has its own cairo context
// with default settings.
struct CGContext::Op {
    CGDrawKind kind = CGDrawKind::fill;
    /// Draws the op at full opacity under the cairo's CTM; `asShape` draws its coverage opaque.
    std::function<void(cairo_t *, bool asShape)> draw;
    // In user space, before the CTM; paint converts it to device pixels. A tight box matters
    // because it bounds the shadow mask.
    CGRect userExtents;
    CGColor color;
    CGFloat lineWidth = 0;
    std::string text;
    /// A transparency layer: already drawn content; it covers the whole clip.
    cairo_pattern_t *content = nullptr;
    /// For a layer: the device extents its content was painted in.
    CGRect inked;
};

namespace {
cairo_operator_t cairoOperator(CGBlendMode mode)
{
    // Used for layers and for normal drawing; other ops with a non-normal mode go through
    // composeBounded instead, because OUT would also wipe the destination outside their shape.
    return mode == CGBlendMode::sourceOut ? CAIRO_OPERATOR_OUT : CAIRO_OPERATOR_OVER;
}

void setColor(cairo_t *cr, const CGColor &c, bool opaque)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, opaque ? 1.0 : c.alpha);
}

// Three box passes of one width approximate a Gaussian of standard deviation sigma. Every
// pass runs down the columns, all of a row at once, so the rows are blurred on a transposed copy.
int boxRadius(double sigma) { return static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)); }

void boxBlur(std::vector<float> &px, int w, int h, double sigma)
{
    const int r = boxRadius(sigma);
    if (r <= 0) {
        return;
    }
    const float norm = 1.0f / static_cast<float>(2 * r + 1);
    // Kept between calls: shadows come in runs of similar sizes.
    static thread_local std::vector<float> other, sums, zeros;
    other.resize(px.size());
    // Blurs the columns of a width × height image from src into dst.
    auto column = [&](const float *src, float *dst, int width, int height) {
        sums.assign(static_cast<std::size_t>(width), 0.0f);
        zeros.assign(static_cast<std::size_t>(width), 0.0f);
        float *__restrict sum = sums.data();
        // Primes the sums with rows 0 to r, the window of the first row; the rows above the image
        // count as zero.
        for (int i = 0; i <= r && i < height; ++i) {
            const float *__restrict s = src + static_cast<std::ptrdiff_t>(i) * width;
            for (int x = 0; x < width; ++x) {
                sum[x] += s[x];
            }
        }
        // Slides the window down one row per step, so the cost does not depend on the radius. The
        // output is written before the sum moves on: row y + r + 1 enters and row y - r leaves.
        // With r = 1, a column 0, 3, 0 has the sum 3 at every row and comes out as 1, 1, 1.
        for (int y = 0; y < height; ++y) {
            float *__restrict d = dst + static_cast<std::ptrdiff_t>(y) * width;
            const float *__restrict in =
                y + r + 1 < height ? src + static_cast<std::ptrdiff_t>(y + r + 1) * width : zeros.data();
            const float *__restrict out = y - r >= 0 ? src + static_cast<std::ptrdiff_t>(y - r) * width : zeros.data();
            // Four lanes at a time: the columns are independent.
            using Lanes = float __attribute__((vector_size(16)));
            int x = 0;
            for (; x + 4 <= width; x += 4) {
                Lanes a, b, c;
                // memcpy loads and stores the lanes without requiring the float arrays to be
                // 16-byte aligned.
                std::memcpy(&a, sum + x, sizeof a);
                std::memcpy(&b, in + x, sizeof b);
                std::memcpy(&c, out + x, sizeof c);
                Lanes scaled = a * norm;
                std::memcpy(d + x, &scaled, sizeof scaled);
                a += b - c;
                std::memcpy(sum + x, &a, sizeof a);
            }
            for (; x < width; ++x) {
                d[x] = sum[x] * norm;
                sum[x] += in[x] - out[x];
            }
        }
    };
    auto transpose = [](const float *src, float *dst, int width, int height) {
        constexpr int tile = 32;
        // Works in 32 × 32 tiles so that the reads and the writes both stay within a small stretch
        // of memory; a plain double loop would stride across the whole destination.
        for (int y0 = 0; y0 < height; y0 += tile) {
            for (int x0 = 0; x0 < width; x0 += tile) {
                for (int y = y0; y < std::min(height, y0 + tile); ++y) {
                    for (int x = x0; x < std::min(width, x0 + tile); ++x) {
                        dst[static_cast<std::ptrdiff_t>(x) * height + y] = src[static_cast<std::ptrdiff_t>(y) * width + x];
                    }
                }
            }
        }
    };
    // Three passes are an odd number, so the result ends in the scratch buffer and the transpose
    // brings it back to px. Width and height swap for the second half, and the last transpose
    // restores the original layout.
    column(px.data(), other.data(), w, h);
    column(other.data(), px.data(), w, h);
    column(px.data(), other.data(), w, h);
    transpose(other.data(), px.data(), w, h);
    column(px.data(), other.data(), h, w);
    column(other.data(), px.data(), h, w);
    column(px.data(), other.data(), h, w);
    transpose(other.data(), px.data(), h, w);
}

CGRect rectFromCairo(double x0, double y0, double x1, double y1) { return CGRect::make(x0, y0, x1 - x0, y1 - y0); }
} // namespace

std::unique_ptr<CGContext> CGContext::bitmap(CGFloat widthPoints, CGFloat heightPoints, CGFloat scale)
{
    return std::unique_ptr<CGContext>(new CGContext(widthPoints, heightPoints, scale));
}

// A scale that is zero, negative or not finite becomes 1, and negative sizes become 0. Pixel sizes
// round up so that a partly covered edge still has a pixel: 10.3 points at scale 2 need 20.6, so
// 21.
CGContext::CGContext(CGFloat w, CGFloat h, CGFloat scale)
    : scale_(scale > 0 && std::isfinite(scale) ? scale : 1), size_{std::max(w, 0.0), std::max(h, 0.0)}
{
    image_ = CGImage::make(static_cast<int>(std::ceil(size_.width * scale_)),
                           static_cast<int>(std::ceil(size_.height * scale_)));
    cr_ = cairo_create(image_->surface());
    // From here on user space is in points, and the CTM already contains the scale when the first
    // caller sees it.
    cairo_scale(cr_, scale_, scale_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    // The base state, which restoreGState refuses to pop, so there is a current state for the
    // whole life of the context.
    states_.emplace_back();
}

CGContext::~CGContext() { cairo_destroy(cr_); }

// Returns a copy that later drawing does not touch. The SOURCE operator carries transparent pixels
// over as they are. While a transparency layer is open its content is still in cairo's group, so
// the copy lacks it.
std::shared_ptr<CGImage> CGContext::makeImage() const
{
    auto copy = CGImage::make(image_->width(), image_->height());
    cairo_surface_flush(image_->surface());
    cairo_t *cr = cairo_create(copy->surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image_->surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

void CGContext::saveGState()
{
    cairo_save(cr_);
    states_.push_back(state());
}

void CGContext::restoreGState()
{
    // Keeps the base state, or inside a layer the state the layer began with. A layer begun with
    // three states records 3 and pushes a fourth, so restores stop at four. Going further would
    // break the pairing with cairo's group; the extra call is counted and ignored.
    std::size_t floor = layerFloors().empty() ? 1 : layerFloors().back() + 1;
    if (states_.size() <= floor) {
        ++unbalancedRestores_;
        return;
    }
    states_.pop_back();
    cairo_restore(cr_);
}

void CGContext::translateBy(CGFloat tx, CGFloat ty) { cairo_translate(cr_, tx, ty); }
void CGContext::scaleBy(CGFloat sx, CGFloat sy)
{
    // A zero factor would make the matrix singular, and cairo answers that with an error that
    // sticks to the context and stops all later drawing. Such calls are dropped.
    if (sx != 0 && sy != 0 && std::isfinite(sx) && std::isfinite(sy)) {
        cairo_scale(cr_, sx, sy);
    }
}
void CGContext::rotate(CGFloat radians) { cairo_rotate(cr_, radians); }
void CGContext::concatenate(const CGAffineTransform &t)
{
    // A zero determinant is rejected for the same reason as in scaleBy.
    if (t.a * t.d - t.b * t.c == 0) {
        return;
    }
    // Cairo's field order is xx, yx, xy, yy, x0, y0, which lines up with a, b, c, d, tx, ty; ctm
    // reads them back in that order.
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr_, &m);
}

CGAffineTransform CGContext::ctm() const
{
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// Narrows the current clip, as cairo intersects clips; it widens again when the saved state is
// restored. The path being built in path_ is left alone.
void CGContext::clip(const CGRect &rect)
{
    CGRect r = rect.standardized();
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(cr_);
}

// Clips to the current path and uses it up. An empty path leaves an empty clip, so nothing drawn
// afterwards shows until a restore.
void CGContext::clip()
{
    cairo_new_path(cr_);
    applyPath(path_);
    // An even-odd fillPath may have left its rule set on this context, so the winding rule is set
    // again here.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    path_ = {};
}

CGRect CGContext::clipBoundingBox() const
{
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return rectFromCairo(x0, y0, x1, y1);
}

// The clip in device pixels: under an identity matrix cairo reports its extents without converting
// them to user space. The save and restore put the CTM back.
CGRect CGContext::deviceClip() const
{
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_restore(cr_);
    return rectFromCairo(x0, y0, x1, y1);
}

CGRect CGContext::userToDevice(const CGRect &r) const { return ctm().apply(r); }

void CGContext::setFillColor(const CGColor &c) { state().fill = c; }
void CGContext::setStrokeColor(const CGColor &c) { state().stroke = c; }
void CGContext::setLineWidth(CGFloat w)
{
    if (w >= 0 && std::isfinite(w)) {
        cairo_set_line_width(cr_, w);
    }
}
CGFloat CGContext::lineWidth() const { return cairo_get_line_width(cr_); }
void CGContext::setLineCap(CGLineCap cap)
{
    cairo_set_line_cap(cr_, cap == CGLineCap::round    ? CAIRO_LINE_CAP_ROUND
                            : cap == CGLineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
}
void CGContext::setLineJoin(CGLineJoin join)
{
    cairo_set_line_join(cr_, join == CGLineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                             : join == CGLineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
}
// A value that is not finite counts as fully opaque; others are clamped, so 2.5 becomes 1.
void CGContext::setAlpha(CGFloat a) { state().alpha = std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 1.0; }
void CGContext::setBlendMode(CGBlendMode mode) { state().blend = mode; }

void CGContext::setShadow(CGSize offset, CGFloat blur, std::optional<CGColor> color)
{
    // No colour, or neither offset nor blur, switches the shadow off.
    if (!color || (offset.width == 0 && offset.height == 0 && blur == 0)) {
        state().shadow.reset();
        return;
    }
    state().shadow = CGShadow{offset, std::max(blur, 0.0), *color};
}

void CGContext::setShadow(CGSize offset, CGFloat blur) { setShadow(offset, blur, CGColor{0, 0, 0, 1.0 / 3}); }

void CGContext::beginPath() { path_ = {}; }
void CGContext::addPath(const CGPath &path) { path_.addPath(path); }
void CGContext::addRect(const CGRect &r) { path_.addRect(r); }

void CGContext::applyPath(const CGPath &path) const { appendPath(cr_, path); }

// Takes the cairo context as a parameter so that the same path can be replayed into the shadow
// mask as well as onto the bitmap.
void CGContext::appendPath(cairo_t *cr, const CGPath &path)
{
    for (const auto &e : path.elements()) {
        switch (e.type) {
        case CGPathElementType::moveToPoint: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
        case CGPathElementType::addLineToPoint: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
        // Cairo has cubic curves but no quadratic ones, so each control point is placed two thirds
        // of the way from an end point to the quadratic one. From (0, 0) with control (3, 3) to
        // (6, 0), they are (2, 2) and (4, 2).
        case CGPathElementType::addQuadCurveToPoint: {
            double x0, y0;
            cairo_get_current_point(cr, &x0, &y0);
            CGPoint c = e.points[0], p = e.points[1];
            cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), p.x + 2.0 / 3 * (c.x - p.x),
                           p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
            break;
        }
        case CGPathElementType::addCurveToPoint:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            break;
        case CGPathElementType::closeSubpath: cairo_close_path(cr); break;
        }
    }
}

void CGContext::fillPath(bool evenOdd)
{
    // Drawing uses up the current path, even when nothing ends up visible. The moved-from member
    // is reset explicitly because its content is unspecified.
    CGPath path = std::move(path_);
    path_ = {};
    if (path.isEmpty()) {
        return;
    }
    Op op;
    op.kind = CGDrawKind::fill;
    op.color = state().fill;
    CGColor color = op.color;
    op.draw = [path, color, evenOdd](cairo_t *cr, bool asShape) {
        cairo_new_path(cr);
        appendPath(cr, path);
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setColor(cr, color, asShape);
        cairo_fill(cr);
    };
    op.userExtents = path.boundingBox();
    paint(op);
}

void CGContext::strokePath()
{
    CGPath path = std::move(path_);
    path_ = {};
    if (path.isEmpty()) {
        return;
    }
    Op op;
    op.kind = CGDrawKind::stroke;
    op.color = state().stroke;
    CGColor color = op.color;
    // The line style is copied into the closure because the shadow mask is drawn on another cairo
    // context, which does not share it.
    double width = cairo_get_line_width(cr_);
    cairo_line_cap_t cap = cairo_get_line_cap(cr_);
    cairo_line_join_t join = cairo_get_line_join(cr_);
    op.draw = [path, color, width, cap, join](cairo_t *cr, bool asShape) {
        cairo_new_path(cr);
        appendPath(cr, path);
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, cap);
        cairo_set_line_join(cr, join);
        setColor(cr, color, asShape);
        cairo_stroke(cr);
    };
    cairo_new_path(cr_);
    applyPath(path);
    double x0, y0, x1, y1;
    // Measures the outline with its width, caps and joins; the bare path's box would cut off the
    // outer half of the line in the shadow.
    cairo_stroke_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_new_path(cr_);
    op.userExtents = rectFromCairo(x0, y0, x1, y1);
    CGAffineTransform m = ctm();
    // The recorded width is in device pixels, using the square root of the area scale as a mean
    // factor. A width of 3 under a uniform scale of 2 gives 3 × √4 = 6.
    op.lineWidth = width * std::sqrt(std::abs(m.a * m.d - m.b * m.c));
    paint(op);
}

void CGContext::fill(const CGRect &r)
{
    // fillPath uses up path_, so a path the caller is still building is set aside and put back;
    // stroke does the same.
    CGPath saved = std::move(path_);
    path_ = {};
    path_.addRect(r);
    fillPath();
    path_ = std::move(saved);
}

void CGContext::stroke(const CGRect &r)
{
    CGPath saved = std::move(path_);
    path_ = {};
    path_.addRect(r);
    strokePath();
    path_ = std::move(saved);
}

// Erases to transparent without going through paint, so alpha, blend mode and shadow have no
// effect. The rectangle serves as a temporary clip that the restore removes.
void CGContext::clear(const CGRect &rect)
{
    CGRect r = rect.standardized();
    if (recording_) {
        records_.push_back({CGDrawKind::clear, userToDevice(r).intersection(deviceClip()), {0, 0, 0, 0}, 1,
                            state().blend, std::nullopt, 0, {}});
    }
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

// Starts a group whose alpha, blend mode and shadow are neutral inside, since the outer values
// apply once to the finished layer. The floor is the state count before the layer's own state is
// pushed; cairo_push_group makes the matching save on cairo's side.
void CGContext::beginTransparencyLayer()
{
    State inside = state();
    inside.alpha = 1;
    inside.blend = CGBlendMode::normal;
    inside.shadow.reset();
    floors_.push_back(states_.size());
    ink_.push_back(CGRect::zero());
    states_.push_back(inside);
    cairo_push_group(cr_);
}

// Closes the innermost layer and paints it as a single op; without an open layer it does nothing.
// Both stacks are popped before paint runs, so the outer state governs the compositing and the ink
// is added to the enclosing layer, if there is one.
void CGContext::endTransparencyLayer()
{
    if (floors_.empty()) {
        return;
    }
    std::size_t floor = floors_.back();
    floors_.pop_back();
    CGRect ink = ink_.back();
    ink_.pop_back();
    // Saves left open inside the layer close with it.
    while (states_.size() > floor + 1) {
        states_.pop_back();
        cairo_restore(cr_);
    }
    // Popped without cairo_restore because cairo_pop_group undoes the save made by the push. Two
    // saves left open in a layer begun at one state make four: the loop goes down to two and this
    // line back to one.
    states_.pop_back();
    cairo_pattern_t *content = cairo_pop_group(cr_);
    Op op;
    op.kind = CGDrawKind::layer;
    op.content = content;
    op.inked = ink;
    op.userExtents = clipBoundingBox();
    op.color = {0, 0, 0, 0};
    paint(op);
    cairo_pattern_destroy(content);
}

void CGContext::drawLinearGradient(const CGGradient &gradient, CGPoint start, CGPoint end,
                                   CGGradientDrawingOptions options)
{
    // Without a length the axis has no direction, so nothing is drawn.
    CGFloat len = std::hypot(end.x - start.x, end.y - start.y);
    if (gradient.stops().empty() || len == 0 || !std::isfinite(len)) {
        return;
    }
    // A band across the axis, open on the sides the options extend.
    CGRect cb = clipBoundingBox();
    // Long enough to reach past each corner of the clip from the start point: the distance to the
    // clip's centre plus the full diagonal, with the axis length on top.
    CGFloat big = std::hypot(cb.width(), cb.height()) + std::hypot(cb.midX() - start.x, cb.midY() - start.y) + len + 1;
    // u runs along the axis and n across it; at(s, t) turns distances along these two into a
    // user-space point. From (0, 0) to (10, 0) without options, the band covers x from 0 to 10 and
    // extends by big to either side.
    CGPoint u{(end.x - start.x) / len, (end.y - start.y) / len}, n{-u.y, u.x};
    CGFloat s0 = (options.rawValue & CGGradientDrawingOptions::drawsBeforeStartLocation) ? -big : 0;
    CGFloat s1 = (options.rawValue & CGGradientDrawingOptions::drawsAfterEndLocation) ? len + big : len;
    CGPath band;
    auto at = [&](CGFloat s, CGFloat t) { return CGPoint{start.x + u.x * s + n.x * t, start.y + u.y * s + n.y * t}; };
    band.move(at(s0, -big));
    band.addLine(at(s1, -big));
    band.addLine(at(s1, big));
    band.addLine(at(s0, big));
    band.closeSubpath();

    auto stops = gradient.stops();
    Op op;
    op.kind = CGDrawKind::gradient;
    op.color = stops.front().color;
    op.draw = [band, stops, start, end](cairo_t *cr, bool asShape) {
        cairo_new_path(cr);
        appendPath(cr, band);
        // The shape is the whole band at full opacity, whatever the alpha of the stops.
        if (asShape) {
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_fill(cr);
            return;
        }
        cairo_pattern_t *p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        for (const auto &s : stops) {
            cairo_pattern_add_color_stop_rgba(p, s.location, s.color.red, s.color.green, s.color.blue, s.color.alpha);
        }
        // Continues the end colours beyond the axis, which shows where the band was extended.
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    op.userExtents = band.boundingBox().intersection(cb);
    paint(op);
}

namespace {
// Scales the surface's w × h pixels to fill the rectangle. Flipped, row 0 lands on the edge with
// the largest y: an image 100 rows high in a rectangle 50 high is scaled by -0.5, starting from y
// + 50.
void drawImageOp(cairo_t *cr, cairo_surface_t *surface, const CGRect &rect, int w, int h, bool flipped, bool asShape)
{
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    if (asShape) {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    // Needed because the padded source has no end, and cairo_paint would cover the whole clip with
    // stretched edge pixels.
    cairo_clip(cr);
    if (flipped) {
        cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
        cairo_scale(cr, rect.size.width / w, -rect.size.height / h);
    } else {
        cairo_translate(cr, rect.origin.x, rect.origin.y);
        cairo_scale(cr, rect.size.width / w, rect.size.height / h);
    }
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Edge pixels stretch to the rectangle instead of fading into nothing.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}
} // namespace

void CGContext::drawImage(const CGImage &image, const CGRect &rect, bool flipped)
{
    CGRect r = rect.standardized();
    if (r.isEmpty()) {
        return;
    }
    cairo_surface_t *s = image.surface();
    int w = image.width(), h = image.height();
    Op op;
    op.kind = CGDrawKind::image;
    op.color = {1, 1, 1, 1};
    // Captures the surface pointer without taking a reference. That holds because paint runs the
    // closure before this call returns; an op kept for longer would need its own reference.
    op.draw = [s, r, w, h, flipped](cairo_t *cr, bool asShape) { drawImageOp(cr, s, r, w, h, flipped, asShape); };
    op.userExtents = r;
    paint(op);
}

void CGContext::draw(const CGImage &image, const CGRect &rect) { drawImage(image, rect, true); }
void CGContext::drawUpright(const CGImage &image, const CGRect &rect) { drawImage(image, rect, false); }

void CGContext::drawLayout(PangoLayout *layout, CGPoint origin, const CGColor &color, const std::string &text)
{
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    Op op;
    op.kind = CGDrawKind::text;
    op.color = color;
    op.text = text;
    op.draw = [layout, origin, color](cairo_t *cr, bool asShape) {
        cairo_new_path(cr);
        cairo_move_to(cr, origin.x, origin.y);
        setColor(cr, color, asShape);
        pango_cairo_show_layout(cr, layout);
    };
    // Pango counts in units of 1/PANGO_SCALE. The ink box is used because it covers the marks the
    // glyphs really make, which can reach outside the logical box.
    op.userExtents = CGRect::make(origin.x + static_cast<double>(ink.x) / PANGO_SCALE,
                                  origin.y + static_cast<double>(ink.y) / PANGO_SCALE,
                                  static_cast<double>(ink.width) / PANGO_SCALE,
                                  static_cast<double>(ink.height) / PANGO_SCALE);
    paint(op);
}

// The one route for all ops. The shadow goes first so that the content lies on top of it. The
// content is then drawn directly, composited as a group, or confined to its shape, depending on
// alpha, blend mode and whether it is a layer.
void CGContext::paint(const Op &op)
{
    const State st = state();
    CGRect device = op.content ? deviceClip() : userToDevice(op.userExtents);
    if (recording_) {
        records_.push_back({op.kind, device.intersection(deviceClip()), op.color, st.alpha, st.blend, st.shadow,
                            op.lineWidth, op.text});
    }
    // A layer's shadow and ink come from what was painted in it, not its whole clip.
    CGRect painted = (op.content ? op.inked : device).intersection(deviceClip());
    if (st.shadow) {
        paintShadow(op, st, op.content ? op.inked : device);
        const CGShadow &sh = *st.shadow;
        // Must match the margin in paintShadow, or a layer's recorded ink would be smaller than
        // the shadow painted in it. A blur of 4 at scale 1 has sigma 2 and radius 2, so it reaches
        // 7 pixels.
        double reach = 3 * boxRadius(sh.blur * scale_ / 2) + 1;
        painted = painted.unionWith(
            painted.offsetBy(sh.offset.width * scale_, sh.offset.height * scale_).insetBy(-reach, -reach))
                      .intersection(deviceClip());
    }
    if (!ink_.empty()) {
        // A layer with a non-normal mode is composited over the whole clip and can change any
        // pixel there, so the whole clip counts as ink.
        ink_.back() = ink_.back().unionWith(op.content && st.blend != CGBlendMode::normal ? deviceClip() : painted);
    }
    cairo_pattern_t *content = op.content;
    if (!content) {
        // The common case needs no intermediate group.
        if (st.blend == CGBlendMode::normal && st.alpha == 1) {
            op.draw(cr_, false);
            cairo_new_path(cr_);
            return;
        }
        // Drawn into a group first so that the alpha applies once to the finished op.
        cairo_push_group(cr_);
        op.draw(cr_, false);
        content = cairo_pop_group(cr_);
    } else {
        // The extra reference balances the destroy at the end, which runs for both branches; the
        // caller still holds its own.
        cairo_pattern_reference(content);
    }
    if (st.blend == CGBlendMode::normal || op.content) {
        cairo_save(cr_);
        cairo_set_operator(cr_, cairoOperator(st.blend));
        cairo_set_source(cr_, content);
        cairo_paint_with_alpha(cr_, st.alpha);
        cairo_restore(cr_);
    } else {
        cairo_push_group(cr_);
        // Redrawn opaque to get pure coverage: a half-transparent colour must still clear the
        // destination fully inside its shape.
        op.draw(cr_, true);
        cairo_pattern_t *shape = cairo_pop_group(cr_);
        composeBounded(content, shape, st.alpha);
        cairo_pattern_destroy(shape);
    }
    cairo_pattern_destroy(content);
    cairo_new_path(cr_);
}

// For example, with destination alpha 0.25, content alpha 0.8, alpha 0.5 and full coverage, the
// result is 0 + 0.5 × 0.8 × 0.75 = 0.3. Over an opaque destination the same shape leaves a
// transparent hole.
void CGContext::composeBounded(cairo_pattern_t *content, cairo_pattern_t *shape, CGFloat alpha)
{
    // Source-out inside the shape only: dst·(1 − shape) + alpha·content·(1 − dst alpha).
    cairo_surface_t *target = cairo_get_group_target(cr_);
    cairo_save(cr_);
    cairo_push_group(cr_);
    cairo_set_source(cr_, content);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_save(cr_);
    // The target is a surface in device pixels, so it is laid down without the user matrix.
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_OUT);
    cairo_set_source_surface(cr_, target, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    // The masked content must be finished before the next step, because it depends on the target's
    // alpha, which DEST_OUT then changes.
    cairo_pattern_t *out = cairo_pop_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_OUT);
    cairo_set_source(cr_, shape);
    cairo_paint(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
    cairo_set_source(cr_, out);
    cairo_paint(cr_);
    cairo_pattern_destroy(out);
    cairo_restore(cr_);
}

// Renders the op's alpha into a mask, blurs it and paints the shadow colour through it at the
// offset. A translucent op casts a fainter shadow because its own alpha goes into the mask.
void CGContext::paintShadow(const Op &op, const State &st, const CGRect &device)
{
    const CGShadow &sh = *st.shadow;
    // Offset and blur follow the bitmap's scale but not the CTM, so rotating or scaling user space
    // does not turn or stretch the shadow.
    const double offX = sh.offset.width * scale_, offY = sh.offset.height * scale_, blur = sh.blur * scale_;
    // Three passes spread the coverage by three box radii, never more than three times the blur.
    const double margin = 3 * boxRadius(blur / 2) + 1;
    // The op's extents, widened by the blur, limited to what can land on the clip.
    CGRect reach = deviceClip().offsetBy(-offX, -offY).insetBy(-margin, -margin);
    // Leaves out what cannot show. With a clip from 0 to 100, an offset of 10 and a margin of 7,
    // source pixels from -17 to 97 matter. The margin also keeps the blur's cut-off edges outside
    // the clip.
    CGRect area = device.insetBy(-margin, -margin).intersection(reach);
    if (area.isEmpty()) {
        return;
    }
    int x0 = static_cast<int>(std::floor(area.minX())), y0 = static_cast<int>(std::floor(area.minY()));
    int w = static_cast<int>(std::ceil(area.maxX())) - x0, h = static_cast<int>(std::ceil(area.maxY())) - y0;
    if (w <= 0 || h <= 0) {
        return;
    }
    cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t *cr = cairo_create(mask);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // Moves device pixel (x0, y0) to the mask's corner while keeping the rest of the CTM, so paths
    // and layer patterns line up as they do on the bitmap.
    m.x0 -= x0;
    m.y0 -= y0;
    cairo_set_matrix(cr, &m);
    if (op.content) {
        cairo_set_source(cr, op.content);
        cairo_paint(cr);
    } else {
        op.draw(cr, false);
    }
    cairo_destroy(cr);
    // Cairo must finish its drawing before the bytes are read directly, and be told with
    // mark_dirty once they have been changed.
    cairo_surface_flush(mask);
    unsigned char *data = cairo_image_surface_get_data(mask);
    // Rows can be padded, so the mask is stepped by the stride, while px is packed at w.
    const int stride = cairo_image_surface_get_stride(mask);
    static thread_local std::vector<float> px;
    px.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px[static_cast<std::size_t>(y) * w + x] = data[y * stride + x];
        }
    }
    boxBlur(px, w, h, blur / 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float v = px[static_cast<std::size_t>(y) * w + x];
            // Rounds to the nearest value and clamps, since rounding errors in the running sums
            // can push a result slightly out of the byte range.
            data[y * stride + x] = static_cast<unsigned char>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5f);
        }
    }
    cairo_surface_mark_dirty(mask);

    cairo_save(cr_);
    // The mask is in device pixels already, so it is placed without the CTM; the shadow's offset
    // is added only now.
    cairo_identity_matrix(cr_);
    const double sx = x0 + offX, sy = y0 + offY;
    const CGColor c = sh.color;
    if (st.blend == CGBlendMode::normal || op.content) {
        cairo_set_operator(cr_, cairoOperator(st.blend));
        cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha * st.alpha);
        cairo_mask_surface(cr_, mask, sx, sy);
    } else {
        cairo_push_group(cr_);
        cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
        cairo_mask_surface(cr_, mask, sx, sy);
        cairo_pattern_t *content = cairo_pop_group(cr_);
        cairo_pattern_t *shape = cairo_pattern_create_for_surface(mask);
        cairo_matrix_t at;
        // A pattern matrix maps from user space into the pattern, hence the minus signs: with sx =
        // 30, pixel 30 reads mask column 0.
        cairo_matrix_init_translate(&at, -sx, -sy);
        cairo_pattern_set_matrix(shape, &at);
        composeBounded(content, shape, st.alpha);
        cairo_pattern_destroy(shape);
        cairo_pattern_destroy(content);
    }
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
}
