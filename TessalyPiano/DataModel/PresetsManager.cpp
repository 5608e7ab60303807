/*
 * Keeps the loaded banks and the favorites in memory and derives from them sorted bank lists,
 * computed collections, program and bank numbers, and unused names. The state is a Snapshot that
 * publish() replaces whole; changes copy the current one, edit the copy and publish it. The
 * constructor publishes an empty state and then runs loadBanks, which takes the stored banks or
 * else the factory ones and ends by renumbering. The favorites bank is told apart by its name and
 * stays out of the bank list, and so out of numbering and program changes.
 */
#include "TessalyPiano/DataModel/PresetsManager.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FilePersistence.hpp"
#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/DataModel/FileConstants.hpp"
#include "TessalyPiano/DataModel/UniqueName.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <limits>

namespace {

// The name is what counts: loadBanks finds the stored favorites by it, and bankList leaves them
// out by it.
PresetBank emptyFavoritesBank()
{
    PresetBank favorites;
    favorites.name = PresetsManager::favoritesName;
    return favorites;
}

// Bank numbers are 8 bits; banks past the 256th share the last number and so sort last.
std::uint8_t bankNumberForIndex(std::size_t index)
{
    return static_cast<std::uint8_t>(std::min<std::size_t>(index, std::numeric_limits<std::uint8_t>::max()));
}

std::string lowerCased(const std::string &text)
{
    // ICU works on whole characters, so "É" becomes "é"; lowering byte by byte would miss letters
    // outside ASCII.
    std::string result;
    icu::UnicodeString::fromUTF8(text).toLower().toUTF8String(result);
    return result;
}

} // namespace

std::vector<PresetBank> PresetsManager::Snapshot::bankList() const
{
    std::vector<PresetBank> list;
    // banksLoaded may hold the stored favorites too, since loadBanks only copies them out; without
    // this test they would be listed and numbered like the rest.
    for (const auto &bank : banksLoaded) {
        if (bank.name != favoritesBank.name) {
            list.push_back(bank);
        }
    }
    sortBanksByMIDIBankNumber(list);
    return list;
}

std::vector<TessalyPianoPreset> PresetsManager::Snapshot::allPresets() const
{
    std::vector<TessalyPianoPreset> presets;
    for (const auto &bank : bankList()) {
        presets.insert(presets.end(), bank.presets.begin(), bank.presets.end());
    }
    return presets;
}

PresetsManager::PresetsManager()
{
    // loadBanks starts from the current snapshot, so there has to be one before it runs.
    publish({}, emptyFavoritesBank());
    loadBanks();
}

const std::shared_ptr<PresetsManager> &PresetsManager::shared()
{
    static const std::shared_ptr<PresetsManager> manager = std::make_shared<PresetsManager>();
    return manager;
}

void PresetsManager::publish(std::vector<PresetBank> banksLoaded, PresetBank favoritesBank)
{
    // Both parts are replaced together, so a reader of one snapshot can't see new banks beside old
    // favorites.
    auto next = std::make_shared<Snapshot>();
    next->banksLoaded = std::move(banksLoaded);
    next->favoritesBank = std::move(favoritesBank);
    state_.store(std::move(next));
}

std::vector<TessalyPianoPreset> PresetsManager::allPresets() const
{
    return snapshot()->allPresets();
}

// The two computed collections, both from one snapshot.
static AutomaticPresetCollection allCollection(const PresetsManager::Snapshot &state)
{
    return AutomaticPresetCollection("All", state.allPresets(), 0);
}

// Sorts on a lower-case key made once per preset: "apple" comes before "Zither", which the byte
// order of the names themselves would reverse. Equal keys keep their bank order, and "école"
// follows "zither" because é has the higher code point.
static AutomaticPresetCollection alphabetical(const PresetsManager::Snapshot &state)
{
    struct Keyed {
        std::string key;
        TessalyPianoPreset preset;
    };
    std::vector<Keyed> keyed;
    // allPresets() returns a fresh list, so moving out of it leaves the snapshot untouched. Braces
    // evaluate left to right, so the key is made before the preset is moved away.
    for (auto &preset : state.allPresets()) {
        keyed.push_back({lowerCased(preset.name), std::move(preset)});
    }
    // UTF-8 texts compare byte by byte in code-point order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    std::vector<TessalyPianoPreset> presets;
    for (auto &k : keyed) {
        presets.push_back(std::move(k.preset));
    }
    return AutomaticPresetCollection("Alphabetical", std::move(presets), 1);
}

