#pragma once

// The extension's principal class: the unit's view controller and its factory. Its view embeds
// the piano screen; whichever of view loading and unit creation comes second hands the unit's
// conductor to the screen's panels.

#include "Platform/AudioToolbox/AUViewController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

#include <memory>

class ParentController;

class AudioUnitViewController : public AUViewController, public AUAudioUnitFactory {
  public:
    /// The main bundle's information key holding the crash-report client's secret.
    static constexpr const char *crashReportSecretKey = "TessalyPianoCrashReportSecret";

    std::shared_ptr<AUAudioUnit> audioUnit;
    UIOutlet<UIView> containerView{"containerView", "AudioUnitViewController"};

    /// A new piano screen from the "Parent" storyboard, by the device's idiom; cached weakly.
    virtual std::shared_ptr<ParentController> parentController();
    void viewDidLoad() override;
    /// Throws the unit's construction error; nothing changes then.
    std::shared_ptr<AUAudioUnit> createAudioUnit(const AudioComponentDescription &description) override;

  private:
    std::shared_ptr<ParentController> cachedOrNewParent();
    void handConductor(ParentController &parent);
    std::weak_ptr<ParentController> parentControllerCache_;
    // The factory's screen, held until view loading adopts it as a child.
    std::shared_ptr<ParentController> pendingParent_;
};

/// The entry's scene ("MainInterface"/"AudioUnitViewController": a view filled by its container)
/// and the piano's storyboards.
void registerExtensionScenes();
