/*
 * Keeps the parameters and the voices of a polysynth and mixes the sounding voices into the
 * output. There is one voice slot per note; those that sound are also linked in a list headed by
 * playingNotes, which noteOn() joins and endIfFaded() leaves. Each process() call steps the
 * rampers once into values_, runs the list and halves the mix. Notes arrive from MIDI events or
 * from commands, and both end in startNote().
 */
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthDSPKernel.hpp"

#include "Sonorix/DSP/Envelopes.hpp"

namespace {
// The first four addresses are the amplitude envelope in both families.
constexpr AUParameterAddress attackAddress = 0, decayAddress = 1, sustainAddress = 2, releaseAddress = 3;
} // namespace

SXPolysynthDSPKernel::Voice::Voice(SXPolysynthDSPKernel &owner) : kernel(owner)
{
    sp_adsr_create(&adsr);
}

SXPolysynthDSPKernel::Voice::~Voice()
{
    sp_adsr_destroy(&adsr);
}

void SXPolysynthDSPKernel::Voice::clear() noexcept
{
    stage = stageOff;
    amp = 0.0f;
}

void SXPolysynthDSPKernel::Voice::noteOn(uint8_t, uint8_t velocity, float) noexcept
{
    // Velocity 0 is a note off. The voice stays in the list and keeps rendering its release until
    // endIfFaded() removes it; a repeated note off changes nothing.
    if (velocity == 0) {
        if (stage == stageOn) {
            stage = stageRelease;
            gate = 0.0f;
        }
        return;
    }
    // Only a silent voice is initialised and linked, at the head of the list. One struck again
    // while it sounds or releases keeps its place and its envelope state; linking it twice would
    // turn the list into a loop.
    if (stage == stageOff) {
        init();
        next = kernel.playingNotes;
        prev = nullptr;
        if (next) {
            next->prev = this;
        }
        kernel.playingNotes = this;
        ++kernel.playingNotesCount;
    }
    stage = stageOn;
    gate = 1.0f;
}

void SXPolysynthDSPKernel::Voice::noteOn(uint8_t note, uint8_t velocity) noexcept
{
    noteOn(note, velocity, SXPolysynth::equalTemperament(note));
}

void SXPolysynthDSPKernel::Voice::takeEnvelope() noexcept
{
    adsr->attack = kernel.value(attackAddress);
    adsr->decay = kernel.value(decayAddress);
    adsr->sustain = kernel.value(sustainAddress);
    adsr->release = kernel.value(releaseAddress);
}

void SXPolysynthDSPKernel::Voice::endIfFaded() noexcept
{
    // The stage is tested as well as the level, because a voice at the start of its attack is also
    // close to 0.
    if (stage != stageRelease || !(double(amp) < double(releaseEnd))) {
        return;
    }
    // Clearing leaves next and prev alone, so they still serve for the unlinking below and for the
    // walk in process().
    clear();
    if (prev) {
        prev->next = next;
    } else {
        kernel.playingNotes = next;
    }
    // With three voices A, B, C and B ending, A's next becomes C and C's prev becomes A.
    if (next) {
        next->prev = prev;
    }
    --kernel.playingNotesCount;
}

SXPolysynthDSPKernel::SXPolysynthDSPKernel(std::span<const SXPolysynthParameter> shared,
                                           std::span<const SXPolysynthParameter> own)
    : frequencyScale(2.0 * M_PI / double(sampleRate))
{
    // Shared parameters go in first, so they also come first in the order the tree is built from.
    for (const auto &p : shared) {
        add(p);
    }
    for (const auto &p : own) {
        add(p);
    }
}

SXPolysynthDSPKernel::~SXPolysynthDSPKernel() = default;

// The address must be below SXPolysynthAddressCount and not yet taken: a second entry would
// replace the first one's ramper yet leave both in the order. Only a pointer is kept, so the
// parameter must outlive the kernel.
void SXPolysynthDSPKernel::add(const SXPolysynthParameter &parameter)
{
    const auto a = parameter.info.address;
    const float initial = float(parameter.info.defaultValue);
    rampers_[a] = std::make_unique<ParameterRamper>(initial);
    parameters_[a] = &parameter;
    order_[orderCount_++] = &parameter;
    values_[a] = initial;
}

const SXPolysynthParameter *SXPolysynthDSPKernel::parameter(AUParameterAddress address) const noexcept
{
    return address < SXPolysynthAddressCount ? parameters_[address] : nullptr;
}

void SXPolysynthDSPKernel::init(int32_t channelCount, double rate)
{
    SXModuleKernel::init(channelCount, rate);
    // Every ramper, the member's too: a value the tree set before allocation is heard after it.
    for (const auto &ramper : rampers_) {
        if (ramper) {
            ramper->init();
        }
    }
}

void SXPolysynthDSPKernel::reset() noexcept
{
    // Goes through every slot, not just the list, so that no voice keeps a stage other than off.
    // Old links may remain in the voices, but noteOn() overwrites them.
    for (auto &voice : noteStates) {
        if (voice) {
            voice->clear();
        }
    }
    playingNotes = nullptr;
    playingNotesCount = 0;
    resetted = true;
    for (const auto &ramper : rampers_) {
        if (ramper) {
            ramper->reset();
        }
    }
}

void SXPolysynthDSPKernel::setParameter(AUParameterAddress address, float value) noexcept
{
    // An unknown address is ignored. A known one has a ramper, since add() sets both together.
    if (const auto *p = parameter(address)) {
        rampers_[address]->setUIValue(p->kernelClamp(value));
    }
}

