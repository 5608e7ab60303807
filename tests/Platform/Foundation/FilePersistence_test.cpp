/*
 * Checks saving, reading, finding and removing files under a base folder, each test in its own
 * scratch folder. Saving goes through a temporary file beside the target, so several tests list
 * the folder afterwards to see what is left. Such temporaries have a recognisable name, by which a
 * later save finds and removes abandoned ones, while a file lock marks those still in use.
 * Failures are reported as NSError.
 */
#include "Platform/Foundation/FilePersistence.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Foundation::FilePersistence;

TEST(FilePersistence, SaveCreatesFoldersAndReplacesWholeFiles)
{
    sxtest::ScratchFolder base;
    FilePersistence::save("first, longer content", base.path(), "PresetBanks/deep/Keys.json");
    // Shorter than the first content on purpose: if the file were overwritten in place without
    // being cut, the end of the old text would still be there.
    FilePersistence::save("second", base.path(), "PresetBanks/deep/Keys.json");
    EXPECT_EQ(FilePersistence::retrieveBytes("PresetBanks/deep/Keys.json", base.path()), "second");
    std::vector<std::string> entries;
    for (const auto &entry : fs::directory_iterator(base.path() / "PresetBanks" / "deep")) {
        entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{"Keys.json"}) << "no temporary file is left behind";
    EXPECT_TRUE(FilePersistence::exists("PresetBanks", base.path()));
    EXPECT_EQ(FilePersistence::url("PresetBanks/deep/Keys.json", base.path()),
              base.path() / "PresetBanks/deep/Keys.json");
}

TEST(FilePersistence, FailuresAreErrors)
{
    sxtest::ScratchFolder base;
    fs::create_directories(base.path() / "folder");
    EXPECT_THROW(FilePersistence::retrieveBytes("missing.json", base.path()), NSError);
    EXPECT_THROW(FilePersistence::retrieveBytes("folder", base.path()), NSError);
    // url fails for a missing file, so it can't be used to work out where a new file would go.
    EXPECT_THROW(FilePersistence::url("missing.json", base.path()), NSError);
    EXPECT_THROW(FilePersistence::remove(base.path() / "missing.json"), NSError);
    EXPECT_FALSE(FilePersistence::exists("missing.json", base.path()));
    try {
        FilePersistence::retrieveBytes("missing.json", base.path());
        // Reached only if the read returned normally. The catch block alone would let a missing
        // exception pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const NSError &error) {
        EXPECT_EQ(error.domain(), FilePersistence::errorDomain);
        EXPECT_EQ(error.code(), FilePersistence::readNoSuchFileError);
        EXPECT_NE(error.localizedDescription().find("missing.json"), std::string::npos);
    }
    // A file where a folder is needed.
    FilePersistence::save("x", base.path(), "plain");
    // The parent of the new file is itself a plain file, so the folder can't be made. The save
    // must fail without touching the existing content.
    EXPECT_THROW(FilePersistence::save("y", base.path(), "plain/inside.json"), NSError);
    EXPECT_EQ(FilePersistence::retrieveBytes("plain", base.path()), "x");
}

TEST(FilePersistence, AFailedReplaceLeavesNoTemporaryFile)
{
    sxtest::ScratchFolder base;
    // Makes a folder with something in it under the very name that the next save wants for its
    // file, so the final replacement can't succeed.
    FilePersistence::save("inside", base.path(), "banks/Keys.json/keep.json");
    EXPECT_THROW(FilePersistence::save("new", base.path(), "banks/Keys.json"), NSError);
    std::vector<std::string> entries;
    for (const auto &entry : fs::directory_iterator(base.path() / "banks")) {
        entries.push_back(entry.path().filename().string());
    }
    // A single entry shows that the failed save cleaned up its own temporary, and the file inside
    // the folder is unharmed.
    EXPECT_EQ(entries, std::vector<std::string>{"Keys.json"});
    EXPECT_EQ(FilePersistence::retrieveBytes("banks/Keys.json/keep.json", base.path()), "inside");
}

TEST(FilePersistence, RemoveTakesFilesAndFolders)
{
    sxtest::ScratchFolder base;
    FilePersistence::save("x", base.path(), "a/b/c.json");
    FilePersistence::remove(base.path() / "a" / "b" / "c.json");
    EXPECT_FALSE(fs::exists(base.path() / "a/b/c.json"));
    // The folder still holds b at this point, so removing it has to take its contents along.
    FilePersistence::remove(base.path() / "a");
    EXPECT_FALSE(fs::exists(base.path() / "a"));
}

// A temporary name is a dot, a name that isn't empty, another dot and exactly six letters or
// digits. So "..a1B2c3" fails for its empty name, ".Keys.json.a1B2c" for having five characters
// and ".Keys.json.a1-2c3" for the hyphen.
TEST(FilePersistence, TemporaryNamesAreTheWritesOwn)
{
    const struct {
        const char *name;
        bool temporary;
    } cases[] = {
        {".Keys.zk.bank.json.a1B2c3", true}, {".x.ZZZZZZ", true},          {"Keys.zk.bank.json", false},
        {".Keys.zk.bank.json", false},       {"..a1B2c3", false},          {".Keys.json.a1B2c", false},
        {"Keys.json.a1B2c3", false},         {".Keys.json.a1-2c3", false}, {".a1B2c3", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FilePersistence::isTemporaryName(c.name), c.temporary) << c.name;
    }
}

TEST(FilePersistence, TheNextWriteRemovesLeftoverTemporariesButNotOnesBeingWritten)
{
    sxtest::ScratchFolder base;
    const fs::path folder = base.path() / "banks";
    fs::create_directories(folder);
    const auto touch = [&](const char *name) { std::ofstream(folder / name) << "{\"name\": \"Keys\"}"; };
    touch(".Keys.json.a1B2c3"); // left by a write that was killed
    touch(".Keys.json.Zz9Yy8"); // another writer is still busy with it
    touch(".hidden");
    const int busy = ::open((folder / ".Keys.json.Zz9Yy8").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    // A flock lock belongs to the opened file, not to the process, so this one also holds against
    // a second open made by save in the same process.
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    // Saves a different file in the same folder: the clean-up covers the whole folder and isn't
    // limited to temporaries of the file being written.
    FilePersistence::save("{}", base.path(), "banks/Other.json");
    ::close(busy);
    std::vector<std::string> entries;
    for (const auto &entry : fs::directory_iterator(folder)) {
        entries.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted. In byte order the dot comes before
    // letters and K before h, which gives the order expected below.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".Keys.json.Zz9Yy8", ".hidden", "Other.json"}));
}
