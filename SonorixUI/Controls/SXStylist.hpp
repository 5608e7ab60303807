#pragma once

#include "Platform/UIKit/UIColor.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

/// The kit's two looks; the case index is the order here.
enum class SXTheme : int { basic = 0, midnight = 1 };

/// The kit's one style object: the theme, per-theme background and font colours, the cycle of
/// accent colours handed to new controls, and the true and false signal colours. Main thread.
class SXStylist {
  public:
    /// Made on first use, once even when first reached from several threads.
    static const std::shared_ptr<SXStylist> &sharedInstance();

    virtual ~SXStylist() = default;

    virtual UIColor bgColor() const;
    virtual UIColor fontColor() const;
    virtual SXTheme theme() const { return theme_; }
    virtual void setTheme(SXTheme theme) { theme_ = theme; }
    /// Advances first: the first read after start gives the cycle's second colour. One counter
    /// serves both themes.
    virtual UIColor nextColor();
    virtual UIColor colorForTrueValue() const;
    virtual UIColor colorForFalseValue() const;

    /// Back to the state at start (theme midnight, counter 0): the shared one outlives tests.
    void resetForTesting();

    SXStylist();

  private:
    SXTheme theme_ = SXTheme::midnight;
    std::map<SXTheme, UIColor> bgColors_;
    std::map<SXTheme, UIColor> fontColors_;
    std::map<SXTheme, std::vector<UIColor>> colorCycle_;
    std::int64_t counter_ = 0;
};
