/*
 * Checks how PresetsManager fills itself at the start, numbers its banks and answers queries for
 * collections, program changes and free names. Each test first puts bank files into the asset
 * bundle or the container and then makes a manager, whose constructor loads them. Renumbering is
 * written to the files at once, while banks in memory can keep the numbers they were read with
 * until loadBanks() runs, so several tests compare the two sides or reload in between.
 */
#include "PresetStorageFixture.hpp"

#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"

#include <atomic>
#include <thread>

using namespace presettest;
namespace fs = std::filesystem;

namespace {

// Gives a bank the form of a factory file: no uuid, canDelete false, and a number only if one is
// passed, since the bank is built without one.
std::string factoryText(const std::string &name, const std::vector<std::string> &presetNames,
                        std::optional<int> number)
{
    auto json = bank(name, presetNames).toJSON();
    json.erase("uuid");
    json["canDelete"] = false;
    if (number) {
        json["midiBankChangeNumber"] = *number;
    }
    return json.dump(2);
}

// Three factory banks, listed in an order that is not their number order.
void writeThreeFactoryBanks()
{
    // The numbers are 2, none and 1 in file order. A missing number counts as 0, so the playing
    // order is Electric, Pads, Grand.
    writeFactoryBank("a.zk.bank.json", factoryText("Grand", {"Concert", "Studio"}, 2));
    writeFactoryBank("b.zk.bank.json", factoryText("Electric", {"Tine"}, std::nullopt));
    writeFactoryBank("c.zk.bank.json", factoryText("Pads", {"Warm", "Glass"}, 1));
    // The text file and the bank that breaks off must be passed over without stopping the other
    // three.
    writeFactoryBank("readme.txt", "not a bank");
    writeFactoryBank("d.zk.bank.json", "{\"name\": \"Cut");
}

// Reads the raw JSON, so an absent number stays distinct from 0.
std::optional<int> fileNumber(const fs::path &path)
{
    const auto json = PresetJSON::parse(readFile(path));
    if (!json.contains("midiBankChangeNumber")) {
        return std::nullopt;
    }
    return json["midiBankChangeNumber"].get<int>();
}

std::vector<std::string> collectionNames(const PresetsManager &manager)
{
    std::vector<std::string> result;
    for (const auto &c : manager.presetCollections()) {
        result.push_back(c->collectionName());
    }
    return result;
}

} // namespace

class PresetsManagerTest : public StorageTest {
  protected:
    /// Writes banks straight into the container, as an earlier run would have left them.
    void storeBanks(const std::vector<PresetBank> &banks)
    {
        for (const auto &b : banks) {
            // A failed assertion leaves only this helper; the test is marked as failed but carries
            // on.
            ASSERT_TRUE(DiskManager::save(b));
        }
    }
    std::optional<int> numberOnDisk(const std::string &bankName)
    {
        // Builds the path with the same function that saving uses, so characters replaced in a
        // name still lead to its file.
        return fileNumber(bankFolder() / DiskManager::fileName(bankName, "zk.bank.json"));
    }
};

TEST_F(PresetsManagerTest, FirstRunInstallsAndNumbersTheFactoryBanks)
{
    writeThreeFactoryBanks();
    PresetsManager manager;
    EXPECT_EQ(bankFiles(),
              (std::vector<std::string>{"Electric.zk.bank.json", "Grand.zk.bank.json", "Pads.zk.bank.json"}));
    EXPECT_EQ(numberOnDisk("Electric"), 0);
    EXPECT_EQ(numberOnDisk("Pads"), 1);
    EXPECT_EQ(numberOnDisk("Grand"), 2);
    // Memory keeps the factory numbers until the next load.
    EXPECT_EQ(names(manager.banksLoaded()), (std::vector<std::string>{"Grand", "Electric", "Pads"}));
    EXPECT_EQ(manager.banksLoaded()[0].midiBankChangeNumber, 2);
    EXPECT_FALSE(manager.banksLoaded()[1].midiBankChangeNumber);
    // Presets run through the banks in number order, though banksLoaded() keeps the order of the
    // files: Tine from Electric, then those of Pads, then those of Grand.
    EXPECT_EQ(names(manager.allPresets()),
              (std::vector<std::string>{"Tine", "Warm", "Glass", "Concert", "Studio"}));
    // The three built-in collections come first, followed by the banks in number order.
    EXPECT_EQ(collectionNames(manager),
              (std::vector<std::string>{"All", "Alphabetical", "Favorites", "Electric", "Pads", "Grand"}));
    for (const auto &b : manager.banksLoaded()) {
        // The factory files say false, but an installed bank can always be deleted.
        EXPECT_TRUE(b.canDelete);
    }
}

