/*
 * Runs the About and information screens and builds the About view in code. A scene pairs a
 * function that makes the controller with one that builds its view and fills its outlets; the
 * outlets have to be connected before viewDidLoad writes the version and setupCallbacks hooks up
 * the buttons. The link buttons end in an alert, while the contact button presents a mail
 * composer, or an alert where mail cannot be sent.
 */
#include "TessalyPiano/Panels/AboutController.hpp"
#include "TessalyPiano/Panels/SceneSupport.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "TessalyPiano/Panels/UIViewController+TessalyPiano.hpp"

namespace {
void linksAlert(UIViewController &controller)
{
    presentAlert(controller, "AUv3 Mode", "Please open the standalone app to visit links. Thank you :)");
}
} // namespace

void AboutController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupCallbacks();
    // If the entry is absent or is not a string, the label keeps the plain "Version" that
    // aboutView gave it.
    if (const PropertyList *version = Bundle::main()->object("CFBundleShortVersionString")) {
        if (const std::string *text = version->string()) {
            versionLabel->text = "Version " + *text;
        }
    }
}

void AboutController::setupCallbacks()
{
    // The callbacks are stored in buttons of this controller's own view, so a strong pointer in
    // them could keep both alive. With a weak one, a late press does nothing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    contactButton->callback = [weak](double) {
        if (auto self = std::static_pointer_cast<AboutController>(weak.lock())) {
            self->contact();
        }
    };
    auto links = [weak](double) {
        if (auto self = weak.lock()) {
            linksAlert(*self);
        }
    };
    websiteButton->callback = links;
    moreAppsButton->callback = links;
}

void AboutController::appsButtonTapped()
{
    linksAlert(*this);
}

void AboutController::contact()
{
    auto mail = UIViewController::make<MFMailComposeViewController>();
    // The composer reports its end to this controller, which closes it in mailComposeController.
    mail->mailComposeDelegate = std::static_pointer_cast<AboutController>(shared_from_this());
    std::vector<std::string> recipients;
    // The address is a setting of the build, kept in the main bundle's information.
    if (const PropertyList *address = Bundle::main()->object(contactAddressKey); address && address->string()) {
        // Without a configured address the list stays empty, and the composer is still presented.
        recipients.push_back(*address->string());
    }
    mail->setToRecipients(std::move(recipients));
    mail->setSubject("From Tessaly Piano");
    mail->setMessageBody("", false);
    if (MFMailComposeViewController::canSendMail()) {
        present(mail, true);
        return;
    }
    auto alert = UIAlertController::make("Could Not Send Email",
                                         "Your device could not send e-mail.  Please check e-mail configuration and try again.",
                                         UIAlertControllerStyle::alert);
    alert->addAction({"OK", UIAlertActionStyle::cancel, {}});
    present(alert, true);
}

void AboutController::mailComposeController(MFMailComposeViewController &controller, MFMailComposeResult,
                                            const std::optional<NSError> &)
{
    // The result is ignored: sent, saved, cancelled or failed, the composer closes.
    controller.dismiss(true);
}

void InfoController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    moreView->layer()->borderColor = CGColor{0, 0, 0, 1};
    moreView->layer()->borderWidth = 3;
    moreView->layer()->cornerRadius = 8;
}

void InfoController::closePressed()
{
    dismiss(true);
}

namespace {
std::shared_ptr<UIView> aboutView(UIViewController &owner, CGSize size)
{
    // A reference cast throws std::bad_cast if the scene made some other controller, so a mismatch
    // stops here and no outlet is written.
    auto &about = dynamic_cast<AboutController &>(owner);
    auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, size.width, size.height), {}});
    root->setBackgroundColor(UIColor(0.157, 0.157, 0.165, 1));
    auto label = UIView::decode<UILabel>(NSCoder{CGRect::make(20, 20, size.width - 40, 24), {}});
    label->text = "Version";
    label->textColor = UIColor(0.855, 1);
    root->addSubview(label);
    about.versionLabel = label;
    const char *titles[] = {"Contact", "Website", "More Apps"};
    // Runs parallel to titles, so both need the same order and length. The buttons are 100 wide
    // and 110 apart, at x = 20, 130 and 240.
    UIOutlet<PresetUIButton> *outlets[] = {&about.contactButton, &about.websiteButton, &about.moreAppsButton};
    for (int i = 0; i < 3; ++i) {
        auto button = UIView::decode<PresetUIButton>(NSCoder{CGRect::make(20 + i * 110, 70, 100, 34), {}});
        button->setTitle(std::string(titles[i]), {UIControlState::normal});
        button->setSelected(false);
        root->addSubview(button);
        *outlets[i] = button;
    }
    return root;
}

SceneDefinition aboutScene(CGSize size)
{
    // size is captured by value because the builder runs after this function has returned.
    return {[](const NSCoder &c) -> std::shared_ptr<UIViewController> { return UIViewController::decode<AboutController>(c); },
            [size](UIViewController &owner) { return aboutView(owner, size); },
            {}};
}
} // namespace

void registerAboutScenes()
{
    UIStoryboard::registerScene("About", "AboutController", aboutScene({560, 240}));
    // The "iPhone" prefix is the one ParentController::panel puts before the name on a phone.
    UIStoryboard::registerScene("About", "iPhoneAboutController", aboutScene(scenes::phonePanelSize));
}
