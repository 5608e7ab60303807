#pragma once

#include "Sonorix/MIDI/Listeners/SXMIDIBeatObserver.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITempoListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITempoObserver.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDINoteDuration.hpp"

#include <memory>
#include <optional>
#include <vector>

class SXMIDI;

/// One track of a MIDI file as notes for drawing: start, end and number of each, with the
/// lowest and highest note, the range, the end of the track and the tempo. Nothing is cached:
/// every member is computed afresh from the track.
///
/// Construction opens ports on the shared MIDI manager and registers a tempo listener of the
/// map's own there, observed by the map (weakly, so the manager never keeps a map alive). The
/// map takes its tempo listener out of the manager when released.
class SXMIDIFileTrackNoteMap : public SXMIDITempoObserver,
                               public SXMIDIBeatObserver,
                               public std::enable_shared_from_this<SXMIDIFileTrackNoteMap> {
  public:
    static std::shared_ptr<SXMIDIFileTrackNoteMap> make(const SXMIDIFile &midiFile, int trackNum);
    ~SXMIDIFileTrackNoteMap() override;
    SXMIDIFileTrackNoteMap(const SXMIDIFileTrackNoteMap &) = delete;
    SXMIDIFileTrackNoteMap &operator=(const SXMIDIFileTrackNoteMap &) = delete;

    const std::optional<SXMIDIFileTrack> &midiTrack() const { return midiTrack_; }
    const std::optional<SXMIDIFile> &midiFile() const { return midiFile_; }
    std::optional<int> trackNum() const { return trackNum_; }
    const std::shared_ptr<SXMIDI> &midi() const { return midi_; }
    const std::shared_ptr<SXMIDITempoListener> &tempoListener() const { return tempoListener_; }

    /// 0 with fewer than two notes.
    virtual int loNote() const;
    virtual int hiNote() const;
    /// hiNote − loNote + 1.
    virtual int noteRange() const;
    /// Beats per minute from the first set-tempo event; 120 without one.
    virtual double currentTempo() const;
    /// The end of the note that ended last; 0 without notes.
    virtual double endOfTrack() const;
    /// The notes of the first note-on and note-off statuses met, in the order they ended.
    virtual std::vector<std::shared_ptr<SXMIDINoteDuration>> noteList() const;

  protected:
    SXMIDIFileTrackNoteMap(const SXMIDIFile &midiFile, int trackNum);

  private:
    class Relay;
    void registerWithListeners();

    std::optional<SXMIDIFileTrack> midiTrack_;
    std::optional<SXMIDIFile> midiFile_;
    std::optional<int> trackNum_;
    std::shared_ptr<SXMIDI> midi_;
    std::shared_ptr<SXMIDITempoListener> tempoListener_;
    std::shared_ptr<Relay> relay_;
};
