#pragma once

#include "Platform/UIKit/UILabel.hpp"

#include <memory>
#include <string>

/// A try-out page that stacks each added view below the last, from y 25, and grows to fit.
class SXPlaygroundView : public UIView {
  public:
    /// 500 × 1000 at the origin.
    static std::shared_ptr<SXPlaygroundView> make() { return UIView::make<SXPlaygroundView>(CGRect::make(0, 0, 500, 1000)); }

    /// The stylist's background, then `setup`.
    void initWithFrame(const CGRect &frame) override;
    /// Where subclasses add their content; called once by `initWithFrame`.
    virtual void setup() {}

    virtual CGFloat elementHeight() const { return elementHeight_; }
    virtual void setElementHeight(CGFloat h) { elementHeight_ = h; }
    virtual int yPosition() const { return yPosition_; }
    virtual void setYPosition(int y) { yPosition_ = y; }
    virtual int spacing() const { return spacing_; }
    virtual void setSpacing(int s) { spacing_ = s; }

    /// Centred, bold 24, the width less 60.
    virtual std::shared_ptr<UILabel> addTitle(const std::string &text);
    /// Bold 20, the width less 60.
    virtual std::shared_ptr<UILabel> addLabel(const std::string &text);
    /// At the next free y and at least 30 from the left; the view's height then follows.
    void addSubview(const std::shared_ptr<UIView> &view) override;

  private:
    std::shared_ptr<UILabel> label(const std::string &text, std::shared_ptr<const UIFont> font);

    CGFloat elementHeight_ = 30;
    int yPosition_ = 25;
    int spacing_ = 25;
};