float SXPolysynthDSPKernel::getParameter(AUParameterAddress address) const noexcept
{
    return parameter(address) ? rampers_[address]->getUIValue() : 0.0f;
}

void SXPolysynthDSPKernel::startRamp(AUParameterAddress address, float value,
                                     uint32_t durationInFrames) noexcept
{
    if (const auto *p = parameter(address)) {
        rampers_[address]->startRamp(p->kernelClamp(value), durationInFrames);
    }
}

void SXPolysynthDSPKernel::setImmediate(AUParameterAddress address, float value) noexcept
{
    if (parameter(address)) {
        // Written to both places: value() is right at once, and the next process() call, which
        // refills values_ from the ramper, gets the same number.
        values_[address] = value;
        rampers_[address]->setImmediate(value);
    }
}

void SXPolysynthDSPKernel::startNote(uint8_t note, uint8_t velocity) noexcept
{
    if (note < noteCount) {
        noteStates[note]->noteOn(note, velocity);
    }
}

void SXPolysynthDSPKernel::startNote(uint8_t note, uint8_t velocity, float frequency) noexcept
{
    if (note < noteCount) {
        noteStates[note]->noteOn(note, velocity, frequency);
    }
}

void SXPolysynthDSPKernel::stopNote(uint8_t note) noexcept
{
    // Release has a single path, the velocity 0 case of noteOn().
    startNote(note, 0);
}

void SXPolysynthDSPKernel::handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept
{
    if (midiEvent.length != 3) {
        return;
    }
    // Drops the channel, so the bank answers on all 16: 0x93 becomes 0x90, a note on.
    const uint8_t status = midiEvent.data[0] & 0xF0;
    const uint8_t note = midiEvent.data[1];
    const uint8_t velocity = midiEvent.data[2];
    switch (status) {
    case 0x90:
        if (note < noteCount && velocity < 128) {
            startNote(note, velocity);
        }
        break;
    case 0x80:
        if (note < noteCount) {
            startNote(note, 0);
        }
        break;
    case 0xB0:
        // For a control change the second byte is the controller number, and 123 is All Notes Off.
        // Voices are cut at once here, without their release stage.
        if (note == 123) {
            for (Voice *voice = playingNotes; voice;) {
                Voice *following = voice->next;
                voice->clear();
                voice = following;
            }
            playingNotes = nullptr;
            playingNotesCount = 0;
        }
        break;
    default:
        break;
    }
}

// Reached from drainCommands(), or straight from the unit while it has no render resources.
void SXPolysynthDSPKernel::perform(const Command &command) noexcept
{
    switch (command.kind) {
    case Command::noteOn:
        startNote(command.note, command.velocity);
        break;
    case Command::noteOnAtFrequency:
        startNote(command.note, command.velocity, command.value);
        break;
    case Command::noteOff:
        stopNote(command.note);
        break;
    case Command::reset:
        reset();
        break;
    case Command::setImmediate:
        setImmediate(command.address, command.value);
        break;
    }
}

void SXPolysynthDSPKernel::drainCommands() noexcept
{
    Command command;
    // Commands are performed in the order the queue returns them, until it is empty.
    while (commands_.pop(command)) {
        perform(command);
    }
}

void SXPolysynthDSPKernel::reserveFrames(uint32_t frames)
{
    for (auto &factors : modulation_) {
        // A factor of 1 leaves pitch or cutoff unchanged.
        factors.assign(frames, 1.0f);
    }
}

const float *SXPolysynthDSPKernel::modulation(uint32_t slot, float depth, float rate,
                                              uint32_t frameCount) noexcept
{
    auto &factors = modulation_[slot];
    // Null tells the voice to compute each factor itself, so a long block costs more but still
    // sounds.
    if (frameCount > factors.size()) {
        return nullptr;
    }
    // The first voice of a call fills the slot and the others reuse it: with ten voices the
    // factors are computed once. All voices of a call must therefore ask with the same depth, rate
    // and frame count.
    if (modulationCall_[slot] != call_) {
        modulationCall_[slot] = call_;
        for (uint32_t i = 0; i < frameCount; ++i) {
            factors[i] = SXPolysynth::modulationFactor(*this, i, depth, rate);
        }
    }
    return factors.data();
}

void SXPolysynthDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    ++call_; // the voices' shared modulation is computed afresh
    const AudioBufferList *list = outBufferListPtr;
    if (!list || list->mNumberBuffers == 0) {
        return;
    }
    // The offset counts frames, so one buffer can be rendered in several parts.
    float *left = static_cast<float *>(list->mBuffers[0].mData) + bufferOffset;
    float *right =
        list->mNumberBuffers > 1 ? static_cast<float *>(list->mBuffers[1].mData) + bufferOffset : nullptr;

    // Stepped once per call and before the voices run, so all of them see the same values,
    // constant for the whole call.
    for (std::size_t a = 0; a < SXPolysynthAddressCount; ++a) {
        if (rampers_[a]) {
            values_[a] = rampers_[a]->getAndStep();
        }
    }
    for (Voice *voice = playingNotes; voice;) {
        voice->run(frameCount, left, right);
        voice = voice->next; // a voice that ended keeps its next
    }
    currentRunningIndex += frameCount / 2;
    // Applied to the finished mix: two voices at 0.6 add up to 1.2 and leave as 0.6. Just the
    // frames of this call are scaled, so earlier parts of the buffer are not halved twice.
    for (uint32_t i = 0; i < frameCount; ++i) {
        left[i] *= 0.5f;
    }
    if (right) {
        for (uint32_t i = 0; i < frameCount; ++i) {
            right[i] *= 0.5f;
        }
    }
}
