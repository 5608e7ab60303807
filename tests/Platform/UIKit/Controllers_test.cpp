/*
 * Drives view controllers through containment, presentation, alerts and storyboard scenes, and
 * checks the order of the callbacks they get. Controllers, views and scenes write lines into one
 * shared journal, which the tests compare with the expected sequence. The fixtures clear it before
 * a test and drain the main queue afterwards, because completions are queued there. The storyboard
 * tests first register two small scenes and then instantiate controllers from them.
 */
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include <gtest/gtest.h>

namespace {
std::vector<std::string> journal;

class Logged : public UIViewController {
  public:
    std::string name = "?";
    void viewDidLoad() override { journal.push_back(name + " did load"); }
    void viewWillAppear(bool) override { journal.push_back(name + " will appear"); }
    void viewDidAppear(bool) override { journal.push_back(name + " did appear"); }
    void viewWillDisappear(bool) override { journal.push_back(name + " will disappear"); }
    void viewDidDisappear(bool) override { journal.push_back(name + " did disappear"); }
    // A null target means the controller is leaving its parent.
    void willMove(UIViewController *to) override { journal.push_back(name + (to ? " will move in" : " will move out")); }
    void awakeFromNib() override { journal.push_back(name + " awake"); }
};

std::shared_ptr<Logged> logged(const std::string &name)
{
    auto c = UIViewController::make<Logged>();
    c->name = name;
    return c;
}

class Journal : public ::testing::Test {
  protected:
    void SetUp() override { journal.clear(); }
    // A completion left in the queue would otherwise run in a later test, when the locals it
    // captures are gone.
    void TearDown() override { DispatchQueue::runMainUntilIdle(); }
};

class AppearanceTest : public Journal {};
class StoryboardTest : public Journal {};
} // namespace

TEST_F(AppearanceTest, ChildAppearsAsItsViewJoinsAndLeavesAVisibleContainer)
{
    auto window = UIWindow::make(CGRect::make(0, 0, 300, 200));
    auto root = logged("root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto container = UIView::make(CGRect::make(0, 0, 100, 100));
    root->view()->addSubview(container);
    auto child = logged("child");
    root->addChild(child);
    // Leaves out the root's callbacks and the child's move, so the journal starts with the loading
    // of the child's view.
    journal.clear();

    container->addSubview(child->view());
    container->addSubview(child->view()); // already there: nothing new
    // Taking the view out is enough to make it disappear; the controller stays a child of root.
    // Adding it back repeats the appearance callbacks but not the load, since the view is kept.
    child->view()->removeFromSuperview();
    container->addSubview(child->view());
    EXPECT_EQ(journal, (std::vector<std::string>{"child did load", "child will appear", "child did appear",
                                                 "child will disappear", "child did disappear", "child will appear",
                                                 "child did appear"}));
    EXPECT_EQ(child->view()->window(), window);
}

TEST_F(AppearanceTest, NothingAppearsBeforeAHiddenWindowShows)
{
    auto window = UIWindow::make(CGRect::make(0, 0, 300, 200));
    auto root = logged("root");
    window->setRootViewController(root);
    auto child = logged("child");
    root->addChild(child);
    root->view()->addSubview(child->view());
    // The root view loads as soon as its controller becomes the window's root, before the child is
    // added. Nothing appears while the window is hidden.
    EXPECT_EQ(journal, (std::vector<std::string>{"root did load", "child will move in", "child did load"}));
    journal.clear();
    window->makeKeyAndVisible();
    // Appearance goes out in two rounds, parent first: both controllers get will appear before
    // either gets did appear.
    EXPECT_EQ(journal, (std::vector<std::string>{"root will appear", "child will appear", "root did appear",
                                                 "child did appear"}));
    EXPECT_EQ(root->view()->frame(), window->bounds()) << "the root view fills the window";
}

TEST_F(AppearanceTest, AddChildTwiceKeepsOneChild)
{
    auto parent = logged("parent");
    auto child = logged("child");
    parent->addChild(child);
    parent->addChild(child);
    EXPECT_EQ(parent->children().size(), 1u);
    EXPECT_EQ(child->parent(), parent);
    EXPECT_EQ(journal, (std::vector<std::string>{"child will move in"}));
    child->removeFromParent();
    EXPECT_TRUE(parent->children().empty());
    EXPECT_EQ(child->parent(), nullptr);
}

TEST_F(AppearanceTest, PresentAndDismissWithCompletionsOnTheMainQueue)
{
    auto window = UIWindow::make(CGRect::make(0, 0, 300, 200));
    auto root = logged("root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto sheet = logged("sheet");
    sheet->preferredContentSize = {120, 80};
    // The popover controller exists because of this style; the plain controller at the end has
    // none. The preferred size becomes the size of the presented view.
    sheet->setModalPresentationStyle(UIModalPresentationStyle::popover);
    ASSERT_NE(sheet->popoverPresentationController(), nullptr);
    journal.clear();
    bool presented = false, dismissed = false;
    root->present(sheet, true, [&] { presented = true; });
    EXPECT_FALSE(presented) << "completion waits for the main queue";
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), root);
    EXPECT_EQ(sheet->view()->frame(), CGRect::make(0, 0, 120, 80));
    EXPECT_EQ(sheet->view()->superview(), window->presentationContainer());
    // The sheet dismisses itself, which also clears root's link to it.
    sheet->dismiss(true, [&] { dismissed = true; });
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"sheet did load", "sheet will appear", "sheet did appear",
                                                 "sheet will disappear", "sheet did disappear"}));
    EXPECT_EQ(logged("plain")->popoverPresentationController(), nullptr);
}

