/*
 * Hands each call on to one sequencer engine unit, held in internalAU, and keeps no notes, tempo
 * or position itself. The static make builds the track, has the unit created and stored in it, and
 * adds the track to the manager's internal connections. Later calls test the pointer first, so a
 * track left without an engine accepts them and keeps just its target node and its ramp duration.
 */
#include "Sonorix/Sequencing/Sequencer/SXSequencerTrack.hpp"

#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

// The settings are read once, here: a later change there does not reach a track already built.
SXSequencerTrack::SXSequencerTrack(Key) : rampDuration_(SXSettings::rampDuration()) {}

std::shared_ptr<SXSequencerTrack> SXSequencerTrack::make()
{
    auto track = std::make_shared<SXSequencerTrack>(Key{});
    registerComponent();
    // The track has to exist before its unit is asked for, as the callback writes the engine into
    // it.
    instantiateUnit(track, ComponentDescription, [](SXNode &node, const std::shared_ptr<AVAudioUnit> &avUnit) {
        // The cast gives null for a unit of any other class, and the track then stays without an
        // engine.
        static_cast<SXSequencerTrack &>(node).internalAU =
            std::dynamic_pointer_cast<SXSequencerEngine>(avUnit->audioUnit());
    });
    auto connections = SXManager::internalConnections();
    connections.push_back(track);
    SXManager::setInternalConnections(std::move(connections));
    return track;
}

std::shared_ptr<SXSequencerTrack> SXSequencerTrack::make(const std::shared_ptr<SXNode> &targetNode)
{
    // The engine comes first: setTarget passes the target on only if there is one to take it.
    auto track = make();
    track->setTarget(targetNode);
    return track;
}

double SXSequencerTrack::length() const { return internalAU ? internalAU->length() : 0.0; }
void SXSequencerTrack::setLength(double beats)
{
    if (internalAU) {
        internalAU->setLength(beats);
    }
}
double SXSequencerTrack::tempo() const { return internalAU ? internalAU->tempo() : 0.0; }
void SXSequencerTrack::setTempo(double bpm)
{
    if (internalAU) {
        internalAU->setTempo(bpm);
    }
}
double SXSequencerTrack::maximumPlayCount() const { return internalAU ? internalAU->maximumPlayCount() : 0.0; }
void SXSequencerTrack::setMaximumPlayCount(double count)
{
    if (internalAU) {
        internalAU->setMaximumPlayCount(count);
    }
}
bool SXSequencerTrack::seqEnabled() const { return internalAU && internalAU->seqEnabled(); }
void SXSequencerTrack::setSeqEnabled(bool on)
{
    if (internalAU) {
        internalAU->setSeqEnabled(on);
    }
}
bool SXSequencerTrack::loopEnabled() const { return internalAU && internalAU->loopEnabled(); }
void SXSequencerTrack::setLoopEnabled(bool on)
{
    if (internalAU) {
        internalAU->setLoopEnabled(on);
    }
}
bool SXSequencerTrack::isPlaying() const { return internalAU && internalAU->isPlaying(); }
double SXSequencerTrack::currentPosition() const { return internalAU ? internalAU->currentPosition() : 0.0; }

void SXSequencerTrack::setTarget(std::shared_ptr<SXNode> node)
{
    // Stored with or without an engine. The engine is given a plain pointer, which owns nothing;
    // this member is the track's own hold on the node behind it.
    targetNode_ = std::move(node);
    if (internalAU) {
        // The unit is looked up at this call only: a node that gains or changes its unit later has
        // to be set again. Null goes to the engine when there is no node or no unit.
        AUAudioUnit *target = nullptr;
        if (targetNode_ && targetNode_->avAudioUnit()) {
            target = targetNode_->avAudioUnit()->audioUnit().get();
        }
        internalAU->setTarget(target);
    }
}

void SXSequencerTrack::play()
{
    if (internalAU) {
        internalAU->start();
    }
}
void SXSequencerTrack::playFromStart()
{
    if (internalAU) {
        // Seeking before starting keeps a render cycle that falls between the two calls from
        // playing on from the old position.
        internalAU->seekTo(0);
        internalAU->start();
    }
}
void SXSequencerTrack::playAfterDelay(double beats)
{
    if (internalAU) {
        // A delay is a start from a negative beat: with 2 beats at 120 beats a minute the track
        // starts at beat -2 and reaches beat 0 a second later.
        internalAU->seekTo(-beats);
        internalAU->start();
    }
}
void SXSequencerTrack::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}
void SXSequencerTrack::rewind()
{
    if (internalAU) {
        internalAU->rewind();
    }
}
void SXSequencerTrack::seek(double beats)
{
    if (internalAU) {
        internalAU->seekTo(beats);
    }
}

void SXSequencerTrack::add(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t, double position,
                           double duration)
{
    if (!internalAU) {
        return;
    }
    // The engine ends a note at its end in whatever pass of the loop that falls.
    internalAU->addMIDINote(noteNumber, velocity, position, duration);
}

void SXSequencerTrack::add(SXMIDIStatus status, std::uint8_t data1, std::uint8_t data2, double position)
{
    if (internalAU) {
        internalAU->addMIDIEvent(status.byte(), data1, data2, position);
    }
}

void SXSequencerTrack::add(const SXMIDIEvent &event, double position)
{
    const auto data = event.data();
    // The size test must come first, as it guards the reads of data[0]. The high half of that byte
    // has to be 8 to 14: 0x93 gives 9 and passes, 0x45 gives 4 and 0xF8 gives 15, and both are
    // dropped.
    if (data.size() < 3 || (data[0] >> 4) < 8 || (data[0] >> 4) > 14) {
        return;
    }
    if (internalAU) {
        internalAU->addMIDIEvent(data[0], data[1], data[2], position);
    }
}

void SXSequencerTrack::removeEvent(double position)
{
    if (internalAU) {
        internalAU->removeEvent(position);
    }
}
void SXSequencerTrack::removeNote(double position)
{
    if (internalAU) {
        internalAU->removeNote(position);
    }
}
void SXSequencerTrack::clear()
{
    if (internalAU) {
        internalAU->clear();
    }
}
void SXSequencerTrack::stopPlayingNotes()
{
    if (internalAU) {
        internalAU->stopPlayingNotes();
    }
}

void SXSequencerTrack::setRampDuration(double seconds)
{
    // Kept even with no engine, so the getter returns the value last set.
    rampDuration_ = seconds;
    if (internalAU) {
        internalAU->setRampDuration(seconds);
    }
}