TEST_F(PresetsManagerTest, FactoryBanksAreNotInstalledAgain)
{
    writeThreeFactoryBanks();
    {
        PresetsManager first;
        // The first preset is Tine, the only one in "Electric", so that bank is now empty. The
        // block then ends the first manager, as if the program had quit.
        first.deletePreset(first.allPresets().at(0));
    }
    // This file is new in the bundle, but the container already has readable banks, so nothing
    // more is installed.
    writeFactoryBank("e.zk.bank.json", factoryText("Extra", {"New"}, 0));
    PresetsManager next;
    EXPECT_EQ(names(next.allPresets()), (std::vector<std::string>{"Warm", "Glass", "Concert", "Studio"}));
    // The emptied "Electric" still has its file, so it counts as a bank and Tine does not come
    // back.
    EXPECT_EQ(bankFiles().size(), 3u);
    for (const auto &b : next.banksLoaded()) {
        // This load read the renumbered files, so "Electric" now has a number in memory too.
        EXPECT_TRUE(b.midiBankChangeNumber);
    }
}

TEST_F(PresetsManagerTest, ContainerWithNothingReadableGetsTheFactoryBanks)
{
    writeThreeFactoryBanks();
    // Neither file can be read, so loading finds nothing and the factory banks are installed.
    // "Grand" shares its name with one of them and is overwritten; "Other" does not and stays.
    writeFile(bankFolder() / "Grand.zk.bank.json", "{ truncated");
    writeFile(bankFolder() / "Other.zk.bank.json", "{ also broken");
    PresetsManager manager;
    EXPECT_EQ(manager.banksLoaded().size(), 3u);
    EXPECT_EQ(readFile(bankFolder() / "Other.zk.bank.json"), "{ also broken") << "left untouched";
    EXPECT_EQ(numberOnDisk("Grand"), 2) << "replaced by the factory bank";
}

TEST_F(PresetsManagerTest, WithoutTheAssetBundleThereAreNoBanks)
{
    writeThreeFactoryBanks();
    // The factory files are in the folder, but the bundle can no longer be found by its
    // identifier.
    setAssetBundlePresent(false);
    PresetsManager manager;
    EXPECT_TRUE(manager.banksLoaded().empty());
    EXPECT_TRUE(manager.allPresets().empty());
    EXPECT_EQ(collectionNames(manager), (std::vector<std::string>{"All", "Alphabetical", "Favorites"}));
    // With no presets the count is 0, by which no remainder can be taken, so the answer has to be
    // empty.
    EXPECT_FALSE(manager.presetForProgramChange(0));
    EXPECT_TRUE(bankFiles().empty());
}

