/*
 * Drives the modal sheets by hand, standing in for the user: each test makes a controller,
 * attaches a handler or delegate, ends the sheet through finish, pick or cancel, and checks what
 * was reported. The activity sheet and the document picker are presented on a host, and the main
 * queue is run until idle before the host is expected to be free again. The mail composer is never
 * presented, so only its stored contents and its report to the delegate are checked.
 */
#include "Platform/Foundation/ManualClock.hpp"
#include "Platform/MessageUI/MFMailComposeViewController.hpp"
#include "Platform/UIKit/UIActivityViewController.hpp"

#include <gtest/gtest.h>

// The same sheet is presented in both rounds, so the first round must have dismissed it fully
// before the second can show it.
TEST(UIActivityViewController, FinishRunsTheHandlerThenGoesAway)
{
    ManualClock clock;
    auto host = UIViewController::make();
    auto sheet = UIActivityViewController::make({"/tmp/Keys.zk.bank.json"});
    sheet->excludedActivityTypes = {UIActivityTypes::copyToPasteboard};
    // Available before the sheet is presented, so a caller can set it up first.
    EXPECT_TRUE(sheet->popoverPresentationController());
    // One round ends with no activity chosen and one with mail completed; the optional type must
    // reach the handler unchanged, including when it is empty.
    struct Case {
        std::optional<UIActivityType> type;
        bool completed;
    } cases[] = {{std::nullopt, false}, {UIActivityTypes::mail, true}};
    for (const auto &c : cases) {
        std::vector<std::string> seen;
        // Set anew in each round because it captures that round's own list by reference.
        sheet->completionWithItemsHandler = [&](const std::optional<UIActivityType> &type, bool completed, const auto &,
                                                const auto &) {
            EXPECT_EQ(host->presentedViewController(), sheet) << "still on show while the handler runs";
            seen.push_back(type.value_or("none") + (completed ? " done" : " not done"));
        };
        host->present(sheet, true);
        sheet->finish(c.type, c.completed);
        // The dismissal is checked only after the main queue has drained.
        DispatchQueue::runMainUntilIdle();
        // Exactly one call: finishing must neither skip the handler nor run it twice.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], c.type.value_or("none") + (c.completed ? " done" : " not done"));
        EXPECT_FALSE(host->presentedViewController());
    }
    EXPECT_EQ(sheet->activityItems(), std::vector<std::filesystem::path>{"/tmp/Keys.zk.bank.json"});
}

TEST(UIDocumentPickerViewController, PickOrCancelReachesTheDelegate)
{
    ManualClock clock;
    // Logs both outcomes in one list, so the final comparison checks their order as well as their
    // number.
    struct Delegate : UIDocumentPickerDelegate {
        std::vector<std::string> lines;
        void documentPicker(UIDocumentPickerViewController &, const std::filesystem::path &url) override { lines.push_back(url.string()); }
        void documentPickerWasCancelled(UIDocumentPickerViewController &) override { lines.push_back("cancelled"); }
    };
    auto host = UIViewController::make();
    auto d = std::make_shared<Delegate>();
    for (bool pick : {true, false}) {
        // Each round gets a fresh picker but the same delegate, so the log ends with one line per
        // round: the picked path, then "cancelled".
        auto picker = UIDocumentPickerViewController::make({kUTTypeText}, UIDocumentPickerMode::importMode);
        EXPECT_EQ(picker->documentTypes(), std::vector<std::string>{"public.text"});
        picker->delegate = d;
        host->present(picker, true);
        pick ? picker->pick("/tmp/a.zk.preset.json") : picker->cancel();
        DispatchQueue::runMainUntilIdle();
        EXPECT_FALSE(host->presentedViewController());
    }
    EXPECT_EQ(d->lines, (std::vector<std::string>{"/tmp/a.zk.preset.json", "cancelled"}));
}

TEST(MFMailComposeViewController, HoldsTheMailAndReportsTheResult)
{
    struct Delegate : MFMailComposeViewControllerDelegate {
        std::vector<MFMailComposeResult> results;
        void mailComposeController(MFMailComposeViewController &, MFMailComposeResult r, const std::optional<NSError> &) override
        {
            results.push_back(r);
        }
    };
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
    // The answer is a static setting shared by other tests in the process, so it is put back to
    // false as soon as it has been checked.
    MFMailComposeViewController::setCanSendMail(true);
    EXPECT_TRUE(MFMailComposeViewController::canSendMail());
    MFMailComposeViewController::setCanSendMail(false);
    auto mail = UIViewController::make<MFMailComposeViewController>();
    // Finishing without a delegate must do no harm, and the result is not kept for later: the
    // delegate set below sees only the saved one.
    mail->finish(MFMailComposeResult::sent); // no delegate: nothing
    auto d = std::make_shared<Delegate>();
    mail->mailComposeDelegate = d;
    mail->setToRecipients({"a@example.org"});
    mail->setSubject("Hi");
    mail->setMessageBody("<b>x</b>", true);
    // The flag given along with the body text is what decides this.
    EXPECT_TRUE(mail->isBodyHTML());
    mail->finish(MFMailComposeResult::saved);
    EXPECT_EQ(d->results, std::vector<MFMailComposeResult>{MFMailComposeResult::saved});
}
