/*
 * Turns queued note, pedal and envelope requests into sound from a fixed bank of voices. Requests
 * wait in one queue until render drains it through perform; noteOn, noteOff and pedal then pick
 * voices, and renderChunk lets each busy voice add its frames to the outputs. All voices share the
 * wave stacks, the parameter records and one vibrato oscillator. Each event advances eventCounter,
 * and the stamps it leaves on the voices decide which one is stolen when none is free. init has to
 * come before the first render, which until then returns without touching the outputs.
 */
#include "Sonorix/Engines/SXCoreSynth.hpp"

#include <cmath>

namespace SonorixCore {

namespace {

constexpr int stackTableSize = 1024;
constexpr int lfoTableSize = 256;
constexpr float lfoFrequency = 5.0f;
// Has to stay the inverse of chunkFrames: at 48000 Hz it gives 3000 control steps per second.
constexpr double chunkRateRatio = 0.0625; // one step per 16 frames

// Six straight segments: start 0, release 5; the voices start, release and restart it with
// their other envelopes.
constexpr std::array<EnvelopeSegmentParameters, 6> segmentValues{{
    {0.0f, 0.2f, 0.01f},
    {0.2f, 0.2f, 1.0f},
    {0.2f, 0.0f, 0.5f},
    {0.0f, 1.0f, 0.1f},
    {1.0f, 0.0f, 0.5f},
    {0.0f, 0.0f, 0.5f},
}};

} // namespace

// The voices are handed addresses of the stacks and records beside them, so this struct lives on
// the heap and has to stay put while they are in use.
struct SXCoreSynth::InternalData {
    std::array<SynthVoice, voiceCount> voices;
    WaveStack sawtoothStack;
    WaveStack pulseStack;
    WaveStack triangleStack;
    FunctionTableOscillator vibratoLFO;
    SustainPedalLogic pedalLogic;
    SynthVoiceParameters voiceParameters;
    ADSREnvelopeParameters ampEnvelopeParameters;
    ADSREnvelopeParameters filterEnvelopeParameters;
    // A writable copy of the constant table, because segmentParameters is set up with a pointer
    // into it.
    std::array<EnvelopeSegmentParameters, 6> segments = segmentValues;
    EnvelopeParameters segmentParameters;

