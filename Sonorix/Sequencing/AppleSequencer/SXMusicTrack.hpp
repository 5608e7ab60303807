#pragma once

// One event track of a system music sequence, with a backup copy of its first content that
// `resetToInit` brings back; notes, controllers, bends and system-exclusive data at beats.

#include "Platform/AudioToolbox/MusicSequence.hpp"
#include "Sonorix/Sequencing/SXDuration.hpp"
#include "Sonorix/Sequencing/SXMIDINoteData.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SXAppleSequencer;

/// Handed each event of a track walk; the handler may delete the event through the iterator.
using SXMusicTrackEventHandler = std::function<void(MusicEventIterator iterator, MusicTimeStamp time,
                                                    MusicEventType type, const void *data, std::uint32_t size,
                                                    bool &deleted)>;

/// Walks the track from its first event, in time order; logs when no iterator can be made.
void iterateMusicTrack(MusicTrack track, const SXMusicTrackEventHandler &handler);
/// The same walk, silent; false when no iterator could be made.
bool walkMusicTrack(MusicTrack track, const SXMusicTrackEventHandler &handler);
/// Deletes every event the test picks, silently; false when no iterator could be made.
bool deleteMusicTrackEvents(MusicTrack track, const std::function<bool(MusicEventType type, const void *data)> &pick);

/// One event as the track holds it (a copy of its payload).
struct AppleMIDIEvent {
    double time = 0;
    std::uint32_t type = 0;
    std::optional<std::vector<std::uint8_t>> data;
    std::uint32_t dataSize = 0;
};

struct MIDIProgramChangeEvent {
    double time = 0;
    std::uint8_t channel = 0;
    std::uint8_t number = 0;
};

class SXMusicTrack {
  public:
    /// A new, empty track with a track-name event, in a sequencer of its own.
    explicit SXMusicTrack(const std::string &name = "Unnamed");
    /// Wraps the track after naming it; the backup copy lives in a sequencer of its own.
    SXMusicTrack(MusicTrack musicTrack, const std::string &name);
    /// Wraps the track unnamed; the backup copy lives in the given sequencer.
    SXMusicTrack(MusicTrack musicTrack, std::shared_ptr<SXAppleSequencer> sequencer);
    virtual ~SXMusicTrack() = default;

    std::optional<MusicTrack> internalMusicTrack;
    std::optional<MusicTrack> initMusicTrack;
    std::shared_ptr<SXAppleSequencer> sequencer;
    /// Copies of the handles taken at construction; the setters above leave them alone.
    std::optional<MusicTrack> trackPointer;
    std::optional<MusicTrack> initTrackPointer;

    virtual bool isNotEmpty() const { return !isEmpty(); }
    virtual double length() const;
    virtual double initLength() const;

    virtual void setNodeOutput(AUNode node);
    virtual void setLoopInfo(const SXDuration &duration, int numberOfLoops);
    /// Cuts the notes that start before the new length and end after it.
    virtual void setLength(const SXDuration &duration);
    virtual void setLengthSoft(const SXDuration &duration);
    virtual void clear();
    virtual void clearMetaEvents();
    virtual void clearSysExEvents();
    virtual void clearHelper(MusicEventType eventType, const std::string &from);
    virtual void clearNote(std::uint8_t note);
    virtual bool isEmpty() const;
    virtual void clearRange(const SXDuration &start, const SXDuration &duration);
    virtual void add(std::uint8_t noteNumber, std::uint8_t velocity, const SXDuration &position,
                     const SXDuration &duration, std::uint8_t channel = 0);
    virtual void add(const SXMIDINoteData &midiNoteData);
    virtual void replaceMIDINoteData(const std::vector<SXMIDINoteData> &noteData);
    virtual void addController(std::uint8_t controller, std::uint8_t value, const SXDuration &position,
                               std::uint8_t channel = 0);
    virtual void addAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, const SXDuration &position,
                               std::uint8_t channel = 0);
    virtual void addChannelAftertouch(std::uint8_t pressure, const SXDuration &position, std::uint8_t channel = 0);
    virtual void addSysEx(const std::vector<std::uint8_t> &data, const SXDuration &position);
    virtual void addPitchBend(int value, const SXDuration &position, std::uint8_t channel = 0);
    virtual void resetPitchBend(const SXDuration &position, std::uint8_t channel = 0);
    virtual std::vector<SXMIDINoteData> getMIDINoteData() const;
    virtual void copyAndMergeTo(const SXMusicTrack &musicTrack) const;
    virtual std::shared_ptr<SXMusicTrack> copyOf() const;
    virtual void resetToInit();
    virtual void setMIDIOutput(MIDIEndpointRef endpoint);

    // Listing, for debugging.
    std::optional<std::vector<AppleMIDIEvent>> getRawEventData(std::optional<std::uint32_t> ofType) const;
    std::optional<std::vector<AppleMIDIEvent>> eventData() const { return getRawEventData(std::nullopt); }
    std::optional<std::vector<AppleMIDIEvent>> noteData() const
    {
        return getRawEventData(kMusicEventType_MIDINoteMessage);
    }
    std::vector<MIDIProgramChangeEvent> programChangeEvents() const;
    /// A log line per event.
    void debug() const;

  private:
    std::string name_ = "Unnamed";
    void nameTrack();
    void takeBackup(MusicSequence into);
    void addChannelMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, const SXDuration &position);
    static double lengthOf(const std::optional<MusicTrack> &track);
    static void setLengthOf(MusicTrack track, double beats);
};
