/*
 * Drives the editing calls of PresetsManager and checks each result both in memory and in the bank
 * files. Every test starts from the banks "Keys" (Piano, Organ) and "Pads" (Warm), saved before
 * the manager is made because its constructor loads them. Edits go through the manager, onDisk()
 * reads the file back, and the gathered lines show what was reported.
 */
#include "PresetStorageFixture.hpp"

#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"

#include <algorithm>

using namespace presettest;
namespace fs = std::filesystem;

class PresetsEditingTest : public StorageTest {
  protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        setAssetBundlePresent(false);
        ASSERT_TRUE(DiskManager::save(bank("Keys", {"Piano", "Organ"}, 0)));
        ASSERT_TRUE(DiskManager::save(bank("Pads", {"Warm"}, 1)));
        manager = std::make_unique<PresetsManager>();
        // Drops whatever was printed while loading, so a test sees only the lines of its own
        // edits.
        lines.clear();
    }
    // Looks through allPresets(), which leaves the favourites bank out, so the result is a copy of
    // the preset in its ordinary bank.
    TessalyPianoPreset find(const std::string &name) const
    {
        const auto all = manager->allPresets();
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const TessalyPianoPreset &p) { return p.name == name; });
        EXPECT_NE(found, all.end()) << name;
        return *found;
    }
    // Uses the strict reader, so a missing or malformed file throws and fails the test instead of
    // passing for an empty bank.
    PresetBank onDisk(const std::string &bankName) const
    {
        return PresetBank::fromJSON(PresetJSON::parse(readFile(bankFolder() / (bankName + ".zk.bank.json"))));
    }
    std::unique_ptr<PresetsManager> manager;
};

TEST_F(PresetsEditingTest, DeletingAFavoriteRemovesItEverywhere)
{
    const auto piano = find("Piano");
    EXPECT_TRUE(manager->toggleFavorite(piano));
    EXPECT_EQ(names(onDisk("Favorites").presets), std::vector<std::string>{"Piano"});
    // The favourite is a second copy with the same uid, so one call has to remove it from two
    // banks and save both.
    manager->deletePreset(piano);
    // In the order the banks were loaded: their files' names, sorted.
    EXPECT_EQ(lines, (std::vector<std::string>{"deboog: deleting preset Piano from bank Favorites",
                                               "deboog: deleting preset Piano from bank Keys"}));
    EXPECT_EQ(names(onDisk("Keys").presets), std::vector<std::string>{"Organ"});
    // The favourites file stays, with an empty list.
    EXPECT_TRUE(onDisk("Favorites").presets.empty());
    EXPECT_TRUE(manager->favoritesBank().presets.empty());
}

TEST_F(PresetsEditingTest, RenamingChangesTheBankCopyOnly)
{
    const auto piano = find("Piano");
    manager->toggleFavorite(piano);
    lines.clear();
    EXPECT_EQ(manager->renamePreset(piano, "Grand"), "Grand");
    EXPECT_EQ(lines, (std::vector<std::string>{"deboog: renaming preset Piano in bank Favorites to Grand",
                                               "deboog: renaming preset Piano in bank Keys to Grand"}));
    EXPECT_EQ(names(manager->allPresets()), (std::vector<std::string>{"Grand", "Organ", "Warm"}));
    // Only the name changes; the uid stays, so the preset can still be matched with its favourite.
    EXPECT_EQ(find("Grand").uid, piano.uid);
    // The favourite keeps the name it had when it was marked.
    EXPECT_EQ(names(manager->favoritesBank().presets), std::vector<std::string>{"Piano"});

    EXPECT_EQ(manager->renamePreset(find("Grand"), "Grand"), "Grand 1")
        << "the preset itself counts as taken";
    // A preset found in no bank gives no name at all.
    EXPECT_FALSE(manager->renamePreset(preset("Nowhere"), "X"));
}

TEST_F(PresetsEditingTest, OverwritingPutsTheReplacementInPlace)
{
    const auto organ = find("Organ");
    manager->toggleFavorite(organ);
    auto replacement = preset("Organ v2");
    EXPECT_TRUE(manager->overwritePreset(organ, replacement));
    // Organ was second in "Keys", and the replacement takes over that index with its own uid.
    EXPECT_EQ(onDisk("Keys").presetUids()[1], replacement.uid);
    // The favourites bank still holds the old preset, so overwriting reaches only the ordinary
    // bank.
    EXPECT_EQ(manager->favoritesBank().presetUids(), std::vector<std::string>{organ.uid});
    EXPECT_FALSE(manager->overwritePreset(preset("Nowhere"), replacement));
}

TEST_F(PresetsEditingTest, TogglingAFavoriteAddsAtTheEndThenRemoves)
{
    // The result is the state after the call: true once the preset is a favourite, false once it
    // no longer is.
    EXPECT_TRUE(manager->toggleFavorite(find("Warm")));
    EXPECT_TRUE(manager->toggleFavorite(find("Piano")));
    // Favourites follow the order of marking, not that of the banks, where Piano comes before
    // Warm.
    EXPECT_EQ(names(manager->favoritesBank().presets), (std::vector<std::string>{"Warm", "Piano"}));
    EXPECT_FALSE(manager->toggleFavorite(find("Warm")));
    EXPECT_EQ(names(onDisk("Favorites").presets), std::vector<std::string>{"Piano"});
    EXPECT_FALSE(onDisk("Favorites").midiBankChangeNumber) << "the favourites bank is not numbered";
}