TEST_F(AppearanceTest, AlertActionDismissesThenRunsItsHandler)
{
    auto window = UIWindow::make(CGRect::make(0, 0, 300, 200));
    auto root = logged("root");
    window->setRootViewController(root);
    auto alert = UIAlertController::make("Delete?", "It cannot be undone", UIAlertControllerStyle::alert);
    // Starts as true so the check fails if the handler does not run; the handler clears it only
    // when root presents nothing any more.
    bool stillPresented = true;
    alert->addAction({"Cancel", UIAlertActionStyle::cancel, {}});
    alert->addAction({"Delete", UIAlertActionStyle::destructive,
                      [&](const UIAlertAction &) { stillPresented = root->presentedViewController() != nullptr; }});
    root->present(alert, true);
    alert->tapAction("Delete");
    // The test runs no queue in between: when tapAction returns, the dismissal and then the
    // handler are done.
    EXPECT_FALSE(stillPresented);
    EXPECT_THROW(alert->tapAction("Nope"), NSException);
}

namespace {
// Controller of the test scene. The scene connects title but leaves missing alone, and prepare
// records the state of the destination at that moment.
class PanelController : public Logged {
  public:
    UIOutlet<UILabel> title{"title", "PanelController"};
    UIOutlet<UIView> missing{"missing", "PanelController"};
    std::shared_ptr<UIViewController> preparedDestination;
    // True until prepare says otherwise, so a segue that skips prepare fails the test.
    bool destinationWasPresented = true;
    void prepare(const UIStoryboardSegue &segue, UIResponder *) override
    {
        preparedDestination = segue.destination;
        destinationWasPresented = segue.destination->presentingViewController() != nullptr;
        journal.push_back("prepare " + segue.identifier);
    }
};

class AwakeLabel : public UILabel {
  public:
    // Logs the text to show that waking comes after the scene has set it.
    void awakeFromNib() override { journal.push_back("label awake " + text.value_or("")); }
};

// Registers the scenes for one test and removes them at its end, since the registry is reached
// through static functions and is not tied to a test.
struct Scenes {
    Scenes()
    {
        UIStoryboard::registerScene(
            "Test", "Panel",
            {[](const NSCoder &c) {
                 // Makes the controller only. The view comes from the next function, which gets
                 // that controller as owner once the view is first asked for.
                 auto p = UIViewController::decode<PanelController>(c);
                 p->name = "panel";
                 return p;
             },
             [](UIViewController &owner) {
                 // A reference cast throws if the owner has another class, so the outlet is not
                 // set on a wrong object.
                 auto &panel = dynamic_cast<PanelController &>(owner);
                 auto root = UIView::decode<UIView>({CGRect::make(0, 0, 200, 100), {}});
                 auto label = UIView::decode<AwakeLabel>({CGRect::make(10, 10, 100, 20), {}});
                 journal.push_back("bounds known while decoding: " + std::to_string(int(label->bounds().width())));
                 label->text = "Volume";
                 root->addSubview(label);
                 // Connects the outlet by hand; the object stays an AwakeLabel, so its own
                 // awakeFromNib still runs.
                 panel.title = std::static_pointer_cast<UILabel>(label);
                 return root;
             },
             {{"showInfo", "Test", "Info", UIStoryboardSegueStyle::popover}, {"broken", "Test", "Nowhere"}}});
        UIStoryboard::registerScene("Test", "Info", {[](const NSCoder &c) {
                                                         auto p = UIViewController::decode<Logged>(c);
                                                         p->name = "info";
                                                         return p;
                                                     },
                                                     {},
                                                     {}});
    }
    ~Scenes()
    {
        UIStoryboard::unregisterScene("Test", "Panel");
        UIStoryboard::unregisterScene("Test", "Info");
    }
};
} // namespace

