#pragma once

// The mail composer: a controller holding a mail's recipients, subject and body. Tests say
// whether the device can send mail and finish the composer with a result.

#include "Platform/Foundation/NSError.hpp"
#include "Platform/UIKit/UIViewController.hpp"

#include <optional>
#include <string>
#include <vector>

enum class MFMailComposeResult : int { cancelled = 0, saved = 1, sent = 2, failed = 3 };

class MFMailComposeViewController;

class MFMailComposeViewControllerDelegate {
  public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeController(MFMailComposeViewController &controller, MFMailComposeResult result,
                                       const std::optional<NSError> &error) = 0;
};

class MFMailComposeViewController : public UIViewController {
  public:
    /// False unless a test says otherwise.
    static bool canSendMail();
    static void setCanSendMail(bool can);

    std::weak_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate;
    void setToRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    const std::vector<std::string> &toRecipients() const { return recipients_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string &subject() const { return subject_; }
    void setMessageBody(std::string body, bool isHTML)
    {
        body_ = std::move(body);
        isHTML_ = isHTML;
    }
    const std::string &messageBody() const { return body_; }
    bool isBodyHTML() const { return isHTML_; }

    /// Tests: the user is done; the delegate hears the result.
    void finish(MFMailComposeResult result);

  private:
    std::vector<std::string> recipients_;
    std::string subject_;
    std::string body_;
    bool isHTML_ = false;
};