    InternalData()
    {
        // Binding happens once, here; init later changes the values inside the two records without
        // binding again.
        for (SynthVoice &voice : voices) {
            voice.bind(ampEnvelopeParameters, filterEnvelopeParameters);
        }
    }
};

SXCoreSynth::SXCoreSynth() : data(std::make_unique<InternalData>())
{
    // The envelope records' own starting values: no durations, full sustain.
    for (int s = 0; s < SynthCommand::settingCount; ++s) {
        const bool sustain = s == SynthCommand::ampSustain || s == SynthCommand::filterSustain;
        // The array has no initialiser of its own, and a getter may run before init, so every
        // entry needs this store.
        envelopeValues[std::size_t(s)].store(sustain ? 1.0f : 0.0f, std::memory_order_relaxed);
    }
}

SXCoreSynth::~SXCoreSynth() = default;

int32_t SXCoreSynth::init(double sampleRate)
{
    InternalData &d = *data;
    // One scratch table serves all three waveforms, so each stack has to be built before the next
    // waveform overwrites the data.
    FunctionTable table;
    table.init(stackTableSize);
    table.sawtooth(0.2f);
    d.sawtoothStack.initStack(table.table.data(), 512);
    table.square(0.4f, 0.01f);
    d.pulseStack.initStack(table.table.data(), 512);
    table.triangle(0.5f);
    d.triangleStack.initStack(table.table.data(), 512);

    // Envelope durations count render chunks, not frames.
    const auto chunkRate = float(sampleRate * chunkRateRatio);
    d.ampEnvelopeParameters.rateHz = chunkRate;
    d.filterEnvelopeParameters.rateHz = chunkRate;
    // What was queued before is either in the stored values or a note that must not play.
    SynthCommand dropped;
    while (commands.pop(dropped)) {
    }
    // Steps depend on the rate, so the stored seconds are converted afresh on each init: 0.5 s is
    // 1500 steps at 48000 Hz but 1378.125 at 44100 Hz. Both rateHz fields must be set by now.
    for (int s = 0; s < SynthCommand::settingCount; ++s) {
        applyEnvelope(SynthCommand::Setting(s), envelopeValue(SynthCommand::Setting(s)));
    }

    d.vibratoLFO.cycleTable.sinusoid(1.0f);
    // The oscillator steps once per chunk, so it is given the chunk rate instead of the frame
    // rate.
    d.vibratoLFO.init(chunkRate, lfoFrequency, lfoTableSize);
    d.voiceParameters = SynthVoiceParameters{};
    d.segments = segmentValues;
    d.segmentParameters.init(chunkRate, int32_t(d.segments.size()), d.segments.data(), 3, 0, 5);
    for (SynthVoice &voice : d.voices) {
        voice.init(sampleRate, &d.sawtoothStack, &d.pulseStack, &d.triangleStack, &d.voiceParameters,
                   &d.segmentParameters);
    }
    d.pedalLogic = SustainPedalLogic{};
    eventCounter = 0;
    // Pairs with the acquire load in isInitialised: a thread that reads true also sees everything
    // built above.
    initialised.store(true, std::memory_order_release);
    return 0;
}

const SynthVoice &SXCoreSynth::voice(int index) const noexcept
{
    // The index is not checked; it must lie in 0 to voiceCount - 1.
    return data->voices[std::size_t(index)];
}

// MARK: queued requests

bool SXCoreSynth::playNote(uint32_t noteNumber, uint32_t velocity, float noteFrequency) noexcept
{
    return commands.push({SynthCommand::Kind::playNote, false, 0, noteNumber, velocity, noteFrequency});
}

bool SXCoreSynth::stopNote(uint32_t noteNumber, bool immediate) noexcept
{
    return commands.push({SynthCommand::Kind::stopNote, immediate, 0, noteNumber, 0, 0});
}

bool SXCoreSynth::sustainPedal(bool down) noexcept
{
    return commands.push({SynthCommand::Kind::sustainPedal, down, 0, 0, 0, 0});
}

bool SXCoreSynth::setEnvelope(SynthCommand::Setting setting, float value) noexcept
{
    // Before the first init the stored value is all there is: init applies it.
    if (isInitialised() &&
        !commands.push({SynthCommand::Kind::envelopeTime, false, uint8_t(setting), 0, 0, value})) {
        return false;
    }
    envelopeValues[setting].store(value, std::memory_order_relaxed);
    return true;
}

// MARK: render thread

void SXCoreSynth::perform(const SynthCommand &command) noexcept
{
    switch (command.kind) {
    case SynthCommand::Kind::playNote:
        noteOn(command.note, command.velocity, command.value);
        break;
    case SynthCommand::Kind::stopNote:
        noteOff(command.note, command.flag);
        break;
    case SynthCommand::Kind::sustainPedal:
        pedal(command.flag);
        break;
    case SynthCommand::Kind::envelopeTime:
        // The setting arrives as a plain uint8_t and perform is public, so the range is checked
        // before the cast to the enum.
        if (command.setting < SynthCommand::settingCount) {
            applyEnvelope(SynthCommand::Setting(command.setting), command.value);
        }
        break;
    }
}

void SXCoreSynth::applyEnvelope(SynthCommand::Setting setting, float value) noexcept
{
    InternalData &d = *data;
    // Relies on the enum's order: the four amp settings (0 to 3) come before the four filter ones.
    const bool amp = setting <= SynthCommand::ampRelease;
    ADSREnvelopeParameters &p = amp ? d.ampEnvelopeParameters : d.filterEnvelopeParameters;
    switch (setting) {
    case SynthCommand::ampAttack:
    case SynthCommand::filterAttack:
        // Seconds become control steps: 0.25 s at 3000 steps per second is 750.
        p.attackSteps = p.rateHz * value;
        break;
    case SynthCommand::ampDecay:
    case SynthCommand::filterDecay:
        p.decaySteps = p.rateHz * value;
        break;
    case SynthCommand::ampSustain:
    case SynthCommand::filterSustain:
        p.sustainRatio = value;
        break;
    case SynthCommand::ampRelease:
    case SynthCommand::filterRelease:
        p.releaseSteps = p.rateHz * value;
        break;
    case SynthCommand::settingCount:
        return;
    }
    // The record is shared, but each voice's envelope still has to be told of the change, free
    // voices included.
    for (SynthVoice &voice : d.voices) {
        (amp ? voice.ampEnvelope : voice.filterEnvelope).updateParams();
    }
}

void SXCoreSynth::noteOn(uint32_t noteNumber, uint32_t velocity, float noteFrequency) noexcept
{
    // Counting first gives this note a stamp of its own, so voices from earlier events have an age
    // above 0 in play and can be stolen.
    ++eventCounter;
    data->pedalLogic.keyDownAction(noteNumber);
    play(noteNumber, velocity, noteFrequency);
}

void SXCoreSynth::play(uint32_t noteNumber, uint32_t velocity, float noteFrequency) noexcept
{
    // Velocity 127 gives 1.0 and 64 about 0.504. play does not advance eventCounter itself, so
    // direct calls in a row share one stamp.
    const float volume = float(velocity) / 127.0f;
    // A note that already has a voice reuses it, so stop and pedal need to look up just one voice
    // per note. The frequency passed in is not used in this case.
    if (SynthVoice *voice = voicePlaying(int32_t(noteNumber))) {
        voice->restart(eventCounter, volume);
        return;
    }
    auto &voices = data->voices;
    for (SynthVoice &voice : voices) {
        if (voice.noteNumber < 0) {
            voice.start(eventCounter, noteNumber, noteFrequency, volume);
            return;
        }
    }
    // Steal the voice that has waited longest since its last event, preferring one that is
    // already releasing; ties go to the lower index, and a voice of this very event is spared.
    SynthVoice *victim = nullptr;
    uint32_t oldest = 0;
    for (SynthVoice &voice : voices) {
        // Unsigned subtraction survives the counter's wrap: counter 2 and stamp 4294967295 give
        // age 3.
        const uint32_t age = eventCounter - voice.event;
        if (voice.ampEnvelope.isReleasing() && age > oldest) {
            victim = &voice;
            oldest = age;
        }
    }
    // No releasing voice qualified, so oldest is still 0 and the second pass weighs all voices
    // from scratch.
    if (victim == nullptr) {
        for (SynthVoice &voice : voices) {
            const uint32_t age = eventCounter - voice.event;
            if (age > oldest) {
                victim = &voice;
                oldest = age;
            }
        }
    }
    // Null when every voice carries the current stamp; the new note is then dropped.
    if (victim != nullptr) {
        victim->restart(eventCounter, noteNumber, noteFrequency, volume);
    }
}

void SXCoreSynth::noteOff(uint32_t noteNumber, bool immediate) noexcept
{
    ++eventCounter;
    // When keyUpAction answers false the voice sounds on, and pedal(false) releases it if the
    // logic still reports the note as sustaining.
    if (immediate || data->pedalLogic.keyUpAction(noteNumber)) {
        stop(noteNumber, immediate);
    }
}

void SXCoreSynth::stop(uint32_t noteNumber, bool immediate) noexcept
{
    SynthVoice *voice = voicePlaying(int32_t(noteNumber));
    // Not an error: the voice may have finished or been stolen before its key came up.
    if (voice == nullptr) {
        return;
    }
    if (immediate) {
        voice->stop(eventCounter);
    } else {
        voice->release(eventCounter);
    }
}

void SXCoreSynth::pedal(bool down) noexcept
{
    ++eventCounter;
    SustainPedalLogic &logic = data->pedalLogic;
    if (down) {
        logic.pedalDown();
        return;
    }
    // The logic is asked before pedalUp, while it still counts the pedal as down. Voices released
    // here share one stamp, so they tie in age when play looks for one to steal.
    for (uint32_t note = 0; note < noteCount; ++note) {
        if (logic.isNoteSustaining(note)) {
            if (SynthVoice *voice = voicePlaying(int32_t(note))) {
                voice->release(eventCounter);
            }
        }
    }
    logic.pedalUp();
}

SynthVoice *SXCoreSynth::voicePlaying(int32_t noteNumber) noexcept
{
    // Free voices carry a negative number, so without this test a negative argument would match
    // one of them.
    if (noteNumber < 0) {
        return nullptr;
    }
    for (SynthVoice &voice : data->voices) {
        if (voice.noteNumber == noteNumber) {
            return &voice;
        }
    }
    return nullptr;
}

void SXCoreSynth::render(uint32_t, uint32_t frameCount, float *const outputs[2]) noexcept
{
    if (!isInitialised()) {
        return;
    }
    SynthCommand command;
    // Everything queued is carried out before the first frame, so requests take effect at
    // render-call boundaries, not at a frame within the call.
    while (commands.pop(command)) {
        perform(command);
    }
    // 40 frames become chunks of 16, 16 and 8, each of them one control step.
    for (uint32_t done = 0; done < frameCount; done += chunkFrames) {
        const uint32_t frames = std::min(chunkFrames, frameCount - done);
        renderChunk(frames, outputs[0] + done, outputs[1] + done);
    }
}

void SXCoreSynth::renderChunk(uint32_t frames, float *left, float *right) noexcept
{
    InternalData &d = *data;
    // Stepped once per chunk, even with no voice busy, so all voices share one vibrato phase and a
    // new note does not restart it.
    const float vibrato = d.vibratoLFO.step();
    const float deviation = std::fma(vibratoDepth, vibrato, pitchOffset);
    // Semitones to a frequency ratio: 12 gives 2.0, -12 gives 0.5.
    const auto multiplier = float(std::exp2(double(deviation) / 12.0));
    for (SynthVoice &voice : d.voices) {
        if (voice.noteNumber < 0) {
            continue;
        }
        // True means the voice has finished; it is freed and adds nothing for this chunk.
        if (voice.prepToGetSamples(masterVolume, multiplier, cutoffMultiple, cutoffEnvelopeStrength,
                                   linearResonance)) {
            // The voice that went idle is the one freed, whatever note another voice holds.
            ++eventCounter;
            voice.stop(eventCounter);
            continue;
        }
        voice.getSamples(int(frames), left, right);
    }
}

} // namespace SonorixCore
