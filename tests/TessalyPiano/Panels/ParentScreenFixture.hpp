#pragma once

// The extension's entry in a 1024 × 768 window with the real piano unit from the component
// registry, over a temporary container and the built asset bundle, on a manual clock.

#include "../DataModel/PresetStorageFixture.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/AudioUnit/AudioUnitViewController.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoComponent.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/Panels/KnobPanels.hpp"
#include "TessalyPiano/Panels/ParentController.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <nlohmann/json.hpp>

namespace parenttest {

class ScreenTest : public presettest::StorageTest {
  public:
    void SetUp() override
    {
        StorageTest::SetUp();
        SXSettings::resetToDefaults();
        AVAudioSession::sharedInstance().reset();
        ASSERT_TRUE(TessalyPianoAssetBundle::registerBuiltBundle());
        presets = std::make_shared<PresetsManager>();
        TessalyPiano_AudioUnit::setDependencies(
            {[this] { return presets; },
             [](const std::shared_ptr<PresetsManager> &p) -> std::shared_ptr<TessalyPianoSoundEngine> {
                 return Conductor::make(p);
             }});
        TessalyPianoComponent::registerAudioUnit();
        registerExtensionScenes();
        UIDevice::current().setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
        UIDevice::current().setMachineIdentifier("iPad8,1");
        HostClock::useManualTime();
        entry = UIStoryboard::make("MainInterface")->instantiateViewController<AudioUnitViewController>("AudioUnitViewController");
    }
    void TearDown() override
    {
        window.reset();
        entry.reset();
        unit.reset();
        DispatchQueue::runMainUntilIdle();
        HostClock::useRealTime();
        TessalyPiano_AudioUnit::setDependencies({});
        UIDevice::current().setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
        UIDevice::current().setMachineIdentifier("");
        SXManager::setOutput(nullptr);
        SXManager::setFinalMixer(nullptr);
        SXManager::setEngine(AVAudioEngine::make());
        SXSettings::resetToDefaults();
        StorageTest::TearDown();
    }

    /// The unit as a host asks the entry for it, by the registry's description.
    void createUnit()
    {
        const auto description = TessalyPianoComponent::componentDescription();
        ASSERT_TRUE(AUAudioUnit::registeredName(description));
        unit = std::dynamic_pointer_cast<TessalyPiano_AudioUnit>(entry->createAudioUnit(description));
        ASSERT_TRUE(unit);
    }
    void show()
    {
        window->setRootViewController(entry);
        window->makeKeyAndVisible();
        DispatchQueue::runMainUntilIdle();
    }
    /// Unit first, then the window: the usual host order. The introduction shown on a first
    /// appearance is closed.
    void open()
    {
        createUnit();
        show();
        if (auto intro = screen() ? screen()->mainController()->presentedViewController() : nullptr) {
            intro->dismiss(false);
            DispatchQueue::runMainUntilIdle();
        }
    }
    std::shared_ptr<ParentController> screen() const
    {
        return entry->children().empty() ? nullptr : std::dynamic_pointer_cast<ParentController>(entry->children()[0]);
    }
    /// Never null: a test without a piano fails here, not on a null pointer (which GCC also
    /// warns of where a store through it is inlined).
    std::shared_ptr<Conductor> conductor() const
    {
        auto conductor = unit ? std::dynamic_pointer_cast<Conductor>(unit->conductor()) : nullptr;
        if (!conductor) {
            throw std::logic_error("the screen test has no piano");
        }
        return conductor;
    }
    std::filesystem::path settingsFile() const { return presettest::places().container / "settings.json"; }
    nlohmann::ordered_json settings() const
    {
        return nlohmann::ordered_json::parse(presettest::readFile(settingsFile()), nullptr, false);
    }
    void writeSettings(const std::string &text) const { presettest::writeFile(settingsFile(), text); }
    /// A view's point in window coordinates.
    CGPoint inWindow(UIView &view, CGPoint p) const { return view.convert(p, window.get()); }
    void pump()
    {
        HostClock::advance(0.06);
        DispatchQueue::runMainUntilIdle();
    }

    std::shared_ptr<PresetsManager> presets;
    std::shared_ptr<AudioUnitViewController> entry;
    std::shared_ptr<TessalyPiano_AudioUnit> unit;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 1024, 768));
};

} // namespace parenttest
