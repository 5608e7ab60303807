// The polyphonic synth's kernel, audio unit and node, and a note played end to end.

#include "Sonorix/Nodes/Generators/Polysynths/SXSynth.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"
#include "Sonorix/Nodes/support/RecordingNode.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using samplertest::StereoOutput;

// The sample rate that the tests in this file convert with: a ramp of 0.1 seconds is 4410 frames
// at it, and a count of seconds times this rate gives the samples to render.
constexpr double rate = 44100;

// The raw pointer from createSXSynthDSP goes straight into a unique_ptr, so the kernel is freed
// when the test ends. Passing false leaves out init, for the tests that look at a kernel's state
// before init or at what init does with values set earlier.
std::unique_ptr<SXSynthDSP> makeKernel(bool initialise = true)
{
    std::unique_ptr<SXSynthDSP> kernel(createSXSynthDSP(2, rate));
    if (initialise) {
        kernel->init(2, rate);
    }
    return kernel;
}

/// One cycle through the kernel's event loop, starting at `sampleTime`.
void renderCycle(SXSynthDSP &kernel, StereoOutput &out, uint32_t frames, int64_t sampleTime,
                 const AURenderEvent *events = nullptr)
{
    // The output has to be handed over before processing, because the kernel writes into out.list
    // while processWithEvents runs. The callers move sampleTime on by the frames already rendered,
    // since ramps are timed from it.
    kernel.setBuffer(&out.list);
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = double(sampleTime);
    // The flag marks the sample time as the one valid field of the time stamp.
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    kernel.processWithEvents(&timestamp, frames, events);
}

AURenderEvent midiEvent(int64_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    // The empty braces zero the event, which leaves its link to a next event null, so a pointer to
    // it can be passed as a complete list of one. The caller keeps the returned copy alive until
    // the cycle has been rendered.
    AURenderEvent event{};
    event.MIDI.eventSampleTime = time;
    event.MIDI.eventType = AURenderEventType::MIDI;
    event.MIDI.length = 3;
    event.MIDI.data[0] = status;
    event.MIDI.data[1] = data1;
    event.MIDI.data[2] = data2;
    return event;
}

// MARK: kernel

TEST(SXSynthDSP, StartsWithItsOwnRampValuesAndNoRampTime)
{
    auto kernel = makeKernel(false);
    // These are the kernel's own starting values for the ramped addresses 0 to 5, not the node's
    // defaults: address 3 starts at 1000 here, while the node starts its filter cutoff at 4.
    const float expected[] = {1, 0, 0, 1000, 0, 0};
    for (uint64_t address = 0; address < 6; ++address) {
        EXPECT_EQ(kernel->getParameter(address), expected[address]) << address;
    }
    EXPECT_EQ(kernel->getParameter(14), 0.0f);
    EXPECT_EQ(kernel->rampDurationSamples(), 0);
    EXPECT_EQ(kernel->getParameter(8), 1.0f);
}

// One value written to an address and what reading that address gives afterwards. The two differ
// where the kernel has no such address.
struct AddressCase {
    uint64_t address;
    float value;
    float readBack;
};

TEST(SXSynthDSP, AddressesReadBackWhatWasSet)
{
    // Addresses 15 and 99 lie past the last one the kernel knows (14), so the 7 written there is
    // dropped and reads back as 0. Address 5 appears twice to cover a positive and a negative
    // number of decibels.
    const AddressCase cases[] = {
        {0, 0.25f, 0.25f}, {1, -2, -2},      {2, 3, 3},       {3, 8, 8},        {4, 50, 50}, {5, 6, 6},
        {5, -20, -20},     {6, 0.5f, 0.5f},  {7, 1.5f, 1.5f}, {8, 0.5f, 0.5f},  {9, 2, 2},   {10, 0.1f, 0.1f},
        {11, 0.2f, 0.2f},  {12, 0.3f, 0.3f}, {13, 4, 4},      {14, 0.1f, 0.1f}, {15, 7, 0},  {99, 7, 0},
    };
    // A new kernel for each row keeps a value set by one row from showing up in the next.
    for (const AddressCase &c : cases) {
        auto kernel = makeKernel();
        kernel->setParameter(c.address, c.value, true);
        // The tolerance leaves room for rounding, as address 5 reads back in decibels although the
        // engine works with a linear factor.
        EXPECT_NEAR(kernel->getParameter(c.address), c.readBack, 1e-5) << c.address;
    }
}

