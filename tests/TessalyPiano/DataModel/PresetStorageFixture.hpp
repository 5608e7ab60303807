#pragma once

// A temporary app-group container, share directory and asset bundle for the storage tests.
// The container's path is kept for the process's life once found, so the places are made once
// and emptied before every test.

#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyPiano/DataModel/PresetBank.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace presettest {

struct Places {
    std::filesystem::path container;
    std::filesystem::path shareDirectory;
    std::filesystem::path assetBundle;
};

/// The process's test places, set up on first call.
const Places &places();

/// Points the platform's container, local directory and bundle lookup at the places.
void configurePlatformPlaces(const Places &places);

/// Makes the asset bundle findable by its identifier, or not.
void setAssetBundlePresent(bool present);

/// Writes a factory bank file into the asset bundle's "PresetBanks".
void writeFactoryBank(const std::string &fileName, const std::string &text);

std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::string &text);

/// A preset with values, named, at a program position.
TessalyPianoPreset preset(const std::string &name, std::int64_t position = 0);
/// A bank of presets named by the list, at positions 0, 1, 2, …
PresetBank bank(const std::string &name, const std::vector<std::string> &presetNames,
                std::optional<std::uint8_t> number = std::nullopt);
std::vector<std::string> names(const std::vector<TessalyPianoPreset> &presets);
std::vector<std::string> names(const std::vector<PresetBank> &banks);

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path bankFolder() const { return places().container / "PresetBanks"; }
    /// The bank files below "PresetBanks", relative to it, sorted.
    std::vector<std::string> bankFiles() const;

    std::vector<std::string> lines; ///< diagnostic lines printed during the test
};

} // namespace presettest
