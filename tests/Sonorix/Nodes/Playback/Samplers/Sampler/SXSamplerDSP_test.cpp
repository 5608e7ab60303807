/*
 * Drives the sampler kernel through its parameter addresses, MIDI events, engine commands and
 * plain functions, and judges it mostly by the level of what it renders. Tests of level start from
 * a looped constant sample, so that a change in output is a change in gain, while the others use a
 * bare initialised kernel. A key map or a ramped parameter takes effect in a render, not when it
 * is set, so the order of setting, rendering and reading matters throughout. Many tests first
 * render a short block and discard it, to get past a note's onset or release before they measure.
 */
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include "SamplerTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace samplertest;

namespace {

constexpr double rate = 44100;

struct KernelDeleter {
    void operator()(SXSamplerDSP *kernel) const { delete static_cast<SXDSPBase *>(kernel); }
};
using Kernel = std::unique_ptr<SXSamplerDSP, KernelDeleter>;

// The factory's pointer is cast to SXDSPBase first and only then down to the sampler. Tests of
// what happens before init build their Kernel directly instead of calling this.
Kernel makeKernel(double sampleRate = rate)
{
    Kernel kernel(static_cast<SXSamplerDSP *>(static_cast<SXDSPBase *>(createSXSamplerDSP(2, sampleRate))));
    kernel->init(2, sampleRate);
    return kernel;
}

/// A kernel playing a constant 0.5 (looped), so that the output level is the gain applied.
Kernel makeLevelKernel()
{
    auto kernel = makeKernel();
    loadAndMap(kernel.get(), std::vector<float>(4410, 0.5f), 1, float(rate),
               wholeKeyboard(60, 261.6f, true, 0, 4409));
    StereoOutput adopt(16); // the render takes up the key map
    kernel->setBuffer(&adopt.list);
    kernel->process(16, 0);
    return kernel;
}

// Sets the buffer anew for each render, as the outputs are short-lived locals: the one set by
// makeLevelKernel is gone once that function returns.
void renderInto(SXSamplerDSP &kernel, StereoOutput &out, uint32_t frames, uint32_t offset = 0)
{
    kernel.setBuffer(&out.list);
    kernel.process(frames, offset);
}

// Fields not set here, the event's sample time among them, are zero. A length of 2 makes a message
// that claims fewer bytes than a note-off has.
AUMIDIEvent midi(uint8_t status, uint8_t data1, uint8_t data2, uint16_t length = 3)
{
    AUMIDIEvent event{};
    event.eventType = AURenderEventType::MIDI;
    event.length = length;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return event;
}

/// Level of a block of `frames` rendered now.
double renderedLevel(SXSamplerDSP &kernel, uint32_t frames = 256)
{
    // Each call plays the voices on by `frames`, so successive calls measure successive stretches
    // of the same note.
    StereoOutput out(frames);
    renderInto(kernel, out, frames);
    return sxtest::rms(out.left);
}

// readBack differs from value where the kernel changes what it is given: 12.7 drops its fraction
// to 12, -3 is held at 0, and an unknown address reads 0.
struct AddressCase {
    const char *name;
    uint64_t address;
    float value;
    float readBack;
};

class SamplerAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SamplerAddresses, ReadBackWhatWasSet)
{
    const AddressCase c = GetParam();
    auto kernel = makeKernel();
    // Set as immediate, since a ramped value would not be readable until a render had taken it up.
    kernel->setParameter(c.address, c.value, true);
    EXPECT_NEAR(kernel->getParameter(c.address), c.readBack, 1e-4f);
}