TEST(SXSynthDSP, ResonanceInDecibelsBecomesTheFiltersDamping)
{
    auto kernel = makeKernel();
    // The factor is 10 to the power of -dB/20, so a higher resonance gives a smaller number: 6 dB
    // becomes 10^-0.3, about 0.501, and 20 dB becomes 10^-1, which is 0.1. The engine's copy is
    // read after a rendered cycle.
    kernel->setParameter(5, 6, true);
    StereoOutput out(16);
    renderCycle(*kernel, out, 16, 0);
    EXPECT_NEAR(kernel->engine.linearResonance, 0.501, 5e-4);
    kernel->setParameter(5, 20, true);
    renderCycle(*kernel, out, 16, 16);
    EXPECT_NEAR(kernel->engine.linearResonance, 0.1, 1e-6);
}

TEST(SXSynthDSP, RampsOverTheRampDurationInSixteenFrameSteps)
{
    auto kernel = makeKernel();
    // The ramp time takes effect at once, even though it is not sent as immediate: 0.1 s at 44100
    // Hz is 4410 frames. It is set before the volume so that the volume change has a duration to
    // ramp over.
    kernel->setParameter(14, 0.1f, false);
    EXPECT_EQ(kernel->rampDurationSamples(), 4410);
    EXPECT_EQ(kernel->getParameter(14), 0.1f);
    kernel->setParameter(0, 0.5f, false);
    StereoOutput out(64);
    renderCycle(*kernel, out, 16, 0); // the ramp starts at this chunk
    // The volume falls from 1 to 0.5, so it loses 0.5 / 4410, about 0.000113, per frame. The
    // engine holds the value for the start of the latest chunk: after the cycle at frame 144 that
    // is 1 - 144 * slope, about 0.98367.
    const float slope = 0.5f / 4410;
    for (int64_t chunk = 1; chunk < 10; ++chunk) {
        renderCycle(*kernel, out, 16, 16 * chunk);
        EXPECT_NEAR(kernel->engine.masterVolume, 1.0f - slope * 16 * chunk, 1e-6) << chunk;
    }
    // Inside one cycle of 40 frames the chunks start at 0, 16 and 32 of it.
    renderCycle(*kernel, out, 40, 160);
    // The last of the three chunks starts at 160 + 32 = 192, and its value is the one left in the
    // engine.
    EXPECT_NEAR(kernel->engine.masterVolume, 1.0f - slope * 192, 1e-6);
    // The time stamp jumps from 200 to 4400 without rendering the frames between, which shows that
    // the ramp follows the sample time and not a count of rendered frames. The chunks start at
    // 4400, 4416, 4432 and 4448. From 4416 on the ramp of 4410 frames is over, so the target is
    // held exactly and can be compared without a tolerance.
    renderCycle(*kernel, out, 64, 4400);
    EXPECT_EQ(kernel->engine.masterVolume, 0.5f);
    EXPECT_EQ(kernel->getParameter(0), 0.5f);
}

TEST(SXSynthDSP, AChunkAfterAnEventIsTimedFromTheEventNotTwiceItsOffset)
{
    auto kernel = makeKernel();
    kernel->setParameter(14, 0.1f, false);
    kernel->setParameter(0, 0.5f, false);
    // A MIDI event (which plays nothing) splits the cycle at frame 100.
    AURenderEvent split = midiEvent(100, 0x90, 60, 100);
    StereoOutput out(116);
    renderCycle(*kernel, out, 116, 0, &split);
    // The last chunk starts at the event, frame 100, giving 1 - 0.5 * 100 / 4410, about 0.98866.
    // Adding the event's offset twice would time it at frame 200 and give about 0.97732, far
    // outside the tolerance.
    EXPECT_NEAR(kernel->engine.masterVolume, 1.0f - 0.5f * 100 / 4410, 1e-6);
}

TEST(SXSynthDSP, ARampTimeSetBeforeTheRateIsConvertedWithIt)
{
    auto kernel = makeKernel(false);
    // The duration is kept in seconds, so init can work out the 4410 frames from the rate it is
    // given.
    kernel->setParameter(14, 0.1f, false);
    kernel->init(2, rate);
    EXPECT_EQ(kernel->rampDurationSamples(), 4410);
    EXPECT_EQ(kernel->getParameter(14), 0.1f);
}

