// The edits of presets and banks. Each works on copies of the banks concerned, writes every
// changed bank and ends with a load, so memory always equals the files, renumbered.

#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/DataModel/PresetIdentity.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// The pointer refers into bank.presets, so it is valid only while that bank lives and its preset
// list is unchanged; never call this on a temporary bank. With duplicate uids the first preset
// wins.
const TessalyPianoPreset *firstWithUid(const PresetBank &bank, const std::string &uid)
{
    const auto found = std::find_if(bank.presets.begin(), bank.presets.end(),
                                    [&](const TessalyPianoPreset &p) { return p.uid == uid; });
    return found == bank.presets.end() ? nullptr : &*found;
}

// The bank of the bank list with the same uuid; the favourites bank has none.
std::optional<PresetBank> targetBank(const std::vector<PresetBank> &bankList, const PresetBank &holding)
{
    const auto found = std::find_if(bankList.begin(), bankList.end(),
                                    [&](const PresetBank &b) { return b.uuid == holding.uuid; });
    // The two callers, renamePreset and overwritePreset, skip a bank for which this returns
    // nothing, so such a bank is neither changed nor saved there.
    if (found == bankList.end()) {
        return std::nullopt;
    }
    return *found;
}

bool holdsUid(const PresetBank &bank, const std::string &uid)
{
    return firstWithUid(bank, uid) != nullptr;
}

// Text for the log lines of failed imports. A relative path is resolved against the working
// directory first, and dot segments are folded textually: /a/b/../c becomes /a/c.
std::string urlDescription(const std::filesystem::path &url)
{
    return "file://" + std::filesystem::absolute(url).lexically_normal().string();
}

// Nothing means the path is not a regular file or cannot be opened. An empty file gives an empty
// string instead, which the callers' parsers then have to reject. Passing the error code keeps the
// file check from throwing.
std::optional<std::string> fileBytes(const std::filesystem::path &url)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(url, ec)) {
        return std::nullopt;
    }
    std::ifstream in(url, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return contents.str();
}

} // namespace

// Walks banksLoaded rather than the bank list, so a favourites bank found there loses the preset
// too. Each bank is a copy; the published snapshot stays as it was until the load. A preset held
// by no bank leads to a plain reload.
void PresetsManager::deletePreset(const TessalyPianoPreset &preset)
{
    for (auto bank : banks(banksLoaded(), preset)) {
        debugPrint("deleting preset " + preset.name + " from bank " + bank.name);
        bank.removePreset(preset.uid);
        DiskManager::save(bank);
    }
    loadBanks();
}

// Finds or creates: the name must match byte for byte, and a miss writes a new bank to disk and
// reloads. The created bank's name has passed through uniqueBankName, so read it from the result
// rather than assume the argument.
PresetBank PresetsManager::bank(const std::string &name)
{
    const auto list = bankList();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const PresetBank &b) { return b.name == name; });
    if (found != list.end()) {
        return *found;
    }
    return createBank(name, false);
}

std::optional<std::string> PresetsManager::renamePreset(const TessalyPianoPreset &preset,
                                                        const std::string &newName)
{
    // Chosen once, before the loop, so that every bank holding the preset stores the same new
    // name.
    const auto unique = uniquePresetName(newName);
    const auto holding = banks(banksLoaded(), preset);
    if (holding.empty()) {
        loadBanks();
        return std::nullopt;
    }
    const auto list = bankList();
    for (const auto &bank : holding) {
        debugPrint("renaming preset " + preset.name + " in bank " + bank.name + " to " + unique);
        auto target = targetBank(list, bank);
        const auto *stored = firstWithUid(bank, preset.uid);
        if (target && stored) {
            // Starts from the preset as the bank stores it, not from the argument, so a caller's
            // outdated copy can change nothing but the name.
            auto renamed = *stored;
            renamed.name = unique;
            target->replacePreset(preset, renamed);
            DiskManager::save(*target);
        }
    }
    loadBanks();
    return unique;
}

// The result tells whether a loaded bank held the stored preset. The replacement is passed on as
// it is, its uid and name included.
bool PresetsManager::overwritePreset(const TessalyPianoPreset &stored, const TessalyPianoPreset &replacement)
{
    const auto holding = banks(banksLoaded(), stored);
    const auto list = bankList();
    for (const auto &bank : holding) {
        debugPrint("overwriting preset " + stored.name + " in bank " + bank.name);
        if (auto target = targetBank(list, bank)) {
            target->replacePreset(stored, replacement);
            DiskManager::save(*target);
        }
    }
    loadBanks();
    return !holding.empty();
}