AutomaticPresetCollection PresetsManager::allPresetsCollection() const
{
    return allCollection(*snapshot());
}

AutomaticPresetCollection PresetsManager::alphabeticalCollection() const
{
    return alphabetical(*snapshot());
}

std::vector<std::shared_ptr<PresetCollection>> PresetsManager::presetCollections() const
{
    // One snapshot feeds every entry, so they agree with each other. The order is fixed: all,
    // alphabetical, favorites, then the banks by number, which puts the first bank at index 3.
    const auto state = snapshot();
    std::vector<std::shared_ptr<PresetCollection>> result;
    result.push_back(std::make_shared<AutomaticPresetCollection>(allCollection(*state)));
    result.push_back(std::make_shared<AutomaticPresetCollection>(alphabetical(*state)));
    result.push_back(std::make_shared<PresetBank>(state->favoritesBank));
    for (auto &collection : collections(state->bankList())) {
        result.push_back(std::move(collection));
    }
    return result;
}

std::vector<std::shared_ptr<PresetCollection>>
PresetsManager::collections(const std::vector<PresetBank> &banks)
{
    std::vector<std::shared_ptr<PresetCollection>> result;
    for (const auto &bank : banks) {
        result.push_back(std::make_shared<PresetBank>(bank));
    }
    return result;
}

void PresetsManager::sortBanksByMIDIBankNumber(std::vector<PresetBank> &banks)
{
    // A bank without a number counts as 0, and ties keep their order: 2, none, 0 becomes none, 0,
    // 2.
    std::stable_sort(banks.begin(), banks.end(), [](const PresetBank &a, const PresetBank &b) {
        return a.midiBankChangeNumber.value_or(0) < b.midiBankChangeNumber.value_or(0);
    });
}

std::vector<PresetBank> PresetsManager::banks(const std::vector<PresetBank> &banks,
                                              const TessalyPianoPreset &containing)
{
    std::vector<PresetBank> result;
    for (const auto &bank : banks) {
        const auto uids = bank.presetUids();
        if (std::find(uids.begin(), uids.end(), containing.uid) != uids.end()) {
            result.push_back(bank);
        }
    }
    return result;
}

void PresetsManager::loadBanks()
{
    const auto current = snapshot();
    auto banksLoaded = current->banksLoaded;
    auto favoritesBank = current->favoritesBank;

    const auto &container = FileConstants::sharedContainerPath();
    std::optional<std::vector<PresetBank>> stored;
    // Stored banks replace what is in memory outright. With no container, no folder or no result,
    // stored stays empty and the factory banks are used.
    if (container && Foundation::FilePersistence::exists(DiskManager::bankFolder, *container)) {
        stored = DiskManager::loadAllBanks();
    }
    if (stored) {
        banksLoaded = std::move(*stored);
    } else {
        // First run, or not one readable bank: install the factory banks beside what is in memory.
        for (const auto &factoryBank : factoryBanks().value_or(std::vector<PresetBank>{})) {
            DiskManager::save(factoryBank);
            const auto same = std::find_if(banksLoaded.begin(), banksLoaded.end(),
                                           [&](const PresetBank &b) { return b.uuid == factoryBank.uuid; });
            if (same != banksLoaded.end()) {
                *same = factoryBank;
            } else {
                banksLoaded.push_back(factoryBank);
            }
        }
    }
    const auto favorites = std::find_if(banksLoaded.begin(), banksLoaded.end(),
                                        [&](const PresetBank &b) { return b.name == favoritesBank.name; });
    if (favorites != banksLoaded.end()) {
        favoritesBank = *favorites;
    }
    publish(std::move(banksLoaded), std::move(favoritesBank));
    // Has to follow publish(), because it numbers the banks that bankList() takes from the
    // published state.
    assignMIDIBankNumbers();
}

void PresetsManager::addOrReplaceBank(const PresetBank &bank)
{
    const auto current = snapshot();
    auto banksLoaded = current->banksLoaded;
    // The uuid decides, so a renamed bank still replaces its old self, and it keeps its place in
    // the list.
    const auto same = std::find_if(banksLoaded.begin(), banksLoaded.end(),
                                   [&](const PresetBank &b) { return b.uuid == bank.uuid; });
    if (same != banksLoaded.end()) {
        *same = bank;
    } else {
        banksLoaded.push_back(bank);
    }
    publish(std::move(banksLoaded), current->favoritesBank);
}

