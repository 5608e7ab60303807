#pragma once

#include "Platform/QuartzCore/CAShapeLayer.hpp"

#include <memory>
#include <optional>
#include <span>
#include <vector>

/// The scale reference of a sample array: the larger of its largest element (1 without any) and
/// the magnitude of its smallest (−1 without any). An all-zero array gives 1, not 0, so that
/// nothing is divided by zero.
double SXAbsoluteMaximum(std::span<const float> samples);

/// A shape layer that draws float samples as an outline about a centre line (mirrored by
/// default), scaled to the samples' largest magnitude, with a soft shadow.
class SXWaveformLayer : public CAShapeLayer {
  public:
    static std::shared_ptr<SXWaveformLayer> make() { return std::make_shared<SXWaveformLayer>(); }
    /// No path yet: `updateLayer` builds it once the layer has a size.
    static std::shared_ptr<SXWaveformLayer> make(std::vector<float> table, std::optional<CGSize> size,
                                                 std::optional<CGColor> fillColor,
                                                 std::optional<CGColor> strokeColor,
                                                 std::optional<CGColor> backgroundColor, float opacity,
                                                 bool isMirrored);

    /// When false every action lookup answers none.
    virtual bool allowActions() const { return allowActions_; }
    virtual void setAllowActions(bool a) { allowActions_ = a; }
    virtual bool isMirrored() const { return isMirrored_; }
    /// Rebuilds the path.
    virtual void setIsMirrored(bool m);
    virtual const std::optional<std::vector<float>> &table() const { return table_; }
    /// A table holding a non-finite element is refused whole (false) and everything stays;
    /// none clears the table only. Does not rebuild the path.
    virtual bool setTable(std::optional<std::vector<float>> table);
    virtual bool isEmpty() const { return !table_ || table_->empty(); }
    virtual float gain() const { return gain_; }
    /// Stored and the path rebuilt; the drawn amplitude does not follow it.
    virtual void setGain(float g);
    double absmax() const { return absmax_; }

    /// For the layer's frame size, unless it is zero.
    virtual void updateLayer();
    virtual void updateLayer(CGSize size);
    /// Empties the table, then drops it; the path stays.
    virtual void dispose();

    /// The outline for a size: none without samples or for a zero or non-finite size.
    virtual std::optional<CGPath> makePath(CGSize size) const;

  private:
    bool allowActions_ = true;
    bool isMirrored_ = true;
    std::optional<std::vector<float>> table_;
    float gain_ = 1;
    double absmax_ = 1;
};
