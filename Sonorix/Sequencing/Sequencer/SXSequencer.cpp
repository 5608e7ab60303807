/*
 * Holds a list of tracks and passes each transport call on to them in list order. Tempo, loop
 * state and play state are read from the first track alone, so they speak for the others only
 * while all are set together. Loading pairs file tracks with sequencer tracks by index and creates
 * none, so the tracks must be added first.
 */
#include "Sonorix/Sequencing/Sequencer/SXSequencer.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <string>

SXSequencer::SXSequencer(std::optional<std::vector<std::shared_ptr<SXNode>>> targetNodes)
{
    if (!targetNodes) {
        SXLog({"no nodes connected to sequencer at init - be sure to connect some via addTrack"});
        return;
    }
    for (const auto &node : *targetNodes) {
        addTrack(node);
    }
}

SXSequencer::SXSequencer(const std::shared_ptr<SXNode> &targetNode)
    : SXSequencer(std::vector<std::shared_ptr<SXNode>>{targetNode})
{
}

SXSequencer::SXSequencer(const std::filesystem::path &midiFileURL,
                         std::optional<std::vector<std::shared_ptr<SXNode>>> targetNodes)
    : SXSequencer(std::move(targetNodes))
{
    // The delegated constructor has already made the tracks this fills. During construction the
    // call reaches this class's own load, not an override in a derived class.
    load(midiFileURL);
}

double SXSequencer::tempo() const { return tracks.empty() ? 0.0 : tracks.front()->tempo(); }
void SXSequencer::setTempo(double bpm)
{
    for (const auto &track : tracks) {
        track->setTempo(bpm);
    }
}

double SXSequencer::length() const
{
    if (tracks.empty()) {
        return 0.0;
    }
    // Starting from a real track's length avoids an artificial upper bound: lengths 8, 4 and 6
    // give 4.
    double shortest = tracks.front()->length();
    for (const auto &track : tracks) {
        shortest = std::min(shortest, track->length());
    }
    return shortest;
}

void SXSequencer::setLength(double beats)
{
    for (const auto &track : tracks) {
        track->setLength(beats);
    }
}

bool SXSequencer::loopEnabled() const { return !tracks.empty() && tracks.front()->loopEnabled(); }
void SXSequencer::setLoopEnabled(bool on)
{
    for (const auto &track : tracks) {
        track->setLoopEnabled(on);
    }
}
bool SXSequencer::isPlaying() const { return !tracks.empty() && tracks.front()->isPlaying(); }

void SXSequencer::play()
{
    for (const auto &track : tracks) {
        track->play();
    }
}
void SXSequencer::playFromStart()
{
    for (const auto &track : tracks) {
        track->playFromStart();
    }
}
void SXSequencer::playAfterDelay(double beats)
{
    for (const auto &track : tracks) {
        track->playAfterDelay(beats);
    }
}
void SXSequencer::stop()
{
    for (const auto &track : tracks) {
        track->stop();
    }
}
void SXSequencer::rewind()
{
    for (const auto &track : tracks) {
        track->rewind();
    }
}
void SXSequencer::clear()
{
    for (const auto &track : tracks) {
        track->clear();
    }
}
void SXSequencer::seek(double beats)
{
    for (const auto &track : tracks) {
        track->seek(beats);
    }
}

void SXSequencer::load(const std::filesystem::path &midiFileURL) { load(SXMIDIFile(midiFileURL)); }

void SXSequencer::load(const SXMIDIFile &midiFile)
{
    const auto fileTracks = midiFile.tracks();
    const std::size_t F = fileTracks.size();
    const std::size_t T = tracks.size();
    // The counts are unsigned, so each subtraction sits behind the comparison that keeps it from
    // wrapping. With 5 file tracks and 3 sequencer tracks, 2 are dropped.
    if (T < F) {
        SXLog({"Error: Track count and file track count do not match, dropped " + std::to_string(F - T) + " tracks"});
    }
    if (F < T) {
        SXLog({"Error: Track count less than file track count, ignoring " + std::to_string(T - F) + " nodes"});
    }
    double longest = 0.0;
    // Only paired tracks are cleared and refilled. A sequencer track beyond the file's count keeps
    // its events, though the shared length set at the end applies to it too.
    for (std::size_t i = 0; i < std::min(F, T); ++i) {
        const auto &track = tracks[i];
        track->clear();
        double lastEventBeat = 0.0;
        for (const SXMIDIEvent &event : fileTracks[i].channelEvents()) {
            // An event without a position has no beat to be placed at and is skipped. Taking the
            // maximum means the events need not come in time order.
            if (event.positionInBeats) {
                track->add(event, *event.positionInBeats);
                lastEventBeat = std::max(lastEventBeat, *event.positionInBeats);
            }
        }
        const auto metaEvents = fileTracks[i].metaEvents();
        // A track without a placed last meta event plays up to its last event.
        double trackLength = lastEventBeat;
        if (!metaEvents.empty() && metaEvents.back().positionInBeats) {
            trackLength = *metaEvents.back().positionInBeats;
        }
        track->setLength(trackLength);
        longest = std::max(longest, trackLength);
    }
    // The common length is known only after every pair has been measured: lengths 16 and 12 leave
    // all tracks at 16. With no pairs, longest is still 0 and would cut the existing tracks to
    // nothing, so their lengths are left alone.
    if (std::min(F, T) > 0) {
        setLength(longest);
    }
}

bool SXSequencer::indexInRange(int trackIndex) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (trackIndex >= 0 && std::size_t(trackIndex) < tracks.size()) {
        return true;
    }
    SXLog({"Track index " + std::to_string(trackIndex) + " out of range (sequencer has " +
           std::to_string(tracks.size()) + " tracks)"});
    return false;
}

void SXSequencer::add(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double position,
                      double duration, int trackIndex)
{
    if (indexInRange(trackIndex)) {
        tracks[std::size_t(trackIndex)]->add(noteNumber, velocity, channel, position, duration);
    }
}

void SXSequencer::add(const SXMIDIEvent &event, double position, int trackIndex)
{
    if (indexInRange(trackIndex)) {
        tracks[std::size_t(trackIndex)]->add(event, position);
    }
}

std::shared_ptr<SXSequencerTrack> SXSequencer::getTrackFor(const std::shared_ptr<SXNode> &node) const
{
    // Nodes are compared by identity. When several tracks share a node, the earliest in the list
    // is returned, and null when none has it.
    for (const auto &track : tracks) {
        if (track->targetNode() == node) {
            return track;
        }
    }
    return nullptr;
}

std::shared_ptr<SXSequencerTrack> SXSequencer::addTrack(const std::shared_ptr<SXNode> &node)
{
    auto track = SXSequencerTrack::make(node);
    tracks.push_back(track);
    return track;
}