TEST_F(StoryboardTest, SceneBuildsWiresAndWakesItsViewsBeforeLoading)
{
    Scenes scenes;
    auto panel = UIStoryboard::make("Test")->instantiateViewController<PanelController>("Panel");
    EXPECT_FALSE(panel->isViewLoaded()) << "instantiating does not load the view";
    EXPECT_FALSE(panel->title.isConnected());
    panel->view();
    EXPECT_EQ(panel->title->text, "Volume");
    // The builder runs first, then the label wakes, then the controller. viewDidLoad comes last
    // and can rely on connected outlets.
    EXPECT_EQ(journal, (std::vector<std::string>{"bounds known while decoding: 100", "label awake Volume",
                                                 "panel awake", "panel did load"}));
}

TEST_F(StoryboardTest, PrepareSeesTheDestinationBeforeItIsPresented)
{
    Scenes scenes;
    auto window = UIWindow::make(CGRect::make(0, 0, 300, 200));
    auto panel = UIStoryboard::make("Test")->instantiateViewController<PanelController>("Panel");
    window->setRootViewController(panel);
    window->makeKeyAndVisible();
    auto button = UIView::make(CGRect::make(5, 5, 30, 20));
    panel->view()->addSubview(button);
    journal.clear();
    // prepare gets a destination that is made but neither awake nor loaded: those two entries
    // follow it in the journal.
    panel->performSegue("showInfo", button.get());
    ASSERT_TRUE(panel->preparedDestination);
    EXPECT_FALSE(panel->destinationWasPresented);
    EXPECT_EQ(panel->presentedViewController(), panel->preparedDestination);
    auto *popover = panel->preparedDestination->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->sourceView.lock(), button);
    // The sender becomes the source view, and the rectangle is its bounds with origin 0, 0, not
    // its frame at 5, 5.
    EXPECT_EQ(popover->sourceRect, CGRect::make(0, 0, 30, 20));
    EXPECT_EQ(journal.front(), "prepare showInfo");
    EXPECT_EQ(journal.at(1), "info awake");
    EXPECT_EQ(journal.at(2), "info did load");
}

TEST_F(StoryboardTest, MisuseRaisesNamingWhatIsMissing)
{
    Scenes scenes;
    // Returns the reason of the raised NSException, or a marker that contains none of the expected
    // words, so an action that raises nothing fails its case.
    auto reason = [](const std::function<void()> &f) -> std::string {
        try {
            f();
        } catch (const NSException &e) {
            return e.reason().value_or("");
        }
        return "(nothing raised)";
    };
    struct Case {
        const char *name;
        std::function<void()> act;
        const char *mentions;
    };
    // Nowhere is an unknown storyboard in the first case and the missing scene behind the segue
    // "broken" in another. Info exists but makes a Logged, so the error names the PanelController
    // that was asked for.
    std::vector<Case> cases = {
        {"unknown storyboard", [] { UIStoryboard::make("Nowhere"); }, "Nowhere"},
        {"unknown scene", [] { UIStoryboard::make("Test")->instantiateViewController("Settings"); }, "Settings"},
        {"scene of another class", [] { UIStoryboard::make("Test")->instantiateViewController<PanelController>("Info"); },
         "PanelController"},
        {"unknown segue",
         [] { UIStoryboard::make("Test")->instantiateViewController("Panel")->performSegue("fly", nullptr); }, "fly"},
        {"segue to an unknown scene",
         [] { UIStoryboard::make("Test")->instantiateViewController("Panel")->performSegue("broken", nullptr); },
         "Nowhere"},
        {"unconnected outlet",
         [] {
             auto p = UIStoryboard::make("Test")->instantiateViewController<PanelController>("Panel");
             p->view();
             // The arrow on the unconnected outlet raises before setHidden is reached, although
             // the view has loaded.
             p->missing->setHidden(true);
         },
         "outlet missing of PanelController is not connected"},
    };
    for (const auto &k : cases) {
        // A failing case runs its action again to print the reason, so actions must be repeatable.
        EXPECT_NE(reason(k.act).find(k.mentions), std::string::npos) << k.name << ": " << reason(k.act);
    }
}
