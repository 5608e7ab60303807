// The conductor's MIDI side: notes, learned controllers, the wheels and the sustain pedal.

#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"

namespace {
// Controller numbers assigned by the MIDI standard; they act in addition to whatever controllers
// the controls have learned.
constexpr std::uint8_t kModulationWheel = 1;
constexpr std::uint8_t kDamperPedal = 64;
} // namespace

bool Conductor::passesChannelFilter(std::uint8_t channel) const noexcept
{
    // Omni mode lets every channel through; otherwise the channel must equal the chosen input
    // channel. This also runs on the render thread, so it reads both settings without taking a
    // lock.
    return omniMode.load() || channel == midiChannelIn.load();
}

void Conductor::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                   SXMIDIPortID portID, MIDITimeStamp offset)
{
    if (!passesChannelFilter(channel)) {
        return;
    }
    // MIDI allows a note-on with velocity 0 to mean note-off, so it takes the note-off path,
    // including its hold check.
    if (velocity == 0) {
        receivedMIDINoteOff(noteNumber, velocity, channel, portID, 0);
        return;
    }
    tessalyPiano->core->play(noteNumber, velocity, channel, offset);
    // Sent only on this path, so that listeners learn of keys played over MIDI; playNote, the
    // render-thread counterpart, posts nothing.
    LocalNotificationCenter::shared().center.post(TessalyPianoNotification::keyPressedViaMIDI,
                                                  announcer(),
                                                  PropertyList::Dictionary{{"key", PropertyList(std::int64_t(noteNumber))}});
}

void Conductor::receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t, std::uint8_t channel, SXMIDIPortID,
                                    MIDITimeStamp offset)
{
    // In hold mode the release is dropped altogether: the note keeps sounding and listeners are
    // not told that the key went up.
    if (!passesChannelFilter(channel) || holdMode.load()) {
        return;
    }
    tessalyPiano->core->stop(noteNumber, channel, offset);
    LocalNotificationCenter::shared().center.post(TessalyPianoNotification::keyReleasedViaMIDI,
                                                  announcer(),
                                                  PropertyList::Dictionary{{"key", PropertyList(std::int64_t(noteNumber))}});
}

void Conductor::receivedMIDIController(std::uint8_t c, std::uint8_t value, std::uint8_t channel, SXMIDIPortID,
                                       MIDITimeStamp)
{
    controller(c, value, channel, false);
}

void Conductor::receivedMIDIPitchWheel(std::uint16_t value, std::uint8_t, SXMIDIPortID, MIDITimeStamp)
{
    pitchWheel(value, false);
}

void Conductor::receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, SXMIDIPortID, MIDITimeStamp)
{
    if (!passesChannelFilter(channel)) {
        return;
    }
    // A program number without a matching preset leaves the sound as it is. A match goes through
    // the full loadPreset, so it also becomes the current preset and is announced.
    if (const auto preset = presetsList->presetForProgramChange(program)) {
        loadPreset(*preset, false);
    }
}

// The unit's entry points, on the render thread.

void Conductor::playNote(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                         std::uint64_t offset) noexcept
{
    // Goes straight to the generator bank, without the channel filter and without a notification.
    tessalyPiano->core->play(noteNumber, velocity, channel, offset);
}

void Conductor::stopNote(std::uint8_t noteNumber, std::uint8_t channel, std::uint64_t offset) noexcept
{
    tessalyPiano->core->stop(noteNumber, channel, offset);
}

void Conductor::receivedMIDIController(std::uint8_t c, std::uint8_t value, std::uint8_t channel,
                                       std::uint64_t) noexcept
{
    // The final true marks the render thread: nodes are changed at once, while parameter updates
    // and notifications are queued for deliverRenderThreadWork.
    controller(c, value, channel, true);
}

void Conductor::receivedMIDIPitchWheel(std::uint16_t value, std::uint8_t, std::uint64_t) noexcept
{
    pitchWheel(value, true);
}

// Shared handling.

void Conductor::setControl(TessalyPianoParameter &c, float value, bool rendering) noexcept
{
    // Off the render thread, setting the parameter is enough, because the tree's observer
    // installed in make applies the value to the nodes. While rendering, the nodes are set
    // directly and the parameter object catches up later.
    if (rendering) {
        setControlWhileRendering(c, value);
    } else {
        c.param->setValue(value);
    }
}