// Address 20 is a switch that turns on only above one half: 0.6 reads back as 1, and 0.5 itself as
// 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SamplerAddresses,
    ::testing::Values(
        AddressCase{"masterVolume", 0, 0.25f, 0.25f}, AddressCase{"pitchBend", 1, -3.5f, -3.5f},
        AddressCase{"filterCutoff", 6, 12, 12}, AddressCase{"resonanceInDecibels", 8, 6, 6},
        AddressCase{"negativeResonance", 8, -12, -12}, AddressCase{"glideRate", 9, 0.75f, 0.75f},
        AddressCase{"attackSeconds", 10, 0.125f, 0.125f}, AddressCase{"sustainFraction", 13, 0.3f, 0.3f},
        AddressCase{"filterReleaseSeconds", 19, 2, 2}, AddressCase{"filterEnableOn", 20, 0.6f, 1},
        AddressCase{"filterEnableOff", 20, 0.5f, 0}, AddressCase{"pitchSustain", 24, 0.4f, 0.4f},
        AddressCase{"pitchEnvelopeSemitones", 26, -7, -7},
        AddressCase{"oscWidthDropsFraction", 31, 12.7f, 12}, AddressCase{"oscWidthNegative", 31, -3, 0},
        AddressCase{"userCutoff", 35, 8000.9f, 8000}, AddressCase{"keyATuning", 36, 432, 432},
        AddressCase{"keyTracking", 37, -1.5f, -1.5f}, AddressCase{"velocityScaling", 38, 0.25f, 0.25f},
        AddressCase{"unknownAddress", 40, 5, 0}, AddressCase{"farAddress", 1000, 5, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SXSamplerDSP, ResonanceIsKeptAsLinearGain)
{
    auto kernel = makeKernel();
    kernel->setParameter(8, 6, true);
    // The stored gain falls as the decibels rise: 6 dB is kept as 10^(-6/20), about 0.501187. It
    // is checked again after a render, which must not write back a goal in other units, and
    // getParameter turns it into decibels again.
    EXPECT_NEAR(kernel->linearResonance.load(), 0.501187f, 1e-5f);
    StereoOutput out(16);
    renderInto(*kernel, out, 16);
    EXPECT_NEAR(kernel->linearResonance.load(), 0.501187f, 1e-5f);
    EXPECT_NEAR(kernel->getParameter(8), 6.0f, 1e-4f);
}

TEST(SXSamplerDSP, StartingValuesReplaceTheEngineDefaultsAtTheFirstChunk)
{
    auto kernel = makeKernel();
    StereoOutput out(16);
    // A single chunk of 16 frames is enough for the starting values to arrive. A resonance gain of
    // 1 is the 0 dB read back at the end.
    renderInto(*kernel, out, 16);
    EXPECT_EQ(kernel->linearResonance.load(), 1.0f);
    EXPECT_EQ(kernel->masterVolume.load(), 1.0f);
    EXPECT_EQ(kernel->cutoffMultiple.load(), 4.0f);
    EXPECT_EQ(kernel->cutoffEnvelopeStrength.load(), 20.0f);
    EXPECT_EQ(kernel->pitchADSRSemitones.load(), 1.0f);
    EXPECT_EQ(kernel->getParameter(8), 0.0f);
}

TEST(SXSamplerDSP, RampDurationInSecondsBecomesWholeSamples)
{
    auto kernel = makeKernel();
    kernel->setParameter(39, 0.02f, false);
    // 0.02 * 44100 is 882, but 0.02f lies slightly under 0.02, so cutting off the exact product
    // would give 881.
    EXPECT_EQ(kernel->rampDurationSamples(), 882);
    EXPECT_NEAR(kernel->getParameter(39), 0.02f, 1e-7f);
    kernel->setParameter(39, -1, false);
    EXPECT_EQ(kernel->rampDurationSamples(), 0);
}

TEST(SXSamplerDSP, RampDurationSetBeforeInitFollowsTheRealRate)
{
    Kernel kernel(static_cast<SXSamplerDSP *>(static_cast<SXDSPBase *>(createSXSamplerDSP(2, 44100))));
    kernel->setParameter(39, 0.1f, false);
    EXPECT_EQ(kernel->rampDurationSamples(), 4410);
    // The duration must survive as seconds: 0.1 s is 4410 samples at the rate given to the
    // factory, and has to become 4800 once init brings 48000.
    kernel->init(2, 48000);
    EXPECT_EQ(kernel->rampDurationSamples(), 4800);
}

TEST(SXSamplerDSP, RampedTargetTakesEffectAtTheNextChunk)
{
    auto kernel = makeLevelKernel();
    kernel->perform(SonorixCore::SamplerCommand::play(60, 127));
    renderedLevel(*kernel, 64); // past the onset
    const double full = renderedLevel(*kernel);
    // Guards the division below, since a silent note would leave no ratio to test.
    ASSERT_GT(full, 0.1);

    kernel->setParameter(0, 0.5f, false);
    EXPECT_EQ(kernel->getParameter(0), 1.0f) << "the goal is taken up by the render";
    const double half = renderedLevel(*kernel);
    EXPECT_EQ(kernel->getParameter(0), 0.5f);
    EXPECT_NEAR(half / full, 0.5, 1e-4);
}

TEST(SXSamplerDSP, FortyFramesRenderAsChunksOfSixteenSixteenAndEight)
{
    auto kernel = makeLevelKernel();
    kernel->perform(SonorixCore::SamplerCommand::play(60, 127));
    const double full = renderedLevel(*kernel, 64);
    ASSERT_GT(full, 0.1);

    // From 1 to 0 over 882 samples: each chunk's level shows the sample time its ramp step used.
    kernel->setParameter(39, 0.02f, false);
    // The duration is set before the target, so that this ramp runs over the 882 samples.
    kernel->setParameter(0, 0, false);
    kernel->now = 1000;
    StereoOutput out(48);
    // The offset of 8 puts the 40 frames at 8 to 47 of the 48, hence the chunk starts 8, 24 and
    // 40.
    renderInto(*kernel, out, 40, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out.left[std::size_t(i)], 0.0f) << "before the buffer offset, frame " << i;
    }
    const float first = out.left[8];
    ASSERT_GT(first, 0.0f);
    const int starts[] = {8, 24, 40};
    const int lengths[] = {16, 16, 8};
    for (int chunk = 0; chunk < 3; ++chunk) {
        // The first chunk still plays at gain 1, the second at 1 - 16/882, about 0.982, and the
        // third at 1 - 32/882, about 0.964. The gain is constant within a chunk, so every frame of
        // it is held to one value.
        const float expected = first * (1.0f - 16.0f * float(chunk) / 882.0f);
        for (int i = 0; i < lengths[chunk]; ++i) {
            EXPECT_NEAR(out.left[std::size_t(starts[chunk] + i)], expected, 1e-5f)
                << "chunk " << chunk << " frame " << i;
        }
    }
}

