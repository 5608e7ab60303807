/*
 * Drives the about and introduction scenes in a window: a test instantiates a scene from its
 * storyboard, touches it or calls it, drains the main queue and then reads what is presented. The
 * fixture supplies a main bundle whose information holds the version and the contact address, and
 * both values come back in the expectations. The bundle and the ability to send mail are global
 * state, set before the scene acts on them and put back after the test. Presenting and dismissing
 * are checked after DispatchQueue::runMainUntilIdle, so a new step needs its own drain before its
 * result is read.
 */
#include "TessalyPiano/Panels/AboutController.hpp"
#include "TessalyPiano/Panels/KnobPanels.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/ManualClock.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include <gtest/gtest.h>

namespace {
class AboutTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The scenes must be registered before show() can instantiate one by name.
        registerAboutScenes();
        Bundle::setMain(std::make_shared<Bundle>(
            "com.tessaly.piano.test", std::filesystem::temp_directory_path(),
            PropertyList::Dictionary{{"CFBundleShortVersionString", PropertyList(std::string("1.2"))},
                                     {AboutController::contactAddressKey, PropertyList(std::string("help@example.org"))}}));
    }
    void TearDown() override
    {
        // The window goes first and the queue is drained while the bundle is still set, so work
        // left by the test runs in the test's own surroundings. The global state is cleared last,
        // and the next test starts without a bundle or mail.
        window.reset();
        DispatchQueue::runMainUntilIdle();
        Bundle::setMain(nullptr);
        MFMailComposeViewController::setCanSendMail(false);
    }
    std::shared_ptr<AboutController> show(const char *identifier = "AboutController")
    {
        // Makes a new controller on each call and replaces the window's root with it, so a loop
        // over cases does not carry a presented alert from one case to the next.
        auto about = UIStoryboard::make("About")->instantiateViewController<AboutController>(identifier);
        window->setRootViewController(about);
        window->makeKeyAndVisible();
        DispatchQueue::runMainUntilIdle();
        return about;
    }
    // The driver takes points in window coordinates, so the view's midpoint is converted out of
    // its own space first; a nil target view means the window.
    void tap(UIView &view) { driver.tap(view.convert(CGPoint{view.bounds().midX(), view.bounds().midY()}, nullptr)); }

    ManualClock clock;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 600, 300));
    // Built from window, so it has to stay declared below it: members are initialized in the order
    // of declaration.
    UITouchDriver driver{window};
};
} // namespace

TEST_F(AboutTest, ShowsTheBundlesVersionOrKeepsTheLayoutsText)
{
    EXPECT_EQ(show()->versionLabel->text, "Version 1.2");
    EXPECT_TRUE(window->writePNG("snapshots/panels/About.png", 2));
    Bundle::setMain(nullptr);
    auto about = UIStoryboard::make("About")->instantiateViewController<AboutController>("iPhoneAboutController");
    // Asking for the view loads it, and loading connects versionLabel. No window is needed to read
    // the text.
    about->view();
    EXPECT_EQ(about->versionLabel->text, "Version") << "no version in the information: the layout's text";
}

TEST_F(AboutTest, ButtonsShowTheirAlerts)
{
    struct Case {
        const char *name;
        bool canSendMail;
        // A pointer to member lets a row name an outlet before any controller exists; the loop
        // applies it to the controller made for that row.
        UIOutlet<PresetUIButton> AboutController::*button;
        std::string title, message, action;
        UIAlertActionStyle style;
    } cases[] = {
        {"contact without mail", false, &AboutController::contactButton, "Could Not Send Email",
         "Your device could not send e-mail.  Please check e-mail configuration and try again.", "OK",
         UIAlertActionStyle::cancel},
        {"website", true, &AboutController::websiteButton, "AUv3 Mode",
         "Please open the standalone app to visit links. Thank you :)", "Ok", UIAlertActionStyle::defaultStyle},
        {"more apps", true, &AboutController::moreAppsButton, "AUv3 Mode",
         "Please open the standalone app to visit links. Thank you :)", "Ok", UIAlertActionStyle::defaultStyle},
    };
    for (const auto &c : cases) {
        MFMailComposeViewController::setCanSendMail(c.canSendMail);
        auto about = show();
        tap(*(about.get()->*c.button).get());
        DispatchQueue::runMainUntilIdle();
        // The cast gives null both when nothing is presented and when something other than an
        // alert is, and the assertion stops the test before the pointer is used.
        auto alert = std::dynamic_pointer_cast<UIAlertController>(about->presentedViewController());
        ASSERT_TRUE(alert) << c.name;
        EXPECT_EQ(alert->title(), c.title) << c.name;
        EXPECT_EQ(alert->message(), c.message) << c.name;
        // Asserted rather than expected, because the next lines index the first action.
        ASSERT_EQ(alert->actions().size(), 1u) << c.name;
        EXPECT_EQ(alert->actions()[0].title, c.action) << c.name;
        EXPECT_EQ(alert->actions()[0].style, c.style) << c.name;
        // The action is found by its title, so the case of the letters matters: the contact alert
        // says "OK" and the other two say "Ok".
        alert->tapAction(c.action);
        DispatchQueue::runMainUntilIdle();
        EXPECT_FALSE(about->presentedViewController()) << c.name;
    }
}

TEST_F(AboutTest, ContactComposesAMailToTheConfiguredAddressAndDismissesItWhenDone)
{
    MFMailComposeViewController::setCanSendMail(true);
    auto about = show();
    tap(*about->contactButton.get());
    DispatchQueue::runMainUntilIdle();
    auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(about->presentedViewController());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->toRecipients(), std::vector<std::string>{"help@example.org"});
    EXPECT_EQ(mail->subject(), "From Tessaly Piano");
    EXPECT_EQ(mail->messageBody(), "");
    EXPECT_FALSE(mail->isBodyHTML());
    // Ends with a failure on purpose: the composer has to be dismissed for that result too.
    mail->finish(MFMailComposeResult::failed);
    DispatchQueue::runMainUntilIdle();
    EXPECT_FALSE(about->presentedViewController());
}

TEST_F(AboutTest, IntroductionFramesItsViewAndCloses)
{
    // The introduction is presented from the main panel, whose scenes are not among those SetUp
    // registers.
    registerKnobPanelScenes();
    auto main = UIStoryboard::make("MainPanel")->instantiateViewController<MainController>("MainController");
    window->setRootViewController(main);
    window->makeKeyAndVisible();
    main->performSegue("SegueToIntro", nullptr);
    DispatchQueue::runMainUntilIdle();
    auto info = std::dynamic_pointer_cast<InfoController>(main->presentedViewController());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->moreView->layer()->borderWidth, 3);
    EXPECT_EQ(info->moreView->layer()->cornerRadius, 8);
    EXPECT_EQ(*info->moreView->layer()->borderColor, (CGColor{0, 0, 0, 1}));
    // Called directly instead of through a touch, so this checks the closing itself and not the
    // button's connection.
    info->closePressed();
    DispatchQueue::runMainUntilIdle();
    EXPECT_FALSE(main->presentedViewController());
}