void PresetsManager::assignMIDIBankNumbers()
{
    // The sorted order is kept and gaps are closed: banks numbered 0, 4 and 9 are saved as 0, 1
    // and 2.
    const auto list = bankList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto numbered = list[i];
        numbered.midiBankChangeNumber = bankNumberForIndex(i);
        DiskManager::save(numbered);
    }
}

std::uint8_t PresetsManager::nextBankNumber() const
{
    return bankNumberForIndex(bankList().size());
}

std::optional<TessalyPianoPreset> PresetsManager::presetForProgramChange(std::int64_t program) const
{
    const auto presets = allPresets();
    if (presets.empty()) {
        return std::nullopt;
    }
    // The empty test above keeps the divisor from being 0. With 4 presets, program 5 gives 1, and
    // the first preset whose stored position is 1 wins, whatever its index in the list.
    const auto r = positiveModulo(program, static_cast<std::int64_t>(presets.size()));
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&](const TessalyPianoPreset &p) { return p.position == r; });
    if (found == presets.end()) {
        return std::nullopt;
    }
    return *found;
}

namespace {

struct Placement {
    std::size_t index;
    std::optional<std::uint8_t> bankNumber;
};

// Finds the first listed bank that holds the uid; index counts within that bank, not over all
// presets.
std::optional<Placement> placement(const std::vector<PresetBank> &bankList, const TessalyPianoPreset &preset)
{
    for (const auto &bank : bankList) {
        const auto uids = bank.presetUids();
        const auto found = std::find(uids.begin(), uids.end(), preset.uid);
        if (found != uids.end()) {
            return Placement{static_cast<std::size_t>(found - uids.begin()), bank.midiBankChangeNumber};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint8_t> PresetsManager::programNumber(const TessalyPianoPreset &preset) const
{
    const auto place = placement(bankList(), preset);
    // Program numbers are 8 bits; a preset past the 256th of its bank has none.
    if (!place || place->index > std::numeric_limits<std::uint8_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(place->index);
}

std::optional<std::uint8_t> PresetsManager::bankNumber(const TessalyPianoPreset &preset) const
{
    const auto place = placement(bankList(), preset);
    return place ? place->bankNumber : std::nullopt;
}

std::string PresetsManager::uniquePresetName(const std::string &name) const
{
    std::vector<std::string> names;
    for (const auto &preset : allPresets()) {
        names.push_back(preset.name);
    }
    return uniqueName(name, names);
}

std::string PresetsManager::uniqueBankName(const std::string &name) const
{
    std::vector<std::string> names;
    // Goes over the collections rather than the banks, so "All", "Alphabetical" and the favorites'
    // name count as taken; a bank named like the favorites would vanish from bankList().
    for (const auto &collection : presetCollections()) {
        names.push_back(collection->collectionName());
    }
    return uniqueName(name, names);
}

// Gives nothing when the asset bundle is missing, but an empty list when its folder can't be
// opened, because ec turns that failure into an empty loop. The banks get new uuids on each call,
// since fromJSONData does not keep a stored one.
std::optional<std::vector<PresetBank>> PresetsManager::factoryBanks()
{
    const auto bundle = Bundle::withIdentifier(FileConstants::assetBundleIdentifier);
    if (!bundle) {
        return std::nullopt;
    }
    const std::string suffix = std::string(".") + DiskManager::bankSuffix;
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto &entry :
         std::filesystem::directory_iterator(bundle->resourcePath() / "PresetBanks", ec)) {
        const auto name = entry.path().filename().string();
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            paths.push_back(entry.path().string());
        }
    }
    // Directory order is not specified, so sorting makes the result repeatable; as text, "10"
    // comes before "2".
    std::sort(paths.begin(), paths.end());
    std::vector<PresetBank> banks;
    for (const auto &path : paths) {
        try {
            // Unreadable, unparsable or refused files are skipped without a word.
            if (auto bank = PresetBank::fromJSONData(Foundation::FilePersistence::retrieveBytes(path, "/"))) {
                banks.push_back(std::move(*bank));
            }
        } catch (const std::exception &) {
        }
    }
    return banks;
}