bool PresetsManager::toggleFavorite(const TessalyPianoPreset &preset)
{
    // The bank list and the favourites come from one snapshot, so the pair published below belongs
    // together. Membership goes by uid alone: a preset edited since it was added still counts as a
    // favourite and is removed.
    const auto current = snapshot();
    auto favorites = current->favoritesBank;
    const bool wasFavorite = holdsUid(favorites, preset.uid);
    if (wasFavorite) {
        favorites.removePreset(preset.uid);
    } else {
        favorites.presets.push_back(preset);
    }
    publish(current->banksLoaded, favorites);
    DiskManager::save(favorites);
    loadBanks();
    return !wasFavorite;
}

PresetBank PresetsManager::createBank(const std::string &name, bool withInitPreset)
{
    PresetBank bank;
    bank.name = uniqueBankName(name);
    if (withInitPreset) {
        bank.presets.emplace_back(bank.name + " Init Preset");
    }
    // The number is taken from the current snapshot, so this must come before the save and the
    // load that bring the new bank into the list. The returned bank is the saved copy, not one
    // read back afterwards.
    bank.midiBankChangeNumber = nextBankNumber();
    bank.canDelete = true;
    DiskManager::save(bank);
    loadBanks();
    return bank;
}

// Drops the bank's presets from the favourites, saves those and then removes the file; stopping
// halfway leaves a bank without favourites rather than favourites without their bank. Both the
// preset list and the file name come from the argument, so pass the bank as it is currently
// stored.
void PresetsManager::deleteBank(const PresetBank &bank)
{
    const auto current = snapshot();
    auto favorites = current->favoritesBank;
    for (const auto &preset : bank.presets) {
        favorites.removePreset(preset.uid);
    }
    publish(current->banksLoaded, favorites);
    DiskManager::save(favorites);
    DiskManager::removeItem(DiskManager::bankPath(bank.name));
    loadBanks();
}

std::optional<TessalyPianoPreset> PresetsManager::importPreset(const std::filesystem::path &url,
                                                               const PresetBank &bank)
{
    const auto bytes = fileBytes(url);
    // Parsing without exceptions turns malformed text into a discarded value. An unreadable file
    // is given the same value, so one test below covers both.
    const auto parsed =
        bytes ? PresetJSON::parse(*bytes, nullptr, false) : PresetJSON(PresetJSON::value_t::discarded);
    if (parsed.is_discarded() || !parsed.is_object()) {
        debugPrint("importPreset URL Data failed: " + urlDescription(url));
        return std::nullopt;
    }
    auto imported = TessalyPianoPreset::fromDictionary(parsed, false);
    // The uid is replaced after reading, so originalUid still holds the file's uid: a file with
    // uid A gives originalUid A and a fresh uid.
    imported.uid = PresetIdentity::newUUIDText();
    imported.name = uniquePresetName(imported.name);
    // The caller's bank is saved with the preset appended, so it has to be current; presets it
    // lacks would be missing from the saved bank.
    auto target = bank;
    if (!holdsUid(target, imported.uid)) {
        target.presets.push_back(imported);
    }
    DiskManager::save(target);
    loadBanks();
    return imported;
}

std::optional<PresetBank> PresetsManager::importBank(const std::filesystem::path &url)
{
    const auto bytes = fileBytes(url);
    auto imported = bytes ? PresetBank::fromJSONData(*bytes) : std::nullopt;
    if (!imported) {
        debugPrint("importBank URL Data failed: " + urlDescription(url));
        return std::nullopt;
    }
    // Bank files are located by name, as deleteBank does, so the imported bank needs a name of its
    // own before it is saved.
    imported->name = uniqueBankName(imported->name);
    imported->midiBankChangeNumber = nextBankNumber();
    // Deleting, renaming and overwriting act on every bank that holds a uid. Fresh uids keep such
    // edits of an imported preset from reaching the one it was exported from. Each originalUid
    // stays as read.
    for (auto &preset : imported->presets) {
        preset.uid = PresetIdentity::newUUIDText();
    }
    DiskManager::save(*imported);
    loadBanks();
    return imported;
}
