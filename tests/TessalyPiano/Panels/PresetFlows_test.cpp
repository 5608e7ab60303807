// The presets screen's edits: the save pop-over's three outcomes, new presets and banks,
// import, deleting rows, sharing, and the cells' and bank editor's actions.

#include "PresetsScreenFixture.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/Panels/PresetSavePopOver.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Adds the gestures that the tests below repeat to the presets screen fixture. The helpers act
// through the screen's own buttons, segues and tables, so the tests follow the same path as a
// user's touch.
class PresetFlowsTest : public presetsscreentest::PresetsControllerTest {
  protected:
    // shared_from_this requires a button that is already owned by a shared_ptr, as the screen's
    // and pop-overs' buttons are.
    void tap(SynthUIButton &button) { button.touchesBegan({UITouch::make(button.shared_from_this(), {5, 5})}, nullptr); }
    template <class T> std::shared_ptr<T> presented() const
    {
        // Null when nothing is presented and also when something of another type is, so callers
        // assert the result before using it.
        return std::dynamic_pointer_cast<T>(screen->presentedViewController());
    }
    /// Opens the save pop-over by its segue, types the name and saves.
    void save(const char *segue, const std::optional<std::string> &name)
    {
        // With no name the prefilled field is left as it is, which makes the save an overwrite; a
        // different name makes a new preset. A failed ASSERT ends only this helper, not the test
        // that called it.
        screen->performSegue(segue, nullptr);
        auto pop = presented<PresetSavePopOver>();
        ASSERT_TRUE(pop);
        if (name) {
            pop->nameTextField->text = name;
        }
        tap(*pop->saveButton);
        DispatchQueue::runMainUntilIdle();
        EXPECT_FALSE(screen->presentedViewController()) << "save closes the pop-over";
    }
    std::shared_ptr<PresetCell> presetRow(int row) const
    {
        // Asks the table again on each call, so a test that calls it after an action sees the cell
        // the table holds now.
        return std::dynamic_pointer_cast<PresetCell>(screen->presetsTableView->cellForRow({0, row}));
    }
    void select(const std::string &collection, int row)
    {
        // The collection comes first because the row is counted within the visible one.
        tapCollection(collection);
        screen->presetsTableView->tapRow({0, row});
        DispatchQueue::runMainUntilIdle();
    }
    bool hasLine(const std::string &line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::optional<float> storedValue(const TessalyPianoPreset &p, const TessalyPianoParameter &control) const
    {
        // Matches by parameter identifier. An empty result means the preset holds no value for
        // this control, which is different from a stored 0.
        for (const auto &pair : p.parameterValues) {
            if (pair.identifier() == control.param->identifier()) {
                return pair.value();
            }
        }
        return std::nullopt;
    }
};

TEST_F(PresetFlowsTest, RenameNumbersAnUnchangedNameAndKeepsTheUid)
{
    // Written to disk before show(), so the bank is there when the screen opens.
    ASSERT_TRUE(DiskManager::save(presettest::bank("Keys", {"Piano", "Soft"}, 41)));
    show();
    select("Keys", 0);
    // A copy, so the rename cannot change the uid it is compared with later.
    const auto before = *conductor->currentPreset();
    presetRow(0)->renameButton->sendActions({UIControlEvents::touchUpInside});
    auto pop = presented<PresetSavePopOver>();
    ASSERT_TRUE(pop) << "the rename button opens the pop-over";
    EXPECT_TRUE(pop->isEditingPreset);
    EXPECT_EQ(pop->nameTextField->text, "Piano");
    EXPECT_EQ(pop->popupView->layer()->borderWidth, 4);
    ASSERT_TRUE(pop->popoverPresentationController() && pop->popoverPresentationController()->backgroundColor);
    EXPECT_EQ(*pop->popoverPresentationController()->backgroundColor, UIColor(34.0 / 255, 0));
    EXPECT_TRUE(window->writePNG("snapshots/panels/PresetSavePopOver.png", 2));
    // The preset's own name counts as taken: saving the untouched "Piano" gives "Piano 1", and the
    // uid is what shows that it is still the same preset.
    tap(*pop->saveButton);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(bankNamed("Keys").presets[0].name, "Piano 1");
    EXPECT_EQ(bankNamed("Keys").presets[0].uid, before.uid);
    EXPECT_EQ(currentName(), "Piano 1");
    EXPECT_NE(rowText(0).find("Piano 1"), std::string::npos);

    // Without a current preset the rename pop-over opens empty and only closes.
    show(false);
    // show(false) has left the screen without a conductor, so there is no preset to edit and the
    // pop-over cannot be in editing mode.
    screen->performSegue("SegueToEdit", nullptr);
    pop = presented<PresetSavePopOver>();
    ASSERT_TRUE(pop);
    EXPECT_FALSE(pop->isEditingPreset);
    EXPECT_EQ(pop->nameTextField->text, "");
    tap(*pop->saveButton);
    EXPECT_FALSE(screen->presentedViewController());
    // Called directly to reach the guard for a missing conductor and preset; the log line is the
    // visible sign that it returned early.
    screen->didFinishEditing("Anything", false);
    EXPECT_TRUE(hasLine("deboog: didFinishEditing fail - conductor isNil: true currentPreset isNil: true"));
}

TEST_F(PresetFlowsTest, OverwriteKeepsTheStoredPresetsIdentityAndTakesTheSound)
{
    const auto target = manager->presetForProgramChange(2);
    ASSERT_TRUE(target);
    conductor->loadPreset(*target, false);
    // Marked before the screen opens, so the favourites hold a reference that the overwrite must
    // not break.
    manager->toggleFavorite(*target);
    show();
    auto &volume = conductor->volumeMasterControl;
    // Picks a value at least 0.3 away from the stored one: 0.7 leads to 0.2, while 0.4 or a
    // missing value leads to 0.8. A save that kept the old sound therefore cannot pass.
    const float newVolume = storedValue(*target, volume).value_or(0.5f) > 0.5f ? 0.2f : 0.8f;
    volume.param->setValue(newVolume);
    int posts = 0;
    // Listens only to this conductor's announcer. The callback captures the local counter by
    // reference, so the observer is removed before the test ends. Exactly one post means the
    // overwrite announces the preset once, not once for the save and again for a reload.
    auto token = LocalNotificationCenter::shared().center.addObserver(TessalyPianoNotification::presetLoaded,
                                                                       conductor->announcer().get(), [&](const Notification &) { ++posts; });
    save("SegueToSave", std::nullopt); // the field holds the current name: an overwrite
    LocalNotificationCenter::shared().center.removeObserver(token);
    EXPECT_EQ(posts, 1);

    std::optional<TessalyPianoPreset> stored;
    for (const auto &p : manager->allPresets()) {
        // Both name and uid must match, so neither a numbered copy nor a replacement with a new
        // uid is accepted.
        if (p.name == target->name && p.uid == target->uid) {
            stored = p;
        }
    }
    ASSERT_TRUE(stored) << "same uid and name";
    EXPECT_EQ(stored->infoText, target->infoText);
    EXPECT_EQ(stored->position, target->position);
    EXPECT_EQ(stored->originalUid, target->originalUid);
    EXPECT_EQ(stored->isUser, target->isUser);
    ASSERT_TRUE(storedValue(*stored, volume));
    EXPECT_FLOAT_EQ(*storedValue(*stored, volume), newVolume);
    EXPECT_EQ(conductor->currentPreset()->uid, target->uid);

    tapCollection(PresetsManager::favoritesName);
    ASSERT_TRUE(presetRow(0) && presetRow(0)->preset) << "the favourite row still resolves";
    // The favourites are kept as uids, so this row finds its preset only if the overwrite left the
    // uid alone.
    EXPECT_EQ(presetRow(0)->preset->uid, target->uid);

    // Moves to another preset first; otherwise the target would still be current and the check
    // would pass without the program change doing anything.
    conductor->loadPreset(five().presets[0], false);
    conductor->receivedMIDIProgramChange(2, 0, 0, 0);
    EXPECT_EQ(conductor->currentPreset()->uid, target->uid) << "a program change at its position still selects it";
}

TEST_F(PresetFlowsTest, SaveAsNewGoesToTheCurrentPresetsBankAndNewPresetMakesAUserBank)
{
    show();
    select("Five", 2);
    // The current preset stays in "Five" while "All" is visible, so the save has to take its bank
    // from the preset and not from the visible collection.
    tapCollection("All");
    screen->presetDescriptionField->text = "Bright";
    save("SegueToSave", std::string("Fresh"));
    const auto bank = five();
    // "Five" starts with the five presets A to E, so the new one is the sixth, at index 5.
    ASSERT_EQ(bank.presets.size(), 6u);
    EXPECT_EQ(bank.presets[5].name, "Fresh");
    EXPECT_EQ(bank.presets[5].infoText, "Bright");
    EXPECT_EQ(screen->visibleCollectionName, "Five");
    EXPECT_EQ(currentName(), "Fresh");
    EXPECT_EQ(selectedPresetRow(), 5);

    // New preset with the favourites visible: a "User Bank" numbered after the others.
    tapCollection(PresetsManager::favoritesName);
    // Counted before the new bank exists: with n banks in the list, the new one is expected to get
    // number n.
    const auto count = manager->bankList().size();
    // bankNamed gives a bank with an empty name when there is none of that name, so this makes
    // sure that "User Bank" is not there yet.
    ASSERT_EQ(bankNamed("User Bank").name, "");
    // Asked for before the button is tapped; afterwards the name would be taken and the manager
    // would have to give another.
    const auto expectedName = manager->uniquePresetName("Init Preset");
    EXPECT_EQ(expectedName.rfind("Init Preset", 0), 0u);
    tap(*screen->newPresetButton);
    DispatchQueue::runMainUntilIdle();
    const auto user = bankNamed("User Bank");
    ASSERT_EQ(user.presets.size(), 1u);
    EXPECT_EQ(user.presets[0].name, expectedName);
    EXPECT_TRUE(user.presets[0].isUser);
    EXPECT_EQ(user.midiBankChangeNumber, std::uint8_t(count));
    EXPECT_EQ(screen->visibleCollectionName, "User Bank");
    EXPECT_EQ(conductor->currentPreset()->uid, user.presets[0].uid);
    // The new preset is loaded at once and starts from the built-in volume.
    EXPECT_FLOAT_EQ(conductor->volumeMasterControl.param->value(), Conductor::builtInDefault(BaseParameter::volume));

    // New bank: a numbered "User Bank" with its own init preset, shown, not loaded.
    tap(*screen->newBankButton);
    // "User Bank" is taken by now, so the second gets a number, and its init preset is named after
    // the bank. The current preset must remain the one from the first bank.
    const auto second = bankNamed("User Bank 1");
    ASSERT_EQ(second.presets.size(), 1u);
    EXPECT_EQ(second.presets[0].name, "User Bank 1 Init Preset");
    EXPECT_EQ(screen->visibleCollectionName, "User Bank 1");
    EXPECT_EQ(conductor->currentPreset()->uid, user.presets[0].uid);
}

TEST_F(PresetFlowsTest, ImportFillsImportBankAndBanksComeInUnderUniqueNames)
{
    auto shared = presettest::preset("Imported");
    const auto presetFile = DiskManager().saveTemporaryPreset(shared);
    const auto bankFile = DiskManager().saveTemporaryBank(presettest::bank("Shared", {"X", "Y"}));
    ASSERT_TRUE(presetFile && bankFile);
    // The two refused files each fail in one respect: this one has the right ending but unreadable
    // content, the copy below has good content but ends in .txt.
    const auto garbage = presetFile->parent_path() / "Broken.zk.preset.json";
    presettest::writeFile(garbage, "{not json");
    const auto other = presetFile->parent_path() / "Imported.txt";
    std::filesystem::copy_file(*presetFile, other);
    show();
    tapCollection("Alphabetical");
    // Taken before any import, so a refused file that still changed the set of bank files would
    // show up.
    const auto untouched = bankFiles();
    // Goes through the import button and the system picker for each file. The picker is opened for
    // text in general, so a file with the wrong ending is refused only after it has been picked.
    auto pick = [&](const std::filesystem::path &url) {
        tap(*screen->importButton);
        auto picker = presented<UIDocumentPickerViewController>();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->documentTypes(), std::vector<std::string>{kUTTypeText});
        EXPECT_EQ(picker->mode(), UIDocumentPickerMode::importMode);
        picker->pick(url);
        DispatchQueue::runMainUntilIdle();
    };
    for (const auto &url : {garbage, other}) {
        pick(url);
        EXPECT_EQ(bankFiles(), untouched) << url;
        EXPECT_EQ(screen->visibleCollectionName, "Alphabetical");
    }

