// The screen's stand-in pieces: the segmented control and the crash-report client.

#include "Platform/Crash/CrashReportClient.hpp"
#include "Platform/Foundation/ManualClock.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include <gtest/gtest.h>

TEST(UISegmentedControl, ATapSelectsAndSendsValueChangedSettingSendsNothing)
{
    ManualClock clock;
    auto window = UIWindow::make(CGRect::make(0, 0, 400, 100));
    auto control = UIView::make<UISegmentedControl>(CGRect::make(0, 0, 300, 40));
    window->addSubview(control);
    window->makeKeyAndVisible();
    EXPECT_EQ(control->selectedSegmentIndex(), -1);
    // Inserting "a" at 0 pushes "b" to 1, so the order ends as a, b, c.
    control->insertSegment("b", 0);
    control->insertSegment("a", 0);
    control->insertSegment("c", 5); // past the end: appended
    EXPECT_EQ(control->numberOfSegments(), 3);
    EXPECT_EQ(control->titleForSegment(0), "a");
    EXPECT_EQ(control->titleForSegment(2), "c");
    EXPECT_EQ(control->titleForSegment(3), std::nullopt);
    std::vector<int> sent;
    control->addTarget([&](UIControl &c) { sent.push_back(static_cast<UISegmentedControl &>(c).selectedSegmentIndex()); },
                       {UIControlEvents::valueChanged});
    control->setSelectedSegmentIndex(1);
    EXPECT_TRUE(sent.empty());
    // An index with no segment clears the selection to -1 instead of clamping to the last one.
    control->setSelectedSegmentIndex(7);
    EXPECT_EQ(control->selectedSegmentIndex(), -1);
    UITouchDriver driver(window);
    // Three segments share 300 points, 100 each, so x = 250 hits segment 2 and x = 10 hits segment
    // 0.
    driver.tap({250, 20});
    driver.tap({10, 20});
    EXPECT_EQ(sent, (std::vector<int>{2, 0}));
    // Inside the 400 point window but right of the control, so nothing is sent and segment 0 stays
    // selected.
    driver.tap({350, 20}); // outside
    EXPECT_EQ(sent.size(), 2u);
    // The new segment takes index 0 and moves the selected one from 0 to 1.
    control->insertSegment("z", 0);
    EXPECT_EQ(control->selectedSegmentIndex(), 1) << "the selection follows its segment";
    control->setTitleTextAttributes({UIFont::systemFont(16), std::nullopt, std::nullopt}, {UIControlState::normal});
    ASSERT_TRUE(control->titleTextAttributes({UIControlState::normal}));
    EXPECT_EQ(control->titleTextAttributes({UIControlState::normal})->font->pointSize(), 16);
    // Attributes are reported for the exact state they were set for; the selected state does not
    // fall back to the normal ones.
    EXPECT_FALSE(control->titleTextAttributes({UIControlState::selected}));
    EXPECT_TRUE(control->snapshot(2));
}

TEST(CrashReportClient, RecordsEachStart)
{
    // The list of starts is static and shared by the whole process, so it is emptied before use
    // and again at the end.
    CrashReportClient::reset();
    CrashReportClient::start("s", {CrashReportClient::crashesService});
    ASSERT_EQ(CrashReportClient::starts().size(), 1u);
    EXPECT_EQ(CrashReportClient::starts()[0].secret, "s");
    EXPECT_EQ(CrashReportClient::starts()[0].services, std::vector<std::string>{"Crashes"});
    CrashReportClient::reset();
    EXPECT_TRUE(CrashReportClient::starts().empty());
}