void Conductor::controller(std::uint8_t c, std::uint8_t value, std::uint8_t channel, bool rendering) noexcept
{
    if (!passesChannelFilter(channel)) {
        return;
    }
    // Maps 0 to 127 onto 0 to 1, so 127 gives exactly 1 and 64 about 0.504.
    const float learned = float(value) / 127.0f;
    // No break here: one controller number may drive several controls. Learned controls come first
    // and do not stop the fixed roles below, so a control that has learned number 1 moves together
    // with the wheel.
    for (TessalyPianoParameter *control : controls_) {
        if (control->answersController(c)) {
            setControl(*control, learned, rendering);
        }
    }
    if (c == kModulationWheel) {
        modWheel(value, rendering);
        if (rendering) {
            // For this kind, delivery reads just the value; the parameter field is filled with
            // volume because it needs some case.
            defer({Deferred::Kind::modWheel, BaseParameter::volume, float(value)});
        } else {
            LocalNotificationCenter::shared().center.post(
                TessalyPianoNotification::modWheelViaMIDI, announcer(),
                PropertyList::Dictionary{{"modwheel", PropertyList(std::int64_t(value))}});
        }
    } else if (c == kDamperPedal) {
        // The pedal is a switch split at the middle of the range: 63 is up, 64 is down.
        setSustainPedal(value > 63);
    }
}

void Conductor::pitchWheel(std::uint16_t value, bool rendering) noexcept
{
    // The 14-bit wheel rests at 8192, which gives 0.5; the largest value, 16383, stays just under
    // 1.
    const auto position = float(double(value) / 16384.0);
    handlePitchBend(position);
    if (rendering) {
        defer({Deferred::Kind::pitchBend, BaseParameter::volume, position});
    } else {
        LocalNotificationCenter::shared().center.post(TessalyPianoNotification::pitchBendViaMIDI,
                                                      announcer(),
                                                      PropertyList::Dictionary{{"pitchBend", PropertyList(position)}});
    }
}

void Conductor::handlePitchBend(float position) noexcept
{
    const double x = double(position);
    // The two halves have separate ranges. With an upper range of 2, position 0.75 gives 0.25 * 2
    // * 2 = 1 semitone; with a lower range of 2, position 0 gives -2. The centre gives 0 for both.
    const double bend = x >= 0.5 ? (x - 0.5) * double(pitchBendUpperSemitones.load()) * 2
                                 : (x - 0.5) * double(pitchBendLowerSemitones.load()) * 2;
    GeneratorBank &bank = *tessalyPiano->core;
    // Kept in the bank so that a later tuning change can add the wheel's bend again instead of
    // cancelling it.
    bank.sampler1PitchBend = double(float(bend));
    bank.sampler1->setPitchBend((bank.globalbend + bank.sampler1PitchBend) + bank.sampler1Detune);
    // Both layers bend: bending one alone detunes it against the other.
    bank.sampler2->setPitchBend((bank.globalbend + bank.sampler2PitchAdjust + bank.sampler1PitchBend) +
                                bank.sampler2Detune);
}

void Conductor::handleModWheel(std::uint8_t value) noexcept
{
    modWheel(value, false);
}

void Conductor::modWheel(std::uint8_t value, bool rendering) noexcept
{
    modValue.store(value);
    const float m = float(value) / 127.0f;
    // In tremolo mode the wheel acts as the tremolo depth control and returns early, leaving the
    // vibrato depth at the 0 set by setModwheelDest.
    if (modwheelDest() == ModwheelDestination::tremolo) {
        setControl(tremoloDepthControl, m, rendering);
        // The control's new value was queued by setControl just before, so this notification is
        // queued after it.
        if (rendering) {
            defer({Deferred::Kind::parameterNotification, BaseParameter::tremoloDepth, m});
        } else {
            postParameterNotification(BaseParameter::tremoloDepth, m);
        }
        return;
    }
    // Full wheel travel reaches vibratoSemitones, and 0 removes the vibrato. Both pitched layers
    // get the same depth so that they stay in tune with each other.
    const double depth = tessalyPiano->vibratoSemitones * double(m);
    tessalyPiano->core->sampler1->setVibratoDepth(depth);
    tessalyPiano->core->sampler2->setVibratoDepth(depth);
}

void Conductor::setSustainPedal(bool down) noexcept
{
    GeneratorBank &bank = *tessalyPiano->core;
    // All three samplers get the pedal; leaving one out would let its layer stop while the others
    // are held.
    bank.sampler1->sustainPedal(down);
    bank.sampler2->sustainPedal(down);
    bank.noiseSampler->sustainPedal(down);
}

std::vector<MIDICCDefinition> Conductor::midiCCDefinitions() const
{
    std::vector<MIDICCDefinition> definitions;
    for (const TessalyPianoParameter *c : controls_) {
        // Keyed by identifier, which is what applyMIDICCDefinitions matches when the list is read
        // back.
        definitions.push_back({identifier(c->baseParameter), c->midiControllers()});
    }
    return definitions;
}

void Conductor::applyMIDICCDefinitions(const std::vector<MIDICCDefinition> &definitions)
{
    for (const auto &definition : definitions) {
        for (TessalyPianoParameter *c : controls_) {
            // Controls that no definition names keep their controllers, and an unknown identifier
            // is skipped. If an identifier appears twice, the later entry is applied last.
            if (identifier(c->baseParameter) == definition.identifier) {
                c->setMidiControllers(definition.ccs);
                break;
            }
        }
    }
}
