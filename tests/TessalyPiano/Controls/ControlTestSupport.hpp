#pragma once

// A window with a touch driver and a stopped clock for driving the piano's controls, plus
// recorded rendering and PNG snapshots for people to look at.

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/ManualClock.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace controls_test {

struct Screen {
    ManualClock clock;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 1200, 400));
    UITouchDriver driver{window};

    /// Made as a layout would (decoded) or in code, then placed in the window.
    template <class T> std::shared_ptr<T> add(const CGRect &frame, bool decoded = true, PropertyList::Dictionary values = {})
    {
        std::shared_ptr<T> view = decoded ? UIView::decode<T>(NSCoder{frame, std::move(values)}) : UIView::make<T>(frame);
        if (decoded) {
            view->awakeFromNib();
        }
        window->addSubview(view);
        return view;
    }
};

/// Every paint of one render of the view, at scale 2.
inline std::vector<CGDrawRecord> recordDrawing(UIView &view)
{
    const CGRect b = view.bounds();
    auto ctx = CGContext::bitmap(std::max<CGFloat>(b.width(), 1), std::max<CGFloat>(b.height(), 1), 2);
    ctx->setRecording(true);
    view.setNeedsDisplay();
    view.render(*ctx);
    EXPECT_EQ(ctx->unbalancedRestoreCount(), 0);
    return ctx->records();
}

inline CGColor rgb(double r, double g, double b, double a = 1) { return {r / 255, g / 255, b / 255, a}; }

inline bool sameColor(const CGColor &a, const CGColor &b)
{
    const double tol = 1.0 / 255;
    return std::abs(a.red - b.red) <= tol && std::abs(a.green - b.green) <= tol && std::abs(a.blue - b.blue) <= tol &&
           std::abs(a.alpha - b.alpha) <= tol;
}

inline void snapshot(UIView &view, const std::string &name)
{
    EXPECT_TRUE(view.writePNG(std::filesystem::path("snapshots/controls") / (name + ".png"), 2)) << name;
}

} // namespace controls_test