TEST_F(PresetsManagerTest, LoadingRenumbersBanksInAStableOrder)
{
    setAssetBundlePresent(false);
    // Listed as A, B, C, D with 7, none, 0 and 7. B and C both count as 0 and go first, A and D
    // tie at 7, and the result B, C, A, D is numbered 0 to 3.
    storeBanks({bank("A", {"a"}, 7), bank("B", {"b"}), bank("C", {"c"}, 0), bank("D", {"d"}, 7)});
    PresetsManager manager;
    // No number counts as 0 and ties keep their listing order.
    EXPECT_EQ(names(manager.bankList()), (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(numberOnDisk("B"), 0);
    EXPECT_EQ(numberOnDisk("C"), 1);
    EXPECT_EQ(numberOnDisk("A"), 2);
    EXPECT_EQ(numberOnDisk("D"), 3);
    // The new numbers so far stand only in the files; the second load brings them into memory.
    manager.loadBanks();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(manager.bankList()[i].midiBankChangeNumber, i);
    }
}

TEST_F(PresetsManagerTest, ATemporaryLeftByAnInterruptedSaveIsNeitherLoadedNorKept)
{
    setAssetBundlePresent(false);
    storeBanks({bank("A", {"a"}, 0), bank("B", {"b"}, 1)});
    // A save of "A" killed before its rename: a whole, readable copy under the temporary name.
    writeFile(bankFolder() / ".A.zk.bank.json.q7Rt2Z", readFile(bankFolder() / "A.zk.bank.json"));
    PresetsManager manager;
    EXPECT_EQ(names(manager.bankList()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names(manager.allPresets()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(bankFiles(), (std::vector<std::string>{"A.zk.bank.json", "B.zk.bank.json"}))
        << "the start's first write into the folder removed it";
}

TEST_F(PresetsManagerTest, AddDeleteAndRenameLeaveConsecutiveNumbers)
{
    setAssetBundlePresent(false);
    storeBanks({bank("A", {"a"}, 0), bank("B", {"b"}, 1), bank("C", {"c"}, 2)});
    PresetsManager manager;

    const auto added = manager.createBank("New", true);
    EXPECT_EQ(added.midiBankChangeNumber, 3);
    EXPECT_EQ(names(manager.bankList()), (std::vector<std::string>{"A", "B", "C", "New"}));
    EXPECT_EQ(names(manager.bankList()[3].presets), std::vector<std::string>{"New Init Preset"});

    // Removes the bank numbered 1, so C moves from 2 to 1 and New from 3 to 2.
    manager.deleteBank(manager.bankList()[1]);
    EXPECT_FALSE(fs::exists(bankFolder() / "B.zk.bank.json"));
    EXPECT_EQ(numberOnDisk("C"), 1);
    EXPECT_EQ(numberOnDisk("New"), 2);
    manager.loadBanks();
    EXPECT_EQ(manager.bankList()[2].midiBankChangeNumber, 2);

    EXPECT_EQ(manager.renamePreset(manager.bankList()[0].presets[0], "renamed"), "renamed");
    EXPECT_EQ(names(manager.allPresets()), (std::vector<std::string>{"renamed", "c", "New Init Preset"}));
    // Renaming saves bank A again and must not disturb its number or those behind it.
    EXPECT_EQ(numberOnDisk("A"), 0);
    EXPECT_EQ(numberOnDisk("New"), 2);
}

TEST_F(PresetsManagerTest, ProgramChangeSelectsByPositionModuloTheCount)
{
    setAssetBundlePresent(false);
    // Stores a bank of three presets with the given positions. The name is the same each time, so
    // a later call replaces the file, but a running manager sees that only after loadBanks().
    auto positions = [&](std::vector<std::int64_t> list) {
        auto b = bank("Bank", {"p0", "p1", "p2"});
        for (std::size_t i = 0; i < list.size(); ++i) {
            b.presets[i].position = list[i];
        }
        storeBanks({b});
    };
    positions({0, 1, 2});
    PresetsManager manager;
    const struct {
        std::int64_t program;
        std::optional<std::string> expected;
    } cases[] = {{5, "p2"}, {0, "p0"}, {3, "p0"}, {127, "p1"}, {-1, "p2"}};
    // The preset is the one whose position equals the program modulo 3: 5 gives 2, 127 gives 1
    // because 126 is 42 times 3, and -1 gives 2, where the % operator of C++ would leave -1.
    for (const auto &c : cases) {
        const auto chosen = manager.presetForProgramChange(c.program);
        EXPECT_EQ(chosen ? std::optional(chosen->name) : std::nullopt, c.expected) << c.program;
    }
    // Two presets now share position 0 and none has 2. Program 2 therefore finds nothing, while 4
    // leaves 1, the position of p2, which shows that the position counts and not the index in the
    // list.
    positions({0, 0, 1});
    manager.loadBanks();
    EXPECT_FALSE(manager.presetForProgramChange(2)) << "remainder 2 matches no position";
    EXPECT_EQ(manager.presetForProgramChange(4)->name, "p2");
}

TEST_F(PresetsManagerTest, TheFavoritesBankStandsApart)
{
    setAssetBundlePresent(false);
    auto favorites = bank("Favorites", {"Loved"}, 0);
    storeBanks({bank("Keys", {"Piano"}, 1), favorites});
    // A second bank of that name, in a file of its own further down the listing.
    writeFile(bankFolder() / "Nested" / "Favorites.zk.bank.json",
              PresetCoding::compactText(bank("Favorites", {"Second"}, 2).toJSON()));
    PresetsManager manager;
    // "Favorites.zk.bank.json" sorts before "Nested/Favorites.zk.bank.json", so the bank in the
    // top folder is found first.
    EXPECT_EQ(manager.favoritesBank().uuid, favorites.uuid) << "the first bank of that name";
    // Neither bank called "Favorites" adds its presets, so "Second" is missing as well.
    EXPECT_EQ(names(manager.allPresets()), std::vector<std::string>{"Piano"});
    EXPECT_EQ(collectionNames(manager),
              (std::vector<std::string>{"All", "Alphabetical", "Favorites", "Keys"}));
    // The favourites bank had 0 but takes no part in the numbering, so "Keys" moves from 1 to 0 on
    // disk.
    EXPECT_EQ(numberOnDisk("Keys"), 0);

    const auto loved = manager.favoritesBank().presets[0];
    // A preset held only by the favourites bank has no place in the program order, hence neither
    // number.
    EXPECT_FALSE(manager.programNumber(loved));
    EXPECT_FALSE(manager.bankNumber(loved));
    const auto piano = manager.allPresets()[0];
    EXPECT_EQ(manager.programNumber(piano), 0);
    EXPECT_EQ(manager.bankNumber(piano), 1) << "the number it was read with";

    // The names of the built-in collections are taken just as those of the banks are.
    EXPECT_EQ(manager.uniqueBankName("All"), "All 1");
    EXPECT_EQ(manager.uniqueBankName("Favorites"), "Favorites 1");
    EXPECT_EQ(manager.uniqueBankName("Keys"), "Keys 1");
    EXPECT_EQ(manager.uniqueBankName("Fresh"), "Fresh");
    EXPECT_EQ(manager.uniquePresetName("Piano"), "Piano 1");
    EXPECT_EQ(manager.uniquePresetName("Loved"), "Loved") << "favourites alone do not count";
}

TEST_F(PresetsManagerTest, AlphabeticalCollectionSortsLowerCasedNamesStably)
{
    setAssetBundlePresent(false);
    // "Alpha" and "alpha" are equal in lower case and keep their stored order. The third name
    // starts with an accented letter whose first UTF-8 byte is above every ASCII letter, so it
    // sorts behind "Zed".
    storeBanks({bank("One", {"beta", "Alpha", "\xC3\x89t\xC3\xA9", "alpha", "Zed"}, 0)});
    PresetsManager manager;
    const auto collection = manager.alphabeticalCollection();
    EXPECT_EQ(collection.name, "Alphabetical");
    EXPECT_EQ(collection.position, 1);
    EXPECT_EQ(names(collection.presets),
              (std::vector<std::string>{"Alpha", "alpha", "beta", "Zed", "\xC3\x89t\xC3\xA9"}));
    // The "All" collection is not sorted and keeps the bank's own order.
    EXPECT_EQ(manager.allPresetsCollection().presetUIDs(), manager.bankList()[0].presetUids());
}

// Readers on other threads see a whole snapshot while the main thread reloads and edits.
TEST_F(PresetsManagerTest, ReadersSeeWholeSnapshotsDuringReloads)
{
    setAssetBundlePresent(false);
    storeBanks({bank("A", {"a1", "a2"}, 0), bank("B", {"b1", "b2"}, 1)});
    PresetsManager manager;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    auto reader = [&] {
        while (!done.load()) {
            const auto all = manager.allPresets();
            // Each stored bank holds two presets and a new one is empty until it is reloaded with
            // two, so a whole snapshot has an even count. An odd one means a reader saw a
            // half-built list.
            if (all.size() % 2 != 0) {
                ++torn;
            }
            // The results are not looked at; the calls are here to overlap with the reloads.
            manager.presetForProgramChange(3);
            manager.presetCollections();
        }
    };
    std::thread r1(reader), r2(reader);
    for (int i = 0; i < 5; ++i) {
        manager.createBank("Pair", false);
        // The newest bank has the highest number and is therefore last. It is filled and saved
        // past the manager, so its two presets arrive together with the next load.
        auto created = manager.bankList().back();
        created.presets = {preset("x"), preset("y")};
        DiskManager::save(created);
        manager.loadBanks();
    }
    // Has to be set before the joins, because the readers loop until they see it.
    done = true;
    r1.join();
    r2.join();
    EXPECT_EQ(torn.load(), 0);
    // Four presets from A and B, plus two from each of the five rounds.
    EXPECT_EQ(manager.allPresets().size(), 14u);
}
