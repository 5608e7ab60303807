/*
 * Drives the presets screen by taps and direct calls, then checks what reaches the tables, the
 * conductor and the stored banks. Each test begins with show(), picks a collection, acts on a row
 * or a button, and reads the result back through the fixture's helpers. A preset load notifies at
 * once, but the selected row and the description change when the main queue runs, so the tests
 * drain that queue before they look at either. The conductor and the manager outlive a screen, so
 * a second show() starts with the current preset left by the first.
 */
#include "TessalyPiano/Panels/PresetsController.hpp"

#include "PresetsScreenFixture.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using presetsscreentest::PresetsControllerTest;

TEST_F(PresetsControllerTest, FirstBankShowsSelectedAndAutomaticCollectionsDisableReordering)
{
    show();
    const auto first = manager->bankList().front();
    EXPECT_EQ(screen->visibleBankID, first.uuid);
    ASSERT_TRUE(screen->banksTableView->indexPathForSelectedRow());
    // The row is looked up by name because the table also lists automatic collections, so a bank's
    // index in bankList() need not be its row.
    EXPECT_EQ(screen->banksTableView->indexPathForSelectedRow()->row, collectionRow(first.name));
    EXPECT_EQ(screen->presetsTableView->numberOfRows(0), int(first.presets.size()));
    EXPECT_TRUE(screen->reorderButton->isEnabled());

    // "All" gathers presets from the banks and has no bank ID of its own, so there is no single
    // stored order that a drag could rewrite.
    tapCollection("All");
    EXPECT_FALSE(screen->visibleBankID);
    EXPECT_FALSE(screen->reorderButton->isEnabled());
    EXPECT_NEAR(screen->reorderButton->alpha(), 0.333, 1e-3);
    const auto all = manager->allPresets();
    // The first and last rows stand for the whole list. The list must not be empty, or the last
    // index would be -1.
    for (int row : {0, int(all.size()) - 1}) {
        const auto &p = all[std::size_t(row)];
        const auto program = manager->programNumber(p);
        ASSERT_TRUE(program);
        EXPECT_NE(rowText(row).find(std::to_string(*program) + ": " + p.name), std::string::npos) << rowText(row);
    }

    manager->toggleFavorite(five().presets[3]);
    tapCollection(PresetsManager::favoritesName);
    EXPECT_TRUE(screen->reorderButton->isEnabled());
    EXPECT_NEAR(screen->reorderButton->alpha(), 1.0, 1e-6);
    // D is fourth in "Five" but the sole favourite here, so it shows row number 0 and not 3.
    EXPECT_EQ(rowText(0), "0: D") << "the favourites bank numbers by row";
    EXPECT_TRUE(window->writePNG("snapshots/panels/PresetsPanel.png", 2));
}

TEST_F(PresetsControllerTest, TappingARowLoadsItOnceAndTheSelectionFollowsOnTheMainQueue)
{
    show();
    tapCollection("Five");
    screen->presetsTableView->tapRow({0, 2});
    EXPECT_EQ(currentName(), "C");
    auto &volume = *conductor->volumeMasterControl.param;
    const auto bank = five();
    for (const auto &pair : bank.presets[2].parameterValues) {
        if (pair.identifier() == volume.identifier()) {
            EXPECT_FLOAT_EQ(volume.value(), pair.value()) << "the knobs' parameters take the preset's values";
        }
    }
    int loads = 0;
    auto token = LocalNotificationCenter::shared().center.addObserver(TessalyPianoNotification::presetLoaded, nullptr,
                                                                       [&](const Notification &) { ++loads; });
    // C is already current from the tap above, so this second tap must leave the counter at 0.
    screen->presetsTableView->tapRow({0, 2});
    EXPECT_EQ(loads, 0) << "tapping the current preset loads nothing";

    // A load on another thread: no view changes until the main queue runs.
    screen->presetsTableView->selectRow(IndexPath{0, 0}, false, UITableViewScrollPosition::none);
    screen->presetDescriptionField->text = "before";
    const auto target = five().presets[4];
    // Joining at once means the load has finished before the checks below, and the counter is read
    // without a race. Row 0 and "before" are markers: C at row 2 was current, so an early view
    // update would overwrite them.
    std::thread([&] { conductor->loadPreset(target, false); }).join();
    // The observer holds a reference to the local counter, so it is removed while that counter is
    // still in scope.
    LocalNotificationCenter::shared().center.removeObserver(token);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(selectedPresetRow(), 0);
    EXPECT_EQ(screen->presetDescriptionField->text, "before");
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(selectedPresetRow(), 4);
    EXPECT_EQ(screen->presetDescriptionField->text, target.infoText);

    // Another instrument's load moves nothing.
    auto other = std::make_shared<std::string>(conductor->uid);
    // The sender has the same text as the conductor's uid but is a separate object. A match by
    // text would move the selection to row 1.
    LocalNotificationCenter::shared().center.post(TessalyPianoNotification::presetLoaded, other,
                                                  PropertyList::Dictionary{{"preset", PropertyList::object(five().presets[1])}});
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(selectedPresetRow(), 4);
}

