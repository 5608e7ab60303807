#pragma once

// Several sequencer tracks played in step, one per target node, filled by hand or from a
// Standard MIDI File.

#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"
#include "Sonorix/Sequencing/Sequencer/SXSequencerTrack.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class SXSequencer {
  public:
    /// One track per node, in order; with none, logs a reminder and starts empty.
    explicit SXSequencer(std::optional<std::vector<std::shared_ptr<SXNode>>> targetNodes);
    explicit SXSequencer(const std::shared_ptr<SXNode> &targetNode);
    SXSequencer(const std::filesystem::path &midiFileURL, std::optional<std::vector<std::shared_ptr<SXNode>>> targetNodes);
    virtual ~SXSequencer() = default;

    std::vector<std::shared_ptr<SXSequencerTrack>> tracks;

    /// The first track's; 0 without one.
    virtual double tempo() const;
    virtual void setTempo(double bpm);
    /// The shortest track's; 0 without tracks.
    virtual double length() const;
    virtual void setLength(double beats);
    virtual bool loopEnabled() const;
    virtual void setLoopEnabled(bool on);
    virtual bool isPlaying() const;

    virtual void play();
    virtual void playFromStart();
    virtual void playAfterDelay(double beats);
    virtual void stop();
    virtual void rewind();
    virtual void load(const std::filesystem::path &midiFileURL);
    /// Fills the tracks from the file's tracks, in order, and gives them all the longest
    /// loaded length, so that no track's later notes are cut off.
    virtual void load(const SXMIDIFile &midiFile);
    virtual void add(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double position,
                     double duration, int trackIndex);
    virtual void add(const SXMIDIEvent &event, double position, int trackIndex);
    virtual void clear();
    virtual void seek(double beats);
    virtual void pause() { stop(); }
    virtual std::shared_ptr<SXSequencerTrack> getTrackFor(const std::shared_ptr<SXNode> &node) const;
    virtual std::shared_ptr<SXSequencerTrack> addTrack(const std::shared_ptr<SXNode> &node);

  private:
    bool indexInRange(int trackIndex) const;
};