TEST(SXSamplerDSP, ImmediateSettingSkipsTheRamp)
{
    auto kernel = makeLevelKernel();
    kernel->perform(SonorixCore::SamplerCommand::play(60, 127));
    renderedLevel(*kernel, 64); // past the onset
    const double full = renderedLevel(*kernel);
    kernel->setParameter(39, 0.02f, false);
    kernel->setParameter(0, 0.25f, true);
    EXPECT_EQ(kernel->getParameter(0), 0.25f);
    // Only 16 frames are measured: a ramp over 882 samples would have barely left full level by
    // then, so 0.25 shows that none was run.
    EXPECT_NEAR(renderedLevel(*kernel, 16) / full, 0.25, 1e-4);
}

struct MidiReleaseCase {
    const char *name;
    AUMIDIEvent event;
    bool releases;
};

class SamplerMidi : public ::testing::TestWithParam<MidiReleaseCase> {};

TEST_P(SamplerMidi, NoteEndsOnlyOnANoteOffMessage)
{
    const MidiReleaseCase c = GetParam();
    auto kernel = makeLevelKernel();
    kernel->handleMIDIEvent(midi(0x90, 60, 100));
    ASSERT_GT(renderedLevel(*kernel), 0.1);
    kernel->handleMIDIEvent(c.event);
    // Leaves 64 frames for a release to finish, so that the next block can be required to be
    // exactly silent.
    renderedLevel(*kernel, 64);
    if (c.releases) {
        EXPECT_EQ(renderedLevel(*kernel), 0.0);
    } else {
        EXPECT_GT(renderedLevel(*kernel), 0.1);
    }
}

