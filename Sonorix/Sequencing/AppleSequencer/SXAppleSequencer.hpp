#pragma once

// The system music sequence and its player: Standard MIDI Files loaded, edited, played and
// exported, every event track wrapped as an `SXMusicTrack`, and the tempo map.

#include "Platform/AudioToolbox/MusicSequence.hpp"
#include "Sonorix/Sequencing/AppleSequencer/SXMusicTrack.hpp"
#include "Sonorix/Sequencing/SXDuration.hpp"
#include "Sonorix/Sequencing/SXTimeSignature.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SXAppleSequencer {
  public:
    SXAppleSequencer();
    explicit SXAppleSequencer(const std::string &filename);
    /// From a file location.
    static std::shared_ptr<SXAppleSequencer> fromURL(const std::filesystem::path &fileURL);
    virtual ~SXAppleSequencer();
    SXAppleSequencer(const SXAppleSequencer &) = delete;
    SXAppleSequencer &operator=(const SXAppleSequencer &) = delete;

    std::optional<MusicSequence> sequence;
    std::optional<MusicSequence> sequencePointer;
    std::vector<std::shared_ptr<SXMusicTrack>> tracks;

    bool loopEnabled() const { return loopEnabled_; }
    virtual void preroll();
    virtual void toggleLoop();
    virtual void enableLooping();
    virtual void enableLooping(const SXDuration &loopLength);
    virtual void disableLooping();
    virtual void setLoopInfo(const SXDuration &duration, int numberOfLoops);
    virtual void setLength(const SXDuration &length);
    virtual SXDuration length() const;
    virtual void setRate(double rate);
    virtual double rate() const;
    /// Bounded to 10…280; the tempo map then holds that one tempo at beat 0.
    virtual void setTempo(double bpm);
    virtual void addTempoEventAt(double tempo, const SXDuration &position);
    /// The tempo of the last tempo event at or before the player's position; 120 before any.
    virtual double tempo() const;
    virtual std::vector<std::pair<double, double>> allTempoEvents() const;
    virtual double getTempo(double at) const;
    virtual std::vector<std::pair<double, SXTimeSignature>> allTimeSignatureEvents() const;
    virtual SXTimeSignature getTimeSignature(double at) const;
    virtual void addTimeSignatureEvent(double at, const SXTimeSignature &timeSignature,
                                       std::uint8_t ticksPerMetronomeClick = 24,
                                       std::uint8_t thirtySecondNotesPerQuarter = 8, bool clearExistingEvents = true);
    virtual SXDuration duration(double seconds) const;
    virtual double seconds(const SXDuration &duration) const;
    virtual void play();
    virtual void stop();
    virtual void rewind();
    virtual bool isPlaying() const;
    virtual SXDuration currentPosition() const;
    virtual SXDuration currentRelativePosition() const;
    virtual int trackCount() const;
    virtual std::uint32_t timeResolution() const;
    virtual void loadMIDIFile(const std::string &filename);
    /// Loads into a scratch sequence first: a file that fails to load keeps the old tracks.
    virtual void loadMIDIFile(const std::filesystem::path &fileURL);
    virtual void addMIDIFileTracks(const std::string &filename, bool useExistingSequencerLength = true);
    virtual void addMIDIFileTracks(const std::filesystem::path &fileURL, bool useExistingSequencerLength = true);
    virtual void addMusicTrackNoteData(const SXAppleSequencer &from, bool useExistingSequencerLength = true);
    virtual void initTracks();
    virtual void removeTracks();
    /// None when no track could be made.
    virtual std::shared_ptr<SXMusicTrack> newTrack(const std::string &name = "Unnamed");
    virtual void deleteTrack(int trackIndex);
    virtual void clearRange(const SXDuration &start, const SXDuration &duration);
    virtual void setTime(double time);
    /// The sequence as Standard MIDI File bytes at 480 ticks per quarter note.
    virtual std::optional<std::vector<std::uint8_t>> genData() const;
    virtual void debug() const;
    virtual void setGlobalMIDIOutput(MIDIEndpointRef endpoint);
    virtual SXDuration nearestQuantizedPosition(double quantizationInBeats) const;
    virtual SXDuration previousQuantizedPosition(double quantizationInBeats) const;
    virtual SXDuration nextQuantizedPosition(double quantizationInBeats) const;
    virtual std::vector<SXDuration> quantizedPositions(double quantizationInBeats) const;

    /// The player, for tests that drive it by the host clock.
    MusicPlayer player() const { return musicPlayer_.value_or(nullptr); }

  private:
    std::optional<MusicPlayer> musicPlayer_;
    bool loopEnabled_ = false;

    std::optional<MusicTrack> tempoTrack() const;
    void deleteTempoEvents(MusicTrack tempoTrack) const;
};