TEST(SXSynthDSP, NotesBeforeTheFirstInitAreDroppedAndRenderEventNotesPlayNothing)
{
    auto kernel = makeKernel(false);
    // This note must leave no trace: init follows it, and the 512 frames rendered next have to be
    // exactly zero.
    doSXSynthPlayNote(kernel.get(), 60, 100, 261.63f);
    kernel->init(2, rate);
    StereoOutput out(512);
    renderCycle(*kernel, out, 512, 0);
    EXPECT_EQ(sxtest::peak(out.left), 0.0);

    // The status byte 0x90 is a MIDI note-on. Arriving through the render event list it starts no
    // voice; notes reach this kernel through doSXSynthPlayNote.
    AURenderEvent noteOn = midiEvent(0, 0x90, 60, 100);
    renderCycle(*kernel, out, 512, 512, &noteOn);
    EXPECT_EQ(sxtest::peak(out.left), 0.0);

    // The same note sent by the direct call does sound, which proves that the silence above did
    // not come from a kernel unable to play.
    doSXSynthPlayNote(kernel.get(), 60, 100, 261.63f);
    renderCycle(*kernel, out, 512, 1024);
    EXPECT_GT(sxtest::peak(out.left), 0.01);
    doSXSynthPlayNote(nullptr, 60, 100, 261.63f); // a null kernel is ignored
}

TEST(SXSynthDSP, AOneBufferOutputGetsTheMeanOfBothChannels)
{
    auto stereo = makeKernel();
    auto mono = makeKernel();
    // Voices start on random phases: seed both alike.
    SonorixCore::ensembleRandom().seed(7);
    // makeKernel has already run init on both kernels, with different random numbers. Running it
    // again straight after each seeding makes the two draw the same starting phases; one seeding
    // for both would give the second kernel the numbers that follow the first one's.
    stereo->init(2, rate);
    SonorixCore::ensembleRandom().seed(7);
    mono->init(2, rate);
    doSXSynthPlayNote(stereo.get(), 48, 100, 130.81f);
    doSXSynthPlayNote(mono.get(), 48, 100, 130.81f);
    // The second argument gives `one` a single output buffer, while `two` keeps the usual pair.
    StereoOutput two(256), one(256, 1);
    renderCycle(*stereo, two, 256, 0);
    renderCycle(*mono, one, 256, 0);
    double largest = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_NEAR(one.left[i], 0.5f * (two.left[i] + two.right[i]), 1e-6) << i;
        largest = std::max(largest, std::fabs(double(one.left[i])));
    }
    // Two silent outputs would also pass the comparison, so the mono signal has to be audible as
    // well.
    EXPECT_GT(largest, 0.01);
}

// MARK: audio unit

TEST(SXSynthAudioUnit, PublishesFourteenParametersWithTheirFlags)
{
    const auto unit = AUAudioUnit::make<SXSynthAudioUnit>(instrumentDescription("SXsy"));
    const auto parameters = unit->parameterTree()->allParameters();
    ASSERT_EQ(parameters.size(), 14u);
    sxtest::renderCycle(*unit, 16, 0); // the kernel takes up the starting values
    const char *names[] = {"Master Volume",
                           "Pitch Offset (semitones)",
                           "Vibrato amount (semitones)",
                           "Filter cutoff (harmonic))",
                           "Filter EG strength",
                           "Filter resonance (dB))",
                           "Amplitude Attack duration (seconds)",
                           "Amplitude Decay duration (seconds)",
                           "Amplitude Sustain level (fraction)",
                           "Amplitude Release duration (seconds)",
                           "Filter Attack duration (seconds)",
                           "Filter Decay duration (seconds)",
                           "Filter Sustain level (fraction)",
                           "Filter Release duration (seconds)"};
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(parameters[i]->address(), i);
        EXPECT_EQ(parameters[i]->identifier(), SXSynthParameters[i].identifier);
        EXPECT_EQ(parameters[i]->displayName(), names[i]);
        // The two flag values differ in a single bit, 0x02000000, which the six ramped parameters
        // at addresses 0 to 5 carry and the envelope parameters do not.
        EXPECT_EQ(parameters[i]->flags(), i <= 5 ? 0xC2000000u : 0xC0000000u) << i;
        EXPECT_EQ(parameters[i]->minValue(), float(SXSynthParameters[i].minimum));
        EXPECT_EQ(parameters[i]->maxValue(), float(SXSynthParameters[i].maximum));
        EXPECT_EQ(unit->parameterWithAddress(i), float(SXSynthParameters[i].defaultValue)) << i;
    }
    // The kernel answers to address 14, the ramp time, but the tree does not publish it.
    EXPECT_EQ(unit->parameterTree()->parameterWithAddress(14), nullptr);
    EXPECT_TRUE(unit->canProcessInPlace());
    EXPECT_FALSE(unit->shouldAllocateInputBus());
}