// A note-on with velocity 0 counts as a note-off, and a note-off ends the note whatever its
// channel: 0x85 ends one begun with 0x90. A different note, a message too short, or a controller
// or pitch bend message leaves it sounding.
INSTANTIATE_TEST_SUITE_P(Messages, SamplerMidi,
                         ::testing::Values(MidiReleaseCase{"noteOnVelocityZero", midi(0x90, 60, 0), true},
                                           MidiReleaseCase{"noteOffOtherChannel", midi(0x85, 60, 64), true},
                                           MidiReleaseCase{"noteOffOtherNote", midi(0x80, 61, 0), false},
                                           MidiReleaseCase{"twoByteMessage", midi(0x80, 60, 0, 2), false},
                                           MidiReleaseCase{"otherController", midi(0xB0, 64, 127), false},
                                           MidiReleaseCase{"pitchBend", midi(0xE0, 0, 0x40), false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SXSamplerDSP, AllNotesOffSilencesAndLeavesTheSamplerPlayable)
{
    auto kernel = makeLevelKernel();
    kernel->handleMIDIEvent(midi(0x90, 60, 100));
    kernel->handleMIDIEvent(midi(0x90, 64, 100));
    ASSERT_GT(renderedLevel(*kernel), 0.1);
    // Controller 123 is all notes off. It arrives on another channel than the notes and must
    // silence the very next block, with no release left to render.
    kernel->handleMIDIEvent(midi(0xB3, 123, 0));
    EXPECT_EQ(renderedLevel(*kernel), 0.0);
    kernel->handleMIDIEvent(midi(0x90, 62, 100));
    EXPECT_GT(renderedLevel(*kernel), 0.1);
}

TEST(SXSamplerDSP, AllNotesOffInMonophonicModeHandsNothingOver)
{
    auto kernel = makeLevelKernel();
    // With two keys held in monophonic mode, ending the newer could hand the voice back to the
    // older one. All notes off has to end both, leaving nothing to return to.
    kernel->setParameter(28, 1, true);
    kernel->handleMIDIEvent(midi(0x90, 60, 100));
    kernel->handleMIDIEvent(midi(0x90, 64, 100));
    ASSERT_GT(renderedLevel(*kernel), 0.1);
    kernel->handleMIDIEvent(midi(0xB0, 123, 0));
    EXPECT_EQ(renderedLevel(*kernel), 0.0);
}

TEST(SXSamplerDSP, StopAllVoicesHoldsSilenceUntilRestart)
{
    auto kernel = makeLevelKernel();
    // The stop comes before any note and blocks both ways in, the plain function and MIDI. Only
    // the restart lifts it, and a new note is then played to prove it.
    doSXSamplerStopAllVoices(kernel.get());
    doSXSamplerPlayNote(kernel.get(), 60, 100, 0);
    EXPECT_EQ(renderedLevel(*kernel), 0.0);
    kernel->handleMIDIEvent(midi(0xB0, 123, 0));
    kernel->handleMIDIEvent(midi(0x90, 60, 100));
    EXPECT_EQ(renderedLevel(*kernel), 0.0) << "all notes off does not lift a stop of all voices";
    doSXSamplerRestartVoices(kernel.get());
    doSXSamplerPlayNote(kernel.get(), 60, 100, 0);
    EXPECT_GT(renderedLevel(*kernel), 0.1);
}

TEST(SXSamplerDSP, NoteOnEventSoundsFromItsSampleTime)
{
    constexpr double toneHz = 441; // 100 frames per cycle
    auto kernel = makeKernel();
    loadAndMap(kernel.get(), sine(toneHz, 44100, rate), 1, float(rate),
               wholeKeyboard(69, float(toneHz), true, 0, 44099));
    AURenderEvent event{};
    event.MIDI = midi(0x90, 69, 127);
    // The event lies 100 samples after the buffer's start at 5000, so the note must begin at frame
    // 100. That is no multiple of the 16-frame chunk, so the render has to be split at the event.
    event.MIDI.eventSampleTime = 5000 + 100;
    AudioTimeStamp stamp{};
    stamp.mSampleTime = 5000;
    StereoOutput out(512);
    kernel->setBuffers(nullptr, &out.list);
    kernel->processWithEvents(&stamp, 512, &event);
    EXPECT_EQ(sxtest::peak(out.leftSpan(0, 100)), 0.0);
    const auto after = out.leftSpan(100, 500);
    EXPECT_GT(sxtest::rms(after), 0.1);
    // The tone must outweigh its second harmonic tenfold, which a badly distorted sine would not.
    EXPECT_GT(sxtest::magnitudeAt(after, toneHz, rate), 10 * sxtest::magnitudeAt(after, 2 * toneHz, rate));
    EXPECT_EQ(out.left, out.right);
}

TEST(SXSamplerDSP, SingleOutputBufferGetsBothChannels)
{
    auto kernel = makeLevelKernel();
    kernel->perform(SonorixCore::SamplerCommand::play(60, 127));
    renderedLevel(*kernel, 64); // past the onset
    const double stereo = renderedLevel(*kernel);
    // One buffer in the list: the level must match the stereo one, not double it as a plain sum of
    // two equal channels would. The unused right side must stay untouched.
    StereoOutput mono(256, 1);
    renderInto(*kernel, mono, 256);
    EXPECT_NEAR(sxtest::rms(mono.left), stereo, 1e-6);
    EXPECT_EQ(sxtest::peak(mono.right), 0.0);
}

TEST(SXSamplerDSP, RendersAndTakesNotesOnlyOnceInitialised)
{
    Kernel kernel(static_cast<SXSamplerDSP *>(static_cast<SXDSPBase *>(createSXSamplerDSP(2, rate))));
    // Notes and all notes off sent before init must be harmless, and the render must leave
    // silence.
    kernel->handleMIDIEvent(midi(0x90, 60, 100));
    kernel->handleMIDIEvent(midi(0xB0, 123, 0));
    StereoOutput out(64);
    renderInto(*kernel, out, 64);
    EXPECT_EQ(sxtest::peak(out.left), 0.0);
}

TEST(SXSamplerDSP, PlainFunctionsReachTheEngine)
{
    auto kernel = makeKernel();
    doSXSamplerSetNoteFrequency(kernel.get(), 60, 250.0f);
    EXPECT_EQ(kernel->noteFrequency(60), 250.0f);
    doSXSamplerSetLoopThruRelease(kernel.get(), true);
    EXPECT_EQ(kernel->getParameter(27), 1.0f);
    SXSampleDataDescriptor data{wholeKeyboard(60, 261.6f, false), float(rate), false, 1, 100, nullptr};
    std::vector<float> values(100, 0.25f);
    // The descriptor only points at the values, so the vector has to outlive the load.
    data.data = values.data();
    doSXSamplerLoadData(kernel.get(), &data);
    EXPECT_EQ(kernel->loadedSampleCount(), 1u);
    doSXSamplerBuildSimpleKeyMap(kernel.get());
    EXPECT_TRUE(kernel->keyMapReady());
    doSXSamplerUnloadAllSamples(kernel.get());
    EXPECT_EQ(kernel->loadedSampleCount(), 0u);
    doSXSamplerPlayNote(nullptr, 60, 100, 0); // a missing kernel is ignored
}

} // namespace
