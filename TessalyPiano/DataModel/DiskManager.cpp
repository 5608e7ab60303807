/*
 * Stores preset banks as JSON files in the app-group container, reads them back, and writes copies
 * of presets and banks for sharing. Names pass through fileName before they become paths, and both
 * saving a bank and making a share copy go through FilePersistence. Errors caught here become
 * diagnostic lines or an empty result, so callers judge success by the return value.
 */
#include "TessalyPiano/DataModel/DiskManager.hpp"

#include "Platform/Foundation/FilePersistence.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyPiano/DataModel/FileConstants.hpp"

#include <algorithm>

namespace fs = std::filesystem;
using Foundation::FilePersistence;

namespace {

// Works for a record whose toJSON() result compactText accepts. The outcome rests on the lookup by
// url, not on the save: nothing is returned when url throws.
template <typename Record>
std::optional<fs::path> saveShareCopy(const Record &record, const std::string &path, const char *failureText)
{
    const fs::path base = FileConstants::shareDirectoryPath();
    try {
        FilePersistence::save(PresetCoding::compactText(record.toJSON()), base, path);
    } catch (const std::exception &) {
        // Dropped: an older copy of the same name, if any, is still handed on below.
    }
    try {
        return FilePersistence::url(path, base);
    } catch (const std::exception &) {
        debugPrint(failureText + path);
        return std::nullopt;
    }
}

} // namespace

// With the bank suffix, "Grand/Soft" becomes "Grand_Soft.zk.bank.json" and ".." becomes
// "__.zk.bank.json".
std::string DiskManager::fileName(const std::string &name, const std::string &suffix)
{
    std::string plain = name;
    if (plain == "." || plain == "..") {
        plain.assign(plain.size(), '_');
    }
    // The separator, and the NUL that would cut the path short.
    std::replace(plain.begin(), plain.end(), '/', '_');
    std::replace(plain.begin(), plain.end(), '\0', '_');
    return plain + "." + suffix;
}

std::string DiskManager::bankPath(const std::string &bankName)
{
    return std::string(bankFolder) + "/" + fileName(bankName, bankSuffix);
}

bool DiskManager::save(const PresetBank &bank)
{
    try {
        const auto &container = FileConstants::sharedContainerPath();
        if (!container) {
            // Raised as an NSError so that a missing container is reported through the same
            // handler and wording as a failed write.
            throw NSError(FilePersistence::errorDomain, FilePersistence::noSuchFileError,
                          {{NSLocalizedDescriptionKey, "there is no app-group container"}});
        }
        FilePersistence::save(PresetCoding::compactText(bank.toJSON()), *container, bankPath(bank.name));
        return true;
    } catch (const NSError &error) {
        debugPrint("error saving preset " + bank.name + ": " + error.localizedDescription());
        return false;
    } catch (const std::exception &error) {
        debugPrint("error saving preset " + bank.name + ": " + error.what());
        return false;
    }
}

// Gives nothing for a missing container or folder, a failed listing, or no readable bank. A
// returned vector therefore holds at least one bank.
std::optional<std::vector<PresetBank>> DiskManager::loadAllBanks()
{
    const auto &container = FileConstants::sharedContainerPath();
    if (!container) {
        return std::nullopt;
    }
    const fs::path folder = fs::path(*container) / bankFolder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return std::nullopt;
    }
    std::vector<std::string> entries;
    // Uses the error-code forms, so a listing failure ends the loop instead of throwing.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec so that a failed type check on one entry does not end the whole
        // listing. Such an entry counts as a file, and reading it later decides.
        std::error_code kind;
        // A temporary of an interrupted save is never a bank: it would load as a second copy.
        if (!it->is_directory(kind) && !FilePersistence::isTemporaryName(it->path().filename().string())) {
            // Paths are kept relative to the bank folder, subfolders included, because the read
            // below puts the folder name in front again.
            entries.push_back(it->path().lexically_relative(folder).string());
        }
    }
    // A listing that broke off is discarded whole, rather than passing a partial set of banks off
    // as complete.
    if (ec) {
        return std::nullopt;
    }
    // A listing order of our own, so that equal bank numbers order the same on every load.
    std::sort(entries.begin(), entries.end());
    std::vector<PresetBank> banks;
    for (const auto &entry : entries) {
        try {
            const auto bytes =
                FilePersistence::retrieveBytes(std::string(bankFolder) + "/" + entry, *container);
            banks.push_back(PresetBank::fromJSON(PresetJSON::parse(bytes)));
        } catch (const NSError &error) {
            debugPrint("skipping bank file " + entry + ": " + error.localizedDescription());
        } catch (const std::exception &error) {
            // A damaged or foreign file is left where it is; the other banks still load.
            debugPrint("skipping bank file " + entry + ": " + error.what());
        }
    }
    if (banks.empty()) {
        return std::nullopt;
    }
    return banks;
}

bool DiskManager::removeItem(const std::string &relativePath)
{
    const auto container = FileConstants::currentContainerPath();
    if (!container) {
        return false;
    }
    try {
        // The argument must be a relative path: joining an absolute one with / would drop the
        // container, and an empty one would name the container itself.
        FilePersistence::remove(fs::path(*container) / relativePath);
        return true;
    } catch (const NSError &error) {
        debugPrint("error removing all presets at " + relativePath + " : " + error.localizedDescription());
        return false;
    }
}

// A preset named "Warm" goes to "temp/Warm.zk.preset.json". A bank of that name has another
// suffix, so the two copies do not collide.
std::optional<fs::path> DiskManager::saveTemporaryPreset(const TessalyPianoPreset &preset)
{
    return saveShareCopy(preset, std::string(shareFolder) + "/" + fileName(preset.name, presetSuffix),
                         "Save temporary preset failed - no file found at ");
}

std::optional<fs::path> DiskManager::saveTemporaryBank(const PresetBank &bank)
{
    return saveShareCopy(bank, std::string(shareFolder) + "/" + fileName(bank.name, bankSuffix),
                         "Save temporary bank failed - no file found at ");
}
