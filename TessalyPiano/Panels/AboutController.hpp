#pragma once

// The About panel: the extension's version and contact, website and more-apps buttons. Inside
// the audio unit no link is opened; the user is sent to the standalone app.

#include "Platform/MessageUI/MFMailComposeViewController.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "TessalyPiano/Controls/Buttons.hpp"

class AboutController : public UIViewController, public MFMailComposeViewControllerDelegate {
  public:
    /// The main bundle's information key holding the contact address.
    static constexpr const char *contactAddressKey = "TessalyPianoContactAddress";

    UIOutlet<PresetUIButton> contactButton{"contactButton", "AboutController"};
    UIOutlet<PresetUIButton> websiteButton{"websiteButton", "AboutController"};
    UIOutlet<PresetUIButton> moreAppsButton{"moreAppsButton", "AboutController"};
    UIOutlet<UILabel> versionLabel{"versionLabel", "AboutController"};

    void viewDidLoad() override;
    void setupCallbacks();
    void appsButtonTapped();
    void mailComposeController(MFMailComposeViewController &controller, MFMailComposeResult result,
                               const std::optional<NSError> &error) override;

  private:
    void contact();
};

/// A framed information screen with a close action.
class InfoController : public UIViewController {
  public:
    UIOutlet<UIView> moreView{"moreView", "InfoController"};
    void viewDidLoad() override;
    void closePressed();
};

/// The "About" scenes under both idioms' identifiers.
void registerAboutScenes();
