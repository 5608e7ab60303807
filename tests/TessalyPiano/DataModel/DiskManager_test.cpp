/*
 * Runs DiskManager's save, load, remove and share calls against the scratch folders of the storage
 * fixture. Most tests save a bank built by the fixture, then check the raw file text, the reloaded
 * banks, or the diagnostic lines gathered in the fixture's list. Bank files live in the
 * container's "PresetBanks" folder, while share copies go to a "temp" folder in the share
 * directory. Failures show up as a false or empty result plus one printed line.
 */
#include "PresetStorageFixture.hpp"

#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/DataModel/FileConstants.hpp"

#include <cmath>
#include <limits>

using namespace presettest;
namespace fs = std::filesystem;

TEST(DiskManagerNames, FileNamesAlwaysLandInTheirFolder)
{
    // Slashes and the NUL become underscores, and so do the dots of the names "." and "..". Three
    // dots are an ordinary name and stay, which gives four in a row once the extension's dot
    // follows. The NUL case passes its length, 7, because the string would otherwise end after
    // "nul".
    const struct {
        std::string name;
        const char *expected;
    } cases[] = {
        {"Soft Keys", "Soft Keys.zk.bank.json"},
        {"A/B", "A_B.zk.bank.json"},
        {"../../etc/passwd", ".._.._etc_passwd.zk.bank.json"},
        {".", "_.zk.bank.json"},
        {"..", "__.zk.bank.json"},
        {"...", "....zk.bank.json"},
        {std::string("nul\0cut", 7), "nul_cut.zk.bank.json"},
    };
    for (const auto &c : cases) {
        const auto name = DiskManager::fileName(c.name, "zk.bank.json");
        EXPECT_EQ(name, c.expected);
        // filename() returns the whole text only if it holds no separator, so no name can lead
        // into another folder.
        EXPECT_EQ(fs::path(name).filename().string(), name) << "a plain file name";
    }
}

class DiskManagerTest : public StorageTest {};

TEST_F(DiskManagerTest, ContainerIsTheConfiguredOne)
{
    ASSERT_TRUE(FileConstants::sharedContainerPath());
    // Compares the folders themselves and not their spelling, so a link in the temporary path does
    // no harm.
    EXPECT_TRUE(fs::equivalent(*FileConstants::sharedContainerPath(), places().container));
}

TEST_F(DiskManagerTest, SavedBankReadsBackAsTheSameFile)
{
    auto keys = bank("Keys", {"Piano", "Pad"}, 3);
    ASSERT_TRUE(DiskManager::save(keys));
    const auto path = bankFolder() / "Keys.zk.bank.json";
    const auto text = readFile(path);
    EXPECT_EQ(text, PresetCoding::compactText(keys.toJSON()));
    const auto loaded = DiskManager::loadAllBanks();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ(loaded->at(0).uuid, keys.uuid);
    EXPECT_EQ(names(loaded->at(0).presets), names(keys.presets));
    EXPECT_EQ(loaded->at(0).midiBankChangeNumber, 3);
    // Saving the loaded bank again has to give the same bytes, which shows that reading drops or
    // reorders nothing.
    ASSERT_TRUE(DiskManager::save(loaded->at(0)));
    EXPECT_EQ(readFile(path), text);
}

TEST_F(DiskManagerTest, SavingTheSameNameReplacesTheFileWithNoLeftovers)
{
    ASSERT_TRUE(DiskManager::save(bank("Keys", {"First"})));
    // The file is chosen by the bank's name alone, so a second, separate bank called "Keys" takes
    // the first one's place.
    ASSERT_TRUE(DiskManager::save(bank("Keys", {"Second"})));
    // bankFiles() lists files of every extension, so a temporary file left by the save would show
    // here too.
    EXPECT_EQ(bankFiles(), std::vector<std::string>{"Keys.zk.bank.json"});
    EXPECT_EQ(names(DiskManager::loadAllBanks()->at(0).presets), std::vector<std::string>{"Second"});
    EXPECT_TRUE(lines.empty());
}

