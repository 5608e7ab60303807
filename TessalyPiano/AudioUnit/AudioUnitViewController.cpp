/*
 * Embeds the piano screen in the audio unit's own view and links that screen to the unit's
 * conductor. The host may load the view first or create the unit first, so both viewDidLoad and
 * createAudioUnit fetch the screen through one cache and pass it the conductor. The cache is weak:
 * the view controller hierarchy keeps the screen once it is adopted, and pendingParent_ keeps it
 * before that. The rest registers the storyboard scenes that these steps instantiate.
 */
#include "TessalyPiano/AudioUnit/AudioUnitViewController.hpp"

#include "Platform/Crash/CrashReportClient.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyPiano/Panels/ParentController.hpp"

std::shared_ptr<ParentController> AudioUnitViewController::parentController()
{
    const bool phone = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
    auto parent = UIStoryboard::make("Parent")->instantiateViewController<ParentController>(
        phone ? "iPhoneParentController" : "ParentController");
    // Stored weakly, so the caller must keep the returned screen alive; otherwise the next lookup
    // builds another.
    parentControllerCache_ = parent;
    return parent;
}

std::shared_ptr<ParentController> AudioUnitViewController::cachedOrNewParent()
{
    // An expired cache counts as empty, so a screen that has been released is replaced by a fresh
    // one.
    if (auto cached = parentControllerCache_.lock()) {
        return cached;
    }
    return parentController();
}

void AudioUnitViewController::handConductor(ParentController &parent)
{
    // A unit that is absent or of another type gives a null conductor, which is still passed on to
    // the screen.
    auto unit = std::dynamic_pointer_cast<TessalyPiano_AudioUnit>(audioUnit);
    parent.setConductor(unit ? std::dynamic_pointer_cast<Conductor>(unit->conductor()) : nullptr);
}

void AudioUnitViewController::viewDidLoad()
{
    AUViewController::viewDidLoad();
    debugPrint("AU VC didLoad");
    // Crash reporting starts just when the bundle holds the key as a string; a missing or
    // differently typed entry skips it.
    if (const PropertyList *secret = Bundle::main()->object(crashReportSecretKey); secret && secret->string()) {
        CrashReportClient::start(*secret->string(), {CrashReportClient::crashesService});
    }
    // UIKit containment order: add the child, insert its view, then report the move with didMove.
    auto parent = cachedOrNewParent();
    addChild(parent);
    containerView->addSubview(parent->view());
    // The frame is set once here; the autoresizing mask then makes the screen follow later size
    // changes of the container.
    parent->view()->setFrame(containerView->bounds());
    parent->view()->setAutoresizingMask({UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight});
    parent->didMove(this);
    // The child relation now holds the screen, so the factory's reference can go.
    pendingParent_.reset();
    // If the unit was created first, its conductor is handed over here; if not, createAudioUnit
    // does it later.
    if (audioUnit) {
        handConductor(*cachedOrNewParent());
    }
}

std::shared_ptr<AUAudioUnit> AudioUnitViewController::createAudioUnit(const AudioComponentDescription &description)
{
    debugPrint("createAudioUnit with from AUVC");
    // A failed construction throws before anything is replaced.
    auto unit = AUAudioUnit::make<TessalyPiano_AudioUnit>(description, {});
    // Set before the hand-over, because handConductor reads this member.
    audioUnit = unit;
    auto parent = cachedOrNewParent();
    handConductor(*parent);
    // A new instance starts on the first preset, so the screen opens on a named sound; a host
    // restoring its project replaces it afterwards.
    if (auto conductor = std::dynamic_pointer_cast<Conductor>(unit->conductor());
        conductor && !conductor->currentPreset() && conductor->presetsList) {
        if (const auto presets = conductor->presetsList->allPresets(); !presets.empty()) {
            conductor->loadPreset(presets.front(), false);
        }
    }
    // Without a loaded view nothing else owns the new screen, and the weak cache would lose it on
    // return.
    if (!isViewLoaded()) {
        pendingParent_ = parent;
    }
    return unit;
}

namespace {
std::shared_ptr<UIView> entryView(UIViewController &owner)
{
    // The reference cast throws std::bad_cast if the scene is set up for another controller type.
    auto &entry = dynamic_cast<AudioUnitViewController &>(owner);
    auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, 1024, 768), {}});
    auto container = UIView::decode<UIView>(NSCoder{root->bounds(), {}});
    container->setAutoresizingMask({UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight});
    root->addSubview(container);
    // viewDidLoad dereferences this outlet, so it has to be filled while the view is being built.
    entry.containerView = container;
    return root;
}
} // namespace

void registerExtensionScenes()
{
    registerParentScenes();
    UIStoryboard::registerScene("MainInterface", "AudioUnitViewController",
                                {[](const NSCoder &c) -> std::shared_ptr<UIViewController> {
                                     return UIViewController::decode<AudioUnitViewController>(c);
                                 },
                                 entryView,
                                 {}});
}
