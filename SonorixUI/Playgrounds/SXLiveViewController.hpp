#pragma once

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

#include <memory>
#include <string>

/// A try-out page: its view is a vertical stack of titles, labels and any views, 400 wide.
class SXLiveViewController : public UIViewController {
  public:
    const std::shared_ptr<UIStackView> &stackView() const { return stackView_; }

    /// A 400 × 100 vertical stack, centred, sharing its height equally, 10 apart.
    void loadView() override;

    /// Centred, bold 24, 80 high.
    virtual void addTitle(const std::string &text);
    /// Regular 18, 80 high.
    virtual std::shared_ptr<UILabel> addLabel(const std::string &text);
    /// 400 wide and as high as its frame, at least 60; a view that already holds an active
    /// height constraint keeps it, instead of carrying two that cannot both hold.
    virtual void addView(const std::shared_ptr<UIView> &view);

  private:
    std::shared_ptr<UIStackView> stackView_;
};