    // A single preset has no bank of its own, so it lands in "Import Bank", which is then shown,
    // and the preset is loaded.
    pick(*presetFile);
    const auto imports = bankNamed("Import Bank");
    ASSERT_EQ(presettest::names(imports.presets), std::vector<std::string>{"Imported"});
    EXPECT_EQ(screen->visibleCollectionName, "Import Bank");
    EXPECT_EQ(currentName(), "Imported");

    pick(*bankFile);
    // The same file a second time: "Shared" is taken, so the bank comes in as "Shared 1" and the
    // first copy keeps its presets.
    pick(*bankFile);
    EXPECT_EQ(bankNamed("Shared").presets.size(), 2u);
    EXPECT_EQ(bankNamed("Shared 1").presets.size(), 2u);
    EXPECT_EQ(screen->visibleCollectionName, "Shared 1");
}

TEST_F(PresetFlowsTest, DeletingRowsAndSharingTheirFiles)
{
    show();
    select("Five", 1);
    const auto description = screen->presetDescriptionField->text;
    EXPECT_FALSE(screen->canEditRow(*screen->banksTableView.get(), {0, collectionRow("All")}));
    EXPECT_FALSE(screen->canEditRow(*screen->banksTableView.get(), {0, collectionRow(PresetsManager::favoritesName)}));
    // Row 1 is "B", the preset now loaded. Deleting it removes it from the bank, but the sound and
    // its description stay on screen.
    screen->presetsTableView->commitDelete({0, 1});
    EXPECT_EQ(presettest::names(five().presets), (std::vector<std::string>{"A", "C", "D", "E"}));
    EXPECT_EQ(currentName(), "B") << "the sound stays";
    EXPECT_EQ(screen->presetDescriptionField->text, description);

    // Sharing the current preset: the sheet's file goes even when nothing was chosen.
    select("Five", 0);
    presetRow(0)->shareButton->sendActions({UIControlEvents::touchUpInside});
    auto sheet = presented<UIActivityViewController>();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    // The path is kept so that the file can be checked again after the sheet has finished: it must
    // exist while the sheet is open and be gone afterwards.
    const auto file = sheet->activityItems()[0];
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(sheet->excludedActivityTypes, std::vector<UIActivityType>{UIActivityTypes::copyToPasteboard});
    EXPECT_EQ(sheet->popoverPresentationController()->sourceRect.size.width, 0);
    // With no arrow direction permitted, the pop-over is shown without an arrow.
    EXPECT_EQ(sheet->popoverPresentationController()->permittedArrowDirections.rawValue, 0u);
    // No activity and false are what the sheet reports when the user closes it without choosing.
    sheet->finish(std::nullopt, false);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(screen->presentedViewController());

    // The visible bank shares; "Alphabetical" shares nothing.
    screen->shareBank();
    sheet = presented<UIActivityViewController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityItems()[0].filename(), "Five.zk.bank.json");
    sheet->finish(UIActivityTypes::airDrop, true);
    tapCollection("Alphabetical");
    screen->shareBank();
    EXPECT_FALSE(screen->presentedViewController());

    // Deleting the visible bank empties the presets table.
    tapCollection("Five");
    // The row is looked up before the deletion; afterwards collectionRow answers -1 for the
    // missing name.
    screen->banksTableView->commitDelete({0, collectionRow("Five")});
    EXPECT_EQ(collectionRow("Five"), -1);
    EXPECT_EQ(screen->presetsTableView->numberOfRows(0), 0);
    // The bank must also leave the disk, not just the table.
    const auto files = bankFiles();
    EXPECT_EQ(std::count(files.begin(), files.end(), "Five.zk.bank.json"), 0);
}