TEST_F(PresetsEditingTest, NewBankNamesAreUniqueAmongCollections)
{
    // "All" is the name of a built-in collection and counts as taken. The init preset is named
    // after the final bank name, "All 1", and the number 2 follows the stored 0 and 1.
    const auto all = manager->createBank("All", true);
    EXPECT_EQ(all.name, "All 1");
    EXPECT_EQ(names(all.presets), std::vector<std::string>{"All 1 Init Preset"});
    EXPECT_EQ(all.midiBankChangeNumber, 2);

    // bank() returns the bank of that name if there is one and creates it otherwise.
    const auto found = manager->bank("Pads");
    EXPECT_EQ(found.name, "Pads");
    // The favourites bank is not among those bank() can find, and its name is reserved, so a new
    // empty bank "Favorites 1" appears.
    const auto made = manager->bank("Favorites");
    EXPECT_EQ(made.name, "Favorites 1");
    EXPECT_TRUE(made.presets.empty());
    EXPECT_EQ(manager->favoritesBank().name, "Favorites");
    // Keys, Pads, All 1 and Favorites 1; the favourites bank itself is not listed.
    EXPECT_EQ(manager->bankList().size(), 4u);
}

TEST_F(PresetsEditingTest, DeletingABankTakesItsFavoritesAndItsFile)
{
    manager->toggleFavorite(find("Piano"));
    manager->toggleFavorite(find("Warm"));
    const auto keys = manager->bankList()[0];
    manager->deleteBank(keys);
    EXPECT_FALSE(fs::exists(bankFolder() / "Keys.zk.bank.json"));
    // Piano was in the deleted bank and leaves the favourites with it, while Warm belongs to
    // "Pads" and stays.
    EXPECT_EQ(names(manager->favoritesBank().presets), std::vector<std::string>{"Warm"});
    EXPECT_EQ(names(manager->allPresets()), std::vector<std::string>{"Warm"});
    // "Pads" moves from 1 to 0 to close the gap, and the new number is saved.
    EXPECT_EQ(onDisk("Pads").midiBankChangeNumber, 0);
}

TEST_F(PresetsEditingTest, ImportingTwiceGivesDistinctCopies)
{
    DiskManager disk;
    // The share files serve as import sources, so this covers the way from export to import.
    const auto bankFile = disk.saveTemporaryBank(manager->bankList()[0]);
    const auto presetFile = disk.saveTemporaryPreset(find("Warm"));
    ASSERT_TRUE(bankFile && presetFile);

    const auto first = manager->importBank(*bankFile);
    const auto second = manager->importBank(*bankFile);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, "Keys 1");
    EXPECT_EQ(second->name, "Keys 2");
    // Each import gets its own bank UUID and preset uids. Deleting or marking a preset in one copy
    // could otherwise hit the other, since those calls match across banks.
    EXPECT_NE(first->uuid, second->uuid);
    EXPECT_EQ(names(first->presets), (std::vector<std::string>{"Piano", "Organ"}));
    EXPECT_NE(first->presets[0].uid, second->presets[0].uid);
    EXPECT_NE(first->presets[0].uid, find("Organ").uid);
    // The imported banks are numbered behind the two existing ones, 2 and then 3.
    EXPECT_EQ(first->midiBankChangeNumber, 2);
    EXPECT_EQ(onDisk("Keys 2").midiBankChangeNumber, 3);

    const auto pads = manager->bank("Pads");
    const auto a = manager->importPreset(*presetFile, pads);
    // The bank is fetched anew because the earlier copy was taken before the first import and does
    // not contain "Warm 1".
    const auto b = manager->importPreset(*presetFile, manager->bank("Pads"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, "Warm 1");
    EXPECT_EQ(b->name, "Warm 2");
    EXPECT_NE(a->uid, b->uid);
    EXPECT_EQ(names(onDisk("Pads").presets), (std::vector<std::string>{"Warm", "Warm 1", "Warm 2"}));
    EXPECT_TRUE(lines.empty());
}

TEST_F(PresetsEditingTest, FailedImportsChangeNothing)
{
    const auto missing = places().shareDirectory / "missing.zk.bank.json";
    const auto broken = places().shareDirectory / "broken.zk.preset.json";
    // The list is never closed, so the file exists but does not parse; the other path has no file
    // at all.
    writeFile(broken, "[1, 2");
    const auto before = manager->bankList();
    EXPECT_FALSE(manager->importBank(missing));
    EXPECT_FALSE(manager->importPreset(broken, before[0]));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"deboog: importBank URL Data failed: file://" + missing.string(),
                                        "deboog: importPreset URL Data failed: file://" + broken.string()}));
    EXPECT_EQ(names(manager->bankList()), names(before));
}
