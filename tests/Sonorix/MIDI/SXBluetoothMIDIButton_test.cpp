/*
 * Checks that tapping the Bluetooth MIDI button presents a device picker in a popover, and that
 * the picker's Done item closes it. The tests place the button in different spots of a small view
 * tree, tap it through the window, and look at what the root controller presents. Where the button
 * sits decides the outcome, because the popover is anchored on its superview unless another view
 * has been chosen.
 */
#include "Platform/Foundation/ManualClock.hpp"

#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Sonorix/MIDI/SXBTMIDICentralViewController.hpp"
#include "Sonorix/MIDI/SXBluetoothMIDIButton.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A visible window whose root controller's view holds a container, and a button in one of
/// them.
struct PickerTest : ::testing::Test {
    PickerTest()
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->addSubview(container);
    }
    // Runs blocks still queued on the main queue while the window and its controllers exist, so
    // none are left for the next test.
    ~PickerTest() override { DispatchQueue::runMainUntilIdle(); }

    // The point is converted to window coordinates, so one helper works wherever the button sits:
    // inside the container it becomes (200 + 20 + 5, 100 + 30 + 5) = (225, 135).
    void tapButton() { UITouchDriver(window).tap(button->convert(CGPoint{5, 5}, window.get())); }
    std::shared_ptr<UINavigationController> presented() const
    {
        return std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
    }
    // Null if nothing is presented or if the top controller is of another type, so tests assert it
    // before use.
    std::shared_ptr<SXBTMIDICentralViewController> picker() const
    {
        auto navigation = presented();
        return navigation
                   ? std::dynamic_pointer_cast<SXBTMIDICentralViewController>(navigation->topViewController())
                   : nullptr;
    }

    // Declared first, so it is constructed before the views and destroyed after them.
    ManualClock manual;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 400, 300));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<UIView> container = UIView::make(CGRect::make(200, 100, 150, 150));
    std::shared_ptr<SXBluetoothMIDIButton> button =
        UIView::make<SXBluetoothMIDIButton>(CGRect::make(20, 30, 80, 40));
};

} // namespace

TEST_F(PickerTest, AButtonOnAControllersViewAnchorsThePopoverOnItsFrameWithAnyArrow)
{
    root->view()->addSubview(button);
    int actions = 0;
    button->addTarget([&](UIControl &) { ++actions; }, {UIControlEvents::touchUpInside});
    tapButton();
    EXPECT_EQ(actions, 1) << "the button still handles the touch as a button";

    auto navigation = presented();
    ASSERT_TRUE(navigation);
    ASSERT_TRUE(picker());
    EXPECT_EQ(navigation->modalPresentationStyle(), UIModalPresentationStyle::popover);
    auto *popover = navigation->popoverPresentationController();
    EXPECT_EQ(popover->permittedArrowDirections.rawValue, UIPopoverArrowDirection::any);
    // The frame is in the superview's coordinates, which matches the source view being the root
    // view.
    EXPECT_EQ(popover->sourceRect, button->frame());
    EXPECT_EQ(popover->sourceView.lock(), root->view());
    EXPECT_EQ(picker()->uiViewController.lock(), root);
    EXPECT_TRUE(picker()->devices().empty());
}

TEST_F(PickerTest, CentredInAChosenViewThePopoverHasNoArrow)
{
    container->addSubview(button);
    button->centerPopupIn(root->view());
    tapButton();
    ASSERT_TRUE(presented());
    auto *popover = presented()->popoverPresentationController();
    EXPECT_EQ(popover->permittedArrowDirections.rawValue, 0u);
    // An empty rectangle at the middle of the 400 by 300 root view; the container's own position
    // plays no part.
    EXPECT_EQ(popover->sourceRect, CGRect::make(200, 150, 0, 0));
    EXPECT_EQ(popover->sourceView.lock(), root->view());
}

TEST_F(PickerTest, AnAnchorWhoseNextResponderIsNoControllerPresentsNothing)
{
    // The container's next responder is the root view, not a controller, so no presenter is found.
    container->addSubview(button);
    tapButton();
    EXPECT_FALSE(root->presentedViewController());

    // A button outside any hierarchy has no anchor at all.
    auto loose = UIView::make<SXBluetoothMIDIButton>(CGRect::make(0, 0, 10, 10));
    // Called directly, because a touch driven through the window cannot reach a view outside it.
    loose->touchesEnded(UITouchSet(), nullptr);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(PickerTest, EveryLayoutGivesAFreshDoneItemThatDismissesThePicker)
{
    root->view()->addSubview(button);
    tapButton();
    auto shown = picker();
    ASSERT_TRUE(shown);
    shown->view()->setNeedsLayout();
    shown->view()->layoutIfNeeded();
    auto first = shown->navigationItem().rightBarButtonItem;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->systemItem(), UIBarButtonSystemItem::done);
    EXPECT_EQ(first->target(), shown);
    shown->viewDidLayoutSubviews();
    // first still holds the old item, so the new one cannot share its address and the comparison
    // is reliable.
    EXPECT_NE(shown->navigationItem().rightBarButtonItem, first);

    shown->navigationItem().rightBarButtonItem->fire();
    EXPECT_FALSE(root->presentedViewController());

    std::weak_ptr<SXBTMIDICentralViewController> gone = shown;
    // With the test's own references gone, the picker survives only if something else owns it,
    // such as an item holding its target strongly.
    shown.reset();
    first.reset();
    EXPECT_TRUE(gone.expired()) << "neither the Done item nor the presenter keeps a dismissed picker";
}

TEST_F(PickerTest, DoneWithoutAPresenterDoesNothing)
{
    auto lone = UIViewController::make<SXBTMIDICentralViewController>(
        CABTMIDICentralViewController::TableStyle::grouped);
    EXPECT_EQ(lone->tableStyle(), CABTMIDICentralViewController::TableStyle::grouped);
    EXPECT_FALSE(lone->uiViewController.lock());
    // Called by hand, since this controller is in no window that would lay it out.
    lone->viewDidLayoutSubviews();
    ASSERT_TRUE(lone->navigationItem().rightBarButtonItem);
    lone->navigationItem().rightBarButtonItem->fire();
    EXPECT_FALSE(lone->presentingViewController());
    EXPECT_FALSE(root->presentedViewController());
}