TEST_F(DiskManagerTest, UnreadableFilesAreSkippedWithoutLosingTheOthers)
{
    ASSERT_TRUE(DiskManager::save(bank("Good", {"Piano"})));
    const auto good = readFile(bankFolder() / "Good.zk.bank.json");
    writeFile(bankFolder() / "notes.txt", "not a bank");
    writeFile(bankFolder() / "Truncated.zk.bank.json", good.substr(0, good.size() / 2));
    auto malformed = bank("Malformed", {"Pad"}).toJSON();
    // Still valid JSON, but the strict reader refuses a preset without infoText.
    malformed["presets"][0].erase("infoText");
    writeFile(bankFolder() / "Malformed.zk.bank.json", malformed.dump());
    writeFile(bankFolder() / "Nested" / "Inner.zk.bank.json",
              PresetCoding::compactText(bank("Inner", {}).toJSON()));

    const auto loaded = DiskManager::loadAllBanks();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(names(*loaded), (std::vector<std::string>{"Good", "Inner"}));
    // The lines follow the sorted file names, in which capitals come before small letters:
    // Malformed, Truncated, notes.txt.
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 tests for a prefix; the reason after the colon is left open.
    EXPECT_EQ(lines[0].rfind("deboog: skipping bank file Malformed.zk.bank.json: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("deboog: skipping bank file Truncated.zk.bank.json: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("deboog: skipping bank file notes.txt: ", 0), 0u) << lines[2];
    EXPECT_TRUE(fs::exists(bankFolder() / "Truncated.zk.bank.json")) << "left where it is";
}

TEST_F(DiskManagerTest, NothingReadableGivesNothing)
{
    EXPECT_FALSE(DiskManager::loadAllBanks()) << "no folder";
    fs::create_directories(bankFolder());
    EXPECT_FALSE(DiskManager::loadAllBanks()) << "an empty folder";
    // An empty object parses as JSON but is no bank, so this reaches a later check than broken
    // text would.
    writeFile(bankFolder() / "junk.zk.bank.json", "{}");
    EXPECT_FALSE(DiskManager::loadAllBanks()) << "no readable bank";
}

TEST_F(DiskManagerTest, UnencodableBankIsReportedAndTheFileKept)
{
    auto keys = bank("Keys", {"Piano"});
    ASSERT_TRUE(DiskManager::save(keys));
    const auto before = readFile(bankFolder() / "Keys.zk.bank.json");
    // JSON has no way to write infinity, so the encoding fails.
    keys.presets[0].parameterValues.emplace_back("x", std::numeric_limits<float>::infinity());
    EXPECT_FALSE(DiskManager::save(keys));
    // The failed save must leave the earlier file whole, so nothing may be written over it before
    // the encoding has succeeded.
    EXPECT_EQ(readFile(bankFolder() / "Keys.zk.bank.json"), before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("deboog: error saving preset Keys: ", 0), 0u) << lines[0];
    EXPECT_EQ(bankFiles(), std::vector<std::string>{"Keys.zk.bank.json"});
}

TEST_F(DiskManagerTest, RemovingReportsAMissingFile)
{
    ASSERT_TRUE(DiskManager::save(bank("Keys", {})));
    EXPECT_TRUE(DiskManager::removeItem("PresetBanks/Keys.zk.bank.json"));
    EXPECT_TRUE(bankFiles().empty());
    // The first removal printed nothing, so the single line below belongs to this second one,
    // which finds no file.
    EXPECT_FALSE(DiskManager::removeItem("PresetBanks/Keys.zk.bank.json"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("deboog: error removing all presets at PresetBanks/Keys.zk.bank.json : ", 0), 0u)
        << lines[0];
}

TEST_F(DiskManagerTest, ShareCopiesGoToTheLocalDirectoryUnderTheirNames)
{
    DiskManager disk;
    auto soft = preset("Soft Keys");
    const auto url = disk.saveTemporaryPreset(soft);
    ASSERT_TRUE(url);
    EXPECT_TRUE(fs::equivalent(*url, places().shareDirectory / "temp" / "Soft Keys.zk.preset.json"));
    EXPECT_EQ(readFile(*url), PresetCoding::compactText(soft.toJSON()));
    soft.infoText = "changed";
    // A changed preset of the same name goes to the same place and overwrites the earlier copy.
    EXPECT_EQ(disk.saveTemporaryPreset(soft), url);
    EXPECT_EQ(readFile(*url), PresetCoding::compactText(soft.toJSON()));

    const auto bankURL = disk.saveTemporaryBank(bank("My/Bank", {"Piano"}));
    ASSERT_TRUE(bankURL);
    EXPECT_TRUE(fs::equivalent(*bankURL, places().shareDirectory / "temp" / "My_Bank.zk.bank.json"));
    // No bank was saved in this test, so the folder would exist only if sharing had created it.
    EXPECT_FALSE(fs::exists(bankFolder())) << "share copies stay out of the container";

    auto broken = preset("Broken");
    broken.parameterValues.emplace_back("x", std::nanf(""));
    EXPECT_FALSE(disk.saveTemporaryPreset(broken));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "deboog: Save temporary preset failed - no file found at temp/Broken.zk.preset.json");
}
