#pragma once

// A window with a touch driver on a stopped clock, the stylist back at its start, and helpers to
// record a control's drawing and write its picture under snapshots/kit/.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/ManualClock.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct KitScreen {
    ManualClock clock;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 500, 400));
    UITouchDriver driver{window};

    KitScreen() { SXStylist::sharedInstance()->resetForTesting(); }
    ~KitScreen() { SXStylist::sharedInstance()->resetForTesting(); }

    template <class V> std::shared_ptr<V> show(std::shared_ptr<V> view)
    {
        window->addSubview(view);
        window->layoutIfNeeded();
        return view;
    }
    /// One period of the nudgers' timer, then a turn of the main queue.
    static void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            HostClock::advance(0.02);
            DispatchQueue::runMainUntilIdle();
        }
    }
};

/// The middle of a view in window coordinates.
inline CGPoint centreOf(const UIView &view)
{
    CGRect b = view.bounds();
    return view.convert(CGPoint{b.midX(), b.midY()}, nullptr);
}

/// Every paint of the view's tree at scale 2.
inline std::vector<CGDrawRecord> recordDrawing(UIView &view)
{
    auto ctx = CGContext::bitmap(view.frame().maxX(), view.frame().maxY(), 2);
    ctx->setRecording(true);
    view.render(*ctx);
    return ctx->records();
}

inline void writeSnapshot(UIView &view, const std::string &name)
{
    EXPECT_TRUE(view.writePNG("snapshots/kit/" + name + ".png", 2)) << name;
}

/// The stylist's cycle as the stylist documents it.
inline UIColor cycleColor(int index)
{
    static const int rgb[5][3] = {
        {165, 26, 216}, {238, 66, 102}, {244, 96, 54}, {36, 110, 185}, {14, 173, 105}};
    return {rgb[index][0] / 255.0, rgb[index][1] / 255.0, rgb[index][2] / 255.0, 1};
}
