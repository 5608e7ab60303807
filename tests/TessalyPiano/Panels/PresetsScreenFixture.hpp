/*
 * Sets up a presets screen with real storage and a real conductor, and gives tests short ways to
 * tap collections and read rows. SetUp prepares the banks and the conductor once per test, and
 * show() then builds a screen from the storyboard, as often as a test asks. Taps go through the
 * table views and are followed by a drain of the main queue, so the helpers read settled views.
 */
#pragma once

// The presets screen in a window over a real conductor and the factory banks, plus one bank
// of five presets A … E.

#include "../AudioUnit/ConductorFixture.hpp"
#include "../DataModel/PresetStorageFixture.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/Panels/PresetCells.hpp"
#include "TessalyPiano/Panels/PresetsController.hpp"

#include <gtest/gtest.h>

namespace presetsscreentest {

class PresetsControllerTest : public presettest::StorageTest {
  protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The bundle is registered before the manager is made, so that the factory banks can be
        // found when it installs them.
        TessalyPianoAssetBundle::registerBuiltBundle();
        manager = std::make_shared<PresetsManager>();
        ASSERT_FALSE(manager->bankList().empty()) << "factory banks installed";
        ASSERT_TRUE(DiskManager::save(presettest::bank("Five", {"A", "B", "C", "D", "E"}, 40)));
        // "Five" was saved straight to disk after the manager had read its banks, so it has to
        // read them again.
        manager->loadBanks();
        conductor = conductortest::makeConductor(manager);
        registerPresetsPanelScenes();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window.reset();
        screen.reset();
        // Blocks still queued by the screen run here, before the conductor is released.
        DispatchQueue::runMainUntilIdle();
        conductortest::releaseConductor(conductor);
        StorageTest::TearDown();
    }
    void show(bool withConductor = true)
    {
        screen = UIStoryboard::make("PresetsPanel")->instantiateViewController<PresetsController>("PresetsController");
        // The list and the conductor are assigned before the screen becomes the root, so they are
        // in place when its view loads.
        screen->presetsList = manager;
        screen->conductor = withConductor ? conductor : nullptr;
        window->setRootViewController(screen);
        DispatchQueue::runMainUntilIdle();
    }
    int collectionRow(const std::string &name) const
    {
        const auto collections = manager->presetCollections();
        for (std::size_t i = 0; i < collections.size(); ++i) {
            if (collections[i]->collectionName() == name) {
                return int(i);
            }
        }
        // A missing name gives -1, so names passed to tapCollection() must exist.
        return -1;
    }
    void tapCollection(const std::string &name)
    {
        screen->banksTableView->tapRow({0, collectionRow(name)});
        DispatchQueue::runMainUntilIdle();
    }
    std::string rowText(int row) const
    {
        auto cell = std::dynamic_pointer_cast<PresetCell>(screen->presetsTableView->cellForRow({0, row}));
        // An empty string can mean no such cell, an unconnected label or a label without text.
        return cell && cell->presetNameLabel.isConnected() ? cell->presetNameLabel->text.value_or("") : "";
    }
    std::optional<int> selectedPresetRow() const
    {
        auto s = screen->presetsTableView->indexPathForSelectedRow();
        return s ? std::optional<int>(s->row) : std::nullopt;
    }
    PresetBank bankNamed(const std::string &name) const
    {
        for (auto &b : manager->bankList()) {
            if (b.name == name) {
                return b;
            }
        }
        // An unknown name gives a default bank. Results are copies, so call again after a change
        // to see it.
        return {};
    }
    PresetBank five() const { return bankNamed("Five"); }
    std::string currentName() const { return conductor->currentPreset() ? conductor->currentPreset()->name : ""; }

    std::shared_ptr<PresetsManager> manager;
    std::shared_ptr<Conductor> conductor;
    std::shared_ptr<PresetsController> screen;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 640, 300));
};

} // namespace presetsscreentest
