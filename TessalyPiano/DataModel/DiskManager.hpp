#pragma once

#include "TessalyPiano/DataModel/PresetBank.hpp"
#include "TessalyPiano/DataModel/TessalyPianoPreset.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// The only code that reads and writes bank files and share copies. No operation throws:
/// failures are diagnostic lines and false or nothing.
class DiskManager {
  public:
    static constexpr const char *bankFolder = "PresetBanks";
    static constexpr const char *bankSuffix = "zk.bank.json";
    static constexpr const char *presetSuffix = "zk.preset.json";
    static constexpr const char *shareFolder = "temp";

    /// The name, "." and the suffix; a name holding a path separator, or "." or "..", is made
    /// a plain file name first, so the file always lands in its folder.
    static std::string fileName(const std::string &name, const std::string &suffix);
    /// "PresetBanks/" + the bank file's name.
    static std::string bankPath(const std::string &bankName);

    /// Writes the bank's file in the container, replacing it atomically; true when written.
    static bool save(const PresetBank &bank);
    /// Every bank file below "PresetBanks" that the strict reader accepts, in listing order;
    /// each file it refuses is reported and skipped. Nothing when there is no folder or not one
    /// bank could be read.
    static std::optional<std::vector<PresetBank>> loadAllBanks();
    /// Removes a file or folder given relative to the container; true when removed.
    static bool removeItem(const std::string &relativePath);

    /// Writes a share copy under "temp" and gives its location.
    std::optional<std::filesystem::path> saveTemporaryPreset(const TessalyPianoPreset &preset);
    std::optional<std::filesystem::path> saveTemporaryBank(const PresetBank &bank);
};
