/*
 * Covers three playground helpers: a page that stacks views downwards, a loop that calls a handler
 * at a fixed period, and a controller that puts views in a vertical stack view. The two layouts
 * work differently: the page places its children from a running y position, while the controller
 * gives its views width and height constraints. The loop test runs on a manual clock, so its call
 * times do not depend on real time.
 */
#include "SonorixUI/Controls/KitTestSupport.hpp"

#include "Platform/Foundation/Log.hpp"
#include "SonorixUI/Controls/SXSlider.hpp"
#include "SonorixUI/Playgrounds/SXLiveViewController.hpp"
#include "SonorixUI/Playgrounds/SXPlaygroundLoop.hpp"
#include "SonorixUI/Playgrounds/SXPlaygroundView.hpp"

#include <cmath>

TEST(SXPlaygroundView, StacksItsChildrenAndGrowsToTheNextFreeY)
{
    KitScreen s;
    auto page = SXPlaygroundView::make();
    EXPECT_EQ(page->backgroundColor(), SXStylist::sharedInstance()->bgColor());
    auto title = page->addTitle("Tremolo");
    auto slider = UIView::make<SXSlider>(CGRect::make(0, 0, 300, 50));
    page->addSubview(slider);
    auto label = page->addLabel("Depth");
    // A gap of 25 follows each view: 25 + 30 + 25 = 80, 80 + 50 + 25 = 155 and 155 + 30 + 25 =
    // 210, which is also the page height.
    EXPECT_EQ(title->frame(), CGRect::make(30, 25, 440, 30));
    EXPECT_EQ(slider->frame(), CGRect::make(30, 80, 300, 50)) << "x 0 moves to 30";
    EXPECT_EQ(label->frame().minY(), 155);
    EXPECT_EQ(page->frame(), CGRect::make(0, 0, 500, 210));
    EXPECT_EQ(title->textAlignment, NSTextAlignment::center);
    EXPECT_EQ(label->textColor, SXStylist::sharedInstance()->fontColor());

    // An x other than 0 is kept, unlike the slider's.
    auto indented = UIView::make(CGRect::make(50, 0, 10, 10));
    page->addSubview(indented);
    EXPECT_EQ(indented->frame().minX(), 50);
    EXPECT_EQ(indented->frame().minY(), 210);

    LogCapture log;
    page->addSubview(nullptr);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("Unable to create view in addSubview"), std::string::npos);
    // 210 + 10 + 25 = 245, so the null view took no space.
    EXPECT_EQ(page->yPosition(), 245);
    writeSnapshot(*page, "playground-view");
}

namespace {

/// The host-clock times at which a loop's handler ran, relative to the start.
struct Calls {
    std::vector<double> at;
    // Taken when the record is built, so the record must be made right before the loop for the
    // first call to count as 0.
    std::uint64_t start = HostClock::nowNanoseconds();
    void note() { at.push_back(static_cast<double>(HostClock::nowNanoseconds() - start) * 1e-9); }
};

} // namespace

TEST(SXPlaygroundLoop, CallsAtOnceThenEveryPeriod)
{
    struct Case {
        bool byFrequency;
        double value, period;
    } cases[] = {{false, 0.5, 0.5}, {true, 4, 0.25}};
    for (const auto &c : cases) {
        ManualClock clock;
        // The loop never stops: its handler holds the record weakly, so it outlives the test harmlessly.
        auto calls = std::make_shared<Calls>();
        std::weak_ptr<Calls> weak = calls;
        auto handler = [weak] {
            if (auto record = weak.lock()) {
                record->note();
            }
        };
        // A frequency of 4 becomes a period of 1 / 4 = 0.25.
        auto loop = c.byFrequency ? SXPlaygroundLoop::makeFrequency(c.value, handler)
                                  : SXPlaygroundLoop::makeEvery(c.value, handler);
        EXPECT_DOUBLE_EQ(loop->duration(), c.period);
        std::weak_ptr<SXPlaygroundLoop> alive = loop;
        loop.reset();
        // Twelve half periods make 6 periods, and the call made at once brings the count to 7.
        // That first call is recorded at 0, before the clock has moved, so it is made while the
        // loop is being created. Stepping by halves would expose a call that came early.
        for (int step = 0; step < 12; ++step) {
            HostClock::advance(c.period / 2);
            DispatchQueue::runMainUntilIdle();
        }
        EXPECT_FALSE(alive.expired()) << "the pending call keeps the loop";
        ASSERT_EQ(calls->at.size(), 7u);
        for (std::size_t i = 0; i < calls->at.size(); ++i) {
            EXPECT_NEAR(calls->at[i], c.period * static_cast<double>(i), 1e-9) << i;
        }
    }
}

TEST(SXLiveViewController, AStackOfTitlesLabelsAndViews400Wide)
{
    KitScreen s;
    auto controller = UIViewController::make<SXLiveViewController>();
    const auto &stack = controller->view();
    ASSERT_EQ(stack, controller->stackView());
    EXPECT_EQ(stack->frame(), CGRect::make(0, 0, 400, 100));
    EXPECT_EQ(controller->stackView()->axis(), UILayoutConstraintAxis::vertical);
    EXPECT_FALSE(stack->translatesAutoresizingMaskIntoConstraints());

    controller->addTitle("Live");
    auto label = controller->addLabel("Cutoff");
    auto tall = UIView::make(CGRect::make(0, 0, 200, 100));
    tall->setBackgroundColor(cycleColor(3));
    // Both views start 200 wide and end up 400 wide. The 40-point slider is raised to a height of
    // 60, while the 100-point view keeps its own.
    auto low = UIView::make<SXSlider>(CGRect::make(0, 0, 200, 40));
    controller->addView(tall);
    controller->addView(low);
    const auto &arranged = controller->stackView()->arrangedSubviews();
    ASSERT_EQ(arranged.size(), 4u);
    struct Want {
        CGFloat height;
        std::size_t constraints;
    } want[] = {{80, 2}, {80, 2}, {100, 2}, {60, 2}};
    for (std::size_t i = 0; i < arranged.size(); ++i) {
        EXPECT_EQ(arranged[i]->constrainedSize(NSLayoutAttribute::width), 400) << i;
        EXPECT_EQ(arranged[i]->constrainedSize(NSLayoutAttribute::height), want[i].height) << i;
        // The two are one width and one height constraint; a second height on a title would make
        // three.
        EXPECT_EQ(arranged[i]->constraints().size(), want[i].constraints) << "a title keeps its one height";
    }
    EXPECT_EQ(label->frame().size, (CGSize{400, 80}));

    const CGSize fitted = *controller->stackView()->intrinsicContentSize();
    EXPECT_EQ(fitted, (CGSize{400, 80 + 80 + 100 + 60 + 3 * 10}));
    // The window has exactly the fitted size, 400 × 350, so the stack has no spare room to share
    // out. The views then begin at 2 · (80 + 10) = 180 and 180 + 100 + 10 = 290.
    auto window = UIWindow::make(CGRect::make(0, 0, fitted.width, fitted.height));
    window->setBackgroundColor(SXStylist::sharedInstance()->bgColor());
    window->setRootViewController(controller);
    window->layoutIfNeeded();
    EXPECT_EQ(tall->frame(), CGRect::make(0, 180, 400, 100));
    EXPECT_EQ(low->frame(), CGRect::make(0, 290, 400, 60));
    writeSnapshot(*window, "live-view-controller");
}