TEST(SXSynthAudioUnit, ClearsItsOutputAndStillSoundsWhenBypassed)
{
    const auto unit = AUAudioUnit::make<SXSynthAudioUnit>(instrumentDescription("SXsy"));
    const auto silent = sxtest::renderCycle(*unit, 256, 0);
    // An exact zero is expected, because with no note playing the unit has nothing to add to the
    // cleared buffer.
    EXPECT_EQ(sxtest::peak(silent), 0.0);
    // Bypass is set before the note starts, so the sound measured below was made entirely while
    // bypassed.
    unit->setShouldBypassEffect(true);
    unit->playNote(60, 100, 261.63f);
    const auto sounding = sxtest::renderCycle(*unit, 256, 256);
    EXPECT_GT(sxtest::peak(sounding), 0.01);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(sounding));
}

// MARK: node

using Call = sxtest::ParameterCall;
using RecordingSynth = sxtest::RecordingNode<SXSynth, SXSynthAudioUnit, SXSynthDSP>;

// Gives these tests a suite name of their own on top of the shared engine fixture.
struct Synth : sxtest::GraphFixture {};

TEST_F(Synth, RegistersItsUnitAndSendsItsValuesImmediatelyInTreeOrder)
{
    SXSynth::Parameters values;
    values.filterResonance = 6;
    values.releaseDuration = 0.25;
    values.filterEnable = true;
    const auto node = SXSynth::make<RecordingSynth>(values);
    ASSERT_TRUE(node->internalAU);
    EXPECT_EQ(node->avAudioUnit()->audioUnitName(), "Local SXSynth");
    EXPECT_EQ(
        node->avAudioUnit()->audioUnit()->componentDescription(),
        (AudioComponentDescription{fourCharCode("aumu"), fourCharCode("SXsy"), fourCharCode("Snrx"), 2, 0}));
    // Calls that are not immediate are left out, so the list shows just the starting values, in
    // the order they were sent.
    std::vector<uint64_t> order;
    for (const Call &call : node->kernel().calls) {
        if (call.immediate) {
            order.push_back(call.address);
        }
    }
    EXPECT_EQ(order, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_NEAR(node->kernel().getParameter(5), 6, 1e-5);
    EXPECT_EQ(node->kernel().getParameter(9), 0.25f);
    EXPECT_EQ(node->kernel().rampDurationSamples(), 0) << "the ramp duration is not sent at construction";
    EXPECT_EQ(node->rampDuration(), SXSettings::rampDuration());
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_TRUE(node->parameter(i)) << i;
    }
}

TEST_F(Synth, RampedValuesGoThroughTheHandleAndEnvelopeValuesByAddress)
{
    const auto node = SXSynth::make<RecordingSynth>();
    // Construction has already sent its own calls, so the count taken here marks where the ones
    // under test begin.
    const std::size_t before = node->kernel().calls.size();
    node->setMasterVolume(0.5);
    node->setSustainLevel(0.5);
    const auto calls = node->callsSince(before);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].address, 0u);
    EXPECT_FALSE(calls[0].immediate);
    EXPECT_EQ(node->internalAU->masterVolume, 0) << "a ramped value goes through the handle only";
    EXPECT_EQ(calls[1].address, 8u);
    EXPECT_EQ(calls[1].value, 0.5f);
    EXPECT_FALSE(calls[1].immediate);
    EXPECT_EQ(node->internalAU->sustainLevel, 0.5);
    // An envelope value is in the kernel without a render in between, even though the call was not
    // marked immediate.
    EXPECT_EQ(node->kernel().getParameter(8), 0.5f);
}

TEST_F(Synth, UnchangedValuesSendNothingButTheRampDurationAlwaysGoes)
{
    const auto node = SXSynth::make<RecordingSynth>();
    const std::size_t before = node->kernel().calls.size();
    // These three are the node's defaults, so none of them is a change and no call may reach the
    // kernel.
    node->setMasterVolume(1);
    node->setFilterCutoff(4);
    node->setSustainLevel(1);
    EXPECT_TRUE(node->callsSince(before).empty());
    node->setRampDuration(0.1);
    // The same duration a second time still produces a call, hence two calls to address 14 below.
    node->setRampDuration(0.1);
    const auto calls = node->callsSince(before);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].address, 14u);
    EXPECT_EQ(node->internalAU->rampDuration, 0.1);
    EXPECT_EQ(node->kernel().getParameter(14), 0.1f);
}

