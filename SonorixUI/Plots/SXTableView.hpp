#pragma once

#include "Platform/UIKit/UIView.hpp"
#include "Sonorix/Internals/SXTable.hpp"

#include <memory>

/// A wavetable drawn as a line over a framed background in one colour of the stylist's cycle.
class SXTableView : public UIView {
  public:
    /// The background colour is taken from the stylist's cycle here, once.
    static std::shared_ptr<SXTableView> make(std::shared_ptr<SXTable> table, const CGRect &frame);

    const std::shared_ptr<SXTable> &table() const { return table_; }
    double absmax() const { return absmax_; }
    UIColor color() const { return color_; }

    /// The curve for the frame's size: the first point at full scale, the rest at 0.9, closed
    /// at the right edge on the first value; empty for an empty table.
    CGMutablePath curve() const;
    void draw(const CGRect &rect) override;

  private:
    std::shared_ptr<SXTable> table_;
    double absmax_ = 1;
    UIColor color_;
};