TEST_F(PresetsControllerTest, StepsWrapAndStartFromTheEndsWhenTheCurrentPresetIsElsewhere)
{
    struct Case {
        const char *start; // empty: the current preset lies outside the bank
        bool next;
        const char *expected;
    };
    const Case cases[] = {{"E", true, "A"}, {"A", false, "E"}, {"B", true, "C"}, {"C", false, "B"},
                          {"", true, "A"},  {"", false, "E"}};
    for (const auto &c : cases) {
        show();
        // An empty string starts with the terminator, which reads as false and picks the branch
        // for a preset outside the bank.
        if (*c.start) {
            tapCollection("Five");
            // The range is a member of the temporary bank that five() returns, so the loop keeps
            // that whole bank alive until it ends.
            for (auto &p : five().presets) {
                if (p.name == c.start) {
                    conductor->loadPreset(p, false);
                }
            }
        } else {
            conductor->loadPreset(manager->bankList().front().presets.front(), false);
            tapCollection("Five");
        }
        // From E at index 4, next wraps to A at 0. With no current preset in the bank, next enters
        // at A and previous at E.
        c.next ? screen->nextPreset() : screen->previousPreset();
        EXPECT_EQ(currentName(), c.expected) << c.start << (c.next ? " next" : " previous");
    }
}

TEST_F(PresetsControllerTest, MovingARowWritesTheOrderAndKeepsPositions)
{
    show();
    tapCollection("Five");
    screen->presetsTableView->moveRow({0, 0}, {0, 3});
    const auto stored = five();
    EXPECT_EQ(presettest::names(stored.presets), (std::vector<std::string>{"B", "C", "D", "A", "E"}));
    std::vector<std::int64_t> positions;
    for (auto &p : stored.presets) {
        positions.push_back(p.position);
    }
    // Order lives in the sequence of the array, while each preset keeps its own position value: A
    // moved to index 3 but still carries 0.
    EXPECT_EQ(positions, (std::vector<std::int64_t>{1, 2, 3, 0, 4}));

    tapCollection("All");
    // Dragging within an automatic collection must leave the stored bank as the first move left
    // it.
    screen->presetsTableView->moveRow({0, 0}, {0, 1});
    EXPECT_EQ(presettest::names(five().presets), (std::vector<std::string>{"B", "C", "D", "A", "E"}));
}

TEST_F(PresetsControllerTest, DescriptionDoneWritesTheBankAndCancelRestores)
{
    show();
    tapCollection("Five");
    screen->presetsTableView->tapRow({0, 1});
    DispatchQueue::runMainUntilIdle();
    auto field = screen->presetDescriptionField.get();
    field->becomeFirstResponder();
    EXPECT_FALSE(screen->doneEditingButton->isHidden());
    EXPECT_TRUE(screen->reorderButton->isHidden());
    field->replaceText("Warm and close");
    screen->doneEditingPressed();
    EXPECT_TRUE(screen->doneEditingButton->isHidden());
    EXPECT_FALSE(screen->importButton->isHidden());
    EXPECT_EQ(five().presets[1].infoText, "Warm and close");
    // Reloading replaces the manager's banks with those on disk, so the next check covers the file
    // and not just memory.
    manager->loadBanks();
    EXPECT_EQ(five().presets[1].infoText, "Warm and close") << "written to the bank file";

    field->replaceText("scratch");
    screen->cancelEditingPressed();
    EXPECT_EQ(field->text, conductor->currentPreset()->infoText);

    // With no conductor there is no current preset to restore from, so cancelling falls back to
    // the placeholder text.
    show(false);
    screen->presetDescriptionField->replaceText("scratch");
    screen->cancelEditingPressed();
    EXPECT_EQ(screen->presetDescriptionField->text, "Text here");
}

TEST_F(PresetsControllerTest, TargetBankPrefersTheVisibleBankThenTheCurrentPresetsThenUserBank)
{
    show();
    tapCollection("Five");
    EXPECT_EQ(screen->targetBank().name, "Five");

    conductor->loadPreset(five().presets[0], false);
    // "Alphabetical" is not a bank, so the target becomes the bank of the current preset, and the
    // visible collection name changes along with it.
    tapCollection("Alphabetical");
    EXPECT_EQ(screen->targetBank().name, "Five");
    EXPECT_EQ(screen->visibleCollectionName, "Five");

    // Without a conductor the second choice is gone too, and the favourites are not accepted as a
    // target.
    show(false);
    tapCollection(PresetsManager::favoritesName);
    EXPECT_EQ(screen->targetBank().name, "User Bank");
    EXPECT_EQ(screen->visibleCollectionName, "User Bank");
    EXPECT_GE(collectionRow("User Bank"), 0) << "created when missing";
}

} // namespace