TEST_F(Synth, WithoutAUnitTheNodeStoresValuesAndPlaysNothing)
{
    struct UnitlessSynth : SXSynth {
        explicit UnitlessSynth(const Parameters &values) : SXSynth(values) {}
        void registerAudioUnit() override
        {
            // The generator base class is registered under the synth's own description, with the
            // largest version number that fits. What gets instantiated is then not an
            // SXSynthAudioUnit, and internalAU stays empty.
            AUAudioUnit::registerSubclass<SXGeneratorAudioUnitBase>(ComponentDescription, "Local SXSynth",
                                                                    UINT32_MAX);
        }
    };
    const auto node = SXSynth::make<UnitlessSynth>();
    EXPECT_FALSE(node->internalAU);
    node->setMasterVolume(0.3);
    EXPECT_EQ(node->masterVolume(), 0.3);
    // With no unit behind them, these four calls just have to return without touching a null
    // pointer.
    node->play(60, 100, 261.63, 0);
    node->stop(60);
    node->silence(60);
    node->sustainPedal(true);
}

// Offline through the engine: a note's pitch, oscillator 2's octave, and silence after it.
TEST_F(Synth, PlaysMiddleCEndToEndAndFallsSilentAfterItsRelease)
{
    const auto node = SXSynth::make();
    node->setReleaseDuration(0.1);
    SXManager::setOutput(node);
    startOffline(512);
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
    // Renders whole blocks of 512 until at least the requested time is there, so the result can
    // run over: 0.1 s asks for 4410 samples and gets 9 blocks, 4608. The samples are copied out of
    // the left channel block by block, because the buffer is reused.
    const auto renderSeconds = [&](double seconds) {
        std::vector<float> left;
        while (left.size() < std::size_t(seconds * rate)) {
            EXPECT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
            const float *channel = buffer->floatChannelData()[0];
            left.insert(left.end(), channel, channel + 512);
        }
        return left;
    };
    EXPECT_EQ(sxtest::peak(renderSeconds(0.1)), 0.0) << "silence before the note";

    node->play(60, 100, 261.63, 0);
    const auto sounding = renderSeconds(1.0);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(sounding));
    // Skips the first 4096 samples, about 93 ms, to leave out the note's onset. The window ends at
    // 36864, well inside the 44544 samples that one second renders. Its 32768 samples resolve
    // about 1.35 Hz, fine enough for the 1 Hz tolerance with the quarter-hertz scan below.
    const std::span<const float> steady(sounding.data() + 4096, 32768);
    const auto loudestIn = [&](double from, double to) {
        double best = from, loudest = 0;
        for (double f = from; f <= to; f += 0.25) {
            if (const double m = sxtest::magnitudeAt(steady, f, rate); m > loudest) {
                loudest = m;
                best = f;
            }
        }
        return std::pair{best, loudest};
    };
    // The two search ranges do not overlap, so the note and the octave below it (261.63 / 2, about
    // 130.81) are found independently of each other. The 196 Hz used for comparison lies about
    // halfway between them.
    const auto [note, noteLevel] = loudestIn(240, 285);
    EXPECT_NEAR(note, 261.63, 1.0);
    const auto [octave, octaveLevel] = loudestIn(120, 142);
    EXPECT_NEAR(octave, 130.81, 1.0);
    // Peaks, not a floor: well above what lies between the partials.
    EXPECT_GT(noteLevel, 10 * sxtest::magnitudeAt(steady, 196, rate));
    EXPECT_GT(octaveLevel, 10 * sxtest::magnitudeAt(steady, 196, rate));

    node->stop(60);
    const auto after = renderSeconds(0.6);
    // These are the last 2048 samples before the 0.6 s mark, from about 0.55 s after the stop,
    // more than five times the release time of 0.1 s. The limit of -80 dB is an amplitude of
    // 0.0001.
    const std::span<const float> tail(after.data() + std::size_t(0.6 * rate) - 2048, 2048);
    EXPECT_LT(sxtest::decibels(sxtest::peak(tail)), -80.0);
}

} // namespace
