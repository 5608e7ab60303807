#pragma once

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A layer: geometry and looks. Every view has one; stand-alone layers can be added as sublayers.
/// Nothing animates implicitly.
class CALayer : public std::enable_shared_from_this<CALayer> {
  public:
    static std::shared_ptr<CALayer> make() { return std::make_shared<CALayer>(); }
    virtual ~CALayer() = default;

    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect &b) { bounds_ = b; }
    /// The centre in the superlayer's coordinates.
    CGPoint position() const { return position_; }
    void setPosition(CGPoint p) { position_ = p; }
    /// Untransformed: position less half the bounds.
    CGRect frame() const;
    void setFrame(const CGRect &f);
    CGAffineTransform affineTransform() const { return transform_; }
    void setAffineTransform(const CGAffineTransform &t) { transform_ = t; }

    CGFloat cornerRadius = 0;
    CGFloat borderWidth = 0;
    std::optional<CGColor> borderColor;
    std::optional<CGColor> backgroundColor;
    bool masksToBounds = false;
    float opacity = 1;
    bool isOpaque = false;
    bool isHidden = false;
    std::optional<CGColor> shadowColor;
    float shadowOpacity = 0;
    CGSize shadowOffset{0, -3};
    CGFloat shadowRadius = 3;
    bool drawsAsynchronously = false;
    std::string name;

    const std::vector<std::shared_ptr<CALayer>> &sublayers() const { return sublayers_; }
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
    void addSublayer(std::shared_ptr<CALayer> layer);
    void removeFromSuperlayer();
    /// None: nothing animates implicitly.
    const void *action(const std::string &) const { return nullptr; }

    /// Draws the layer and its sublayers in its superlayer's coordinates.
    void render(CGContext &ctx) const;
    /// The layer's own look in its bounds' coordinates, around `content` (drawn clipped when masking).
    void renderBody(CGContext &ctx, const std::function<void()> &content) const;

  protected:
    /// What the layer itself draws, in its bounds' coordinates (nothing here).
    virtual void drawContent(CGContext &) const {}

  private:
    CGRect bounds_;
    CGPoint position_;
    CGAffineTransform transform_;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;
};
