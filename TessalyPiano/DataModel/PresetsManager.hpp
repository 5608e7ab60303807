#pragma once

#include "TessalyPiano/DataModel/PresetBank.hpp"
#include "TessalyPiano/DataModel/PresetCollection.hpp"
#include "TessalyPiano/DataModel/TessalyPianoPreset.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Holds the piano's banks in memory and answers every question about presets.
///
/// Edits and loads run on the main queue; the host's threads and the MIDI input thread read at
/// the same time. The state is an immutable snapshot: readers take the current one, a load or an
/// edit builds the next and swaps it in, so a reader never sees a half-made bank list.
class PresetsManager {
  public:
    static constexpr const char *favoritesName = "Favorites";

    /// The manager's whole state, never changed once published.
    struct Snapshot {
        std::vector<PresetBank> banksLoaded;
        PresetBank favoritesBank;
        /// banksLoaded without the favourites bank, in bank-number order.
        std::vector<PresetBank> bankList() const;
        std::vector<TessalyPianoPreset> allPresets() const;
    };

    /// An empty favourites bank, then a load (installing the factory banks when there are none).
    PresetsManager();
    virtual ~PresetsManager() = default;
    PresetsManager(const PresetsManager &) = delete;
    PresetsManager &operator=(const PresetsManager &) = delete;

    /// The one process-wide manager, made and loaded on first use.
    static const std::shared_ptr<PresetsManager> &shared();

    std::shared_ptr<const Snapshot> snapshot() const { return state_.load(); }
    std::vector<PresetBank> banksLoaded() const { return snapshot()->banksLoaded; }
    PresetBank favoritesBank() const { return snapshot()->favoritesBank; }
    std::vector<PresetBank> bankList() const { return snapshot()->bankList(); }

    virtual std::vector<TessalyPianoPreset> allPresets() const;
    virtual AutomaticPresetCollection allPresetsCollection() const;
    virtual AutomaticPresetCollection alphabeticalCollection() const;
    /// "All", "Alphabetical", the favourites bank, then every bank of the bank list.
    virtual std::vector<std::shared_ptr<PresetCollection>> presetCollections() const;
    virtual void loadBanks();
    /// In memory only: replaces the bank with the same uuid, or appends it.
    virtual void addOrReplaceBank(const PresetBank &bank);
    /// Writes every bank of the bank list with its index as its number.
    virtual void assignMIDIBankNumbers();

    virtual void deletePreset(const TessalyPianoPreset &preset);
    virtual PresetBank bank(const std::string &name);
    virtual std::optional<std::string> renamePreset(const TessalyPianoPreset &preset,
                                                    const std::string &newName);
    virtual bool overwritePreset(const TessalyPianoPreset &stored, const TessalyPianoPreset &replacement);
    virtual bool toggleFavorite(const TessalyPianoPreset &preset);
    virtual PresetBank createBank(const std::string &name, bool withInitPreset);
    virtual void deleteBank(const PresetBank &bank);

    /// The preset whose position is the program number modulo the preset count.
    virtual std::optional<TessalyPianoPreset> presetForProgramChange(std::int64_t program) const;
    virtual std::optional<std::uint8_t> programNumber(const TessalyPianoPreset &preset) const;
    virtual std::optional<std::uint8_t> bankNumber(const TessalyPianoPreset &preset) const;
    virtual std::string uniquePresetName(const std::string &name) const;
    virtual std::string uniqueBankName(const std::string &name) const;

    virtual std::optional<TessalyPianoPreset> importPreset(const std::filesystem::path &url,
                                                           const PresetBank &bank);
    virtual std::optional<PresetBank> importBank(const std::filesystem::path &url);

    static std::vector<std::shared_ptr<PresetCollection>> collections(const std::vector<PresetBank> &banks);
    /// Stable, ascending by bank number, a bank without one counting as 0.
    static void sortBanksByMIDIBankNumber(std::vector<PresetBank> &banks);
    static std::vector<PresetBank> banks(const std::vector<PresetBank> &banks,
                                         const TessalyPianoPreset &containing);
    /// The asset bundle's banks, read leniently; nothing without the bundle.
    static std::optional<std::vector<PresetBank>> factoryBanks();

  private:
    void publish(std::vector<PresetBank> banksLoaded, PresetBank favoritesBank);
    /// The bank number a new bank gets: after every bank of the bank list.
    std::uint8_t nextBankNumber() const;

    std::atomic<std::shared_ptr<const Snapshot>> state_;
};