TEST_F(PresetFlowsTest, CellActionsRenameBanksToggleFavouritesAndDuplicate)
{
    ASSERT_TRUE(DiskManager::save(presettest::bank("Keys", {"Piano", "Soft"}, 41)));
    show();
    const auto keys = bankNamed("Keys");
    // Works on whichever bank is visible, so a collection must be selected first. With no name the
    // editor's prefilled text is saved unchanged.
    auto renameVisibleBank = [&](const std::optional<std::string> &name) {
        auto cell = std::dynamic_pointer_cast<PresetCollectionCell>(
            screen->banksTableView->cellForRow({0, collectionRow(*screen->visibleCollectionName)}));
        ASSERT_TRUE(cell);
        cell->editButton->sendActions({UIControlEvents::touchUpInside});
        auto editor = presented<BankEditorPopOver>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->preferredContentSize.width, 300);
        EXPECT_EQ(editor->preferredContentSize.height, 320);
        if (name) {
            editor->nameTextField->text = name;
        }
        editor->saveButton->touchesBegan({UITouch::make(editor->saveButton.get(), {5, 5})}, nullptr);
        DispatchQueue::runMainUntilIdle();
    };
    tapCollection("Keys");
    renameVisibleBank(std::string("Pads"));
    const auto pads = bankNamed("Pads");
    // uuid, bank number and presets must survive, which shows that the bank was renamed and not
    // replaced by a new one.
    EXPECT_EQ(pads.uuid, keys.uuid);
    EXPECT_EQ(pads.midiBankChangeNumber, keys.midiBankChangeNumber);
    EXPECT_EQ(presettest::names(pads.presets), presettest::names(keys.presets));
    // The file name follows the bank's name, so a rename has to leave one file under the new name
    // and none under the old.
    const auto files = bankFiles();
    EXPECT_EQ(std::count(files.begin(), files.end(), "Pads.zk.bank.json"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "Keys.zk.bank.json"), 0);
    EXPECT_TRUE(hasLine("deboog: did rename bank Keys to Pads"));

    tapCollection("Pads");
    renameVisibleBank(std::nullopt); // the unchanged name
    // As with presets, the bank's own name counts as taken: "Pads" saved unchanged becomes "Pads
    // 1" with the same uuid, and no "Pads" remains.
    EXPECT_EQ(bankNamed("Pads 1").uuid, keys.uuid);
    EXPECT_EQ(bankNamed("Pads").name, "");

    // Favourite twice leaves the state as it was.
    select("Five", 3);
    // Reads the manager on each call, so the same lambda shows the state after each press.
    auto favourites = [&] { return manager->favoritesBank().presetUids(); };
    const auto uid = conductor->currentPreset()->uid;
    presetRow(3)->favoriteButton->sendActions({UIControlEvents::touchUpInside});
    EXPECT_EQ(favourites(), std::vector<std::string>{uid});
    EXPECT_EQ(presetRow(3)->favoriteButton->image({UIControlState::normal}), UIImage::named("sx_favfilled"));
    presetRow(3)->favoriteButton->sendActions({UIControlEvents::touchUpInside});
    EXPECT_TRUE(favourites().empty());

    // Duplicate while "All" is visible: the copy goes after the current preset in its bank.
    tapCollection("All");
    // The current preset is D at index 3. Its copy goes to index 4, moves E to 5 and is loaded
    // under a uid of its own, and the view returns from "All" to the bank that holds it.
    screen->duplicatePreset();
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(screen->visibleCollectionName, "Five");
    const auto bank = five();
    ASSERT_EQ(bank.presets.size(), 6u);
    EXPECT_EQ(conductor->currentPreset()->uid, bank.presets[4].uid);
    EXPECT_NE(bank.presets[4].uid, uid);
    EXPECT_EQ(selectedPresetRow(), 4);
}

} // namespace
