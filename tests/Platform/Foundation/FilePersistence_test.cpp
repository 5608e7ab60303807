#include "Platform/Foundation/FilePersistence.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Foundation::FilePersistence;

TEST(FilePersistence, SaveCreatesFoldersAndReplacesWholeFiles)
{
    sxtest::ScratchFolder base;
    FilePersistence::save("first, longer content", base.path(), "PresetBanks/deep/Keys.json");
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
    EXPECT_THROW(FilePersistence::url("missing.json", base.path()), NSError);
    EXPECT_THROW(FilePersistence::remove(base.path() / "missing.json"), NSError);
    EXPECT_FALSE(FilePersistence::exists("missing.json", base.path()));
    try {
        FilePersistence::retrieveBytes("missing.json", base.path());
        ADD_FAILURE() << "no error";
    } catch (const NSError &error) {
        EXPECT_EQ(error.domain(), FilePersistence::errorDomain);
        EXPECT_EQ(error.code(), FilePersistence::readNoSuchFileError);
        EXPECT_NE(error.localizedDescription().find("missing.json"), std::string::npos);
    }
    // A file where a folder is needed.
    FilePersistence::save("x", base.path(), "plain");
    EXPECT_THROW(FilePersistence::save("y", base.path(), "plain/inside.json"), NSError);
    EXPECT_EQ(FilePersistence::retrieveBytes("plain", base.path()), "x");
}

TEST(FilePersistence, AFailedReplaceLeavesNoTemporaryFile)
{
    sxtest::ScratchFolder base;
    FilePersistence::save("inside", base.path(), "banks/Keys.json/keep.json");
    EXPECT_THROW(FilePersistence::save("new", base.path(), "banks/Keys.json"), NSError);
    std::vector<std::string> entries;
    for (const auto &entry : fs::directory_iterator(base.path() / "banks")) {
        entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{"Keys.json"});
    EXPECT_EQ(FilePersistence::retrieveBytes("banks/Keys.json/keep.json", base.path()), "inside");
}

TEST(FilePersistence, RemoveTakesFilesAndFolders)
{
    sxtest::ScratchFolder base;
    FilePersistence::save("x", base.path(), "a/b/c.json");
    FilePersistence::remove(base.path() / "a" / "b" / "c.json");
    EXPECT_FALSE(fs::exists(base.path() / "a/b/c.json"));
    FilePersistence::remove(base.path() / "a");
    EXPECT_FALSE(fs::exists(base.path() / "a"));
}
