/*
 * Follows the sampler node from construction to audible output, checking how a value set on the
 * node travels through the audio unit's parameters into the kernel. Tests about that traffic use a
 * recording node, which keeps the parameter calls its kernel receives, while the others read
 * kernel state or rendered sound. Most sound tests drive the kernel directly in chunks, and the
 * last one goes through the engine. For a note to sound, samples must be loaded, the key map built
 * and render resources allocated before it is played and rendered.
 */
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"

#include "SamplerTestSupport.hpp"
#include "Sonorix/Nodes/support/RecordingNode.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace samplertest;

namespace {

constexpr double rate = 44100;

using Call = sxtest::ParameterCall;
using RecordingSampler = sxtest::RecordingNode<SXSampler, SXSamplerAudioUnit, SXSamplerDSP>;

// Dereferences the unit, so it must not be used on a node whose internalAU is null, as in the
// unitless test below.
SXSamplerDSP &kernelOf(const SXSampler &node)
{
    return *static_cast<SXSamplerDSP *>(node.internalAU->dsp());
}

struct Sampler : sxtest::GraphFixture {
    /// Renders a chunk straight through the kernel (no engine needed).
    static void renderChunk(SXSampler &node, uint32_t frames = 16)
    {
        StereoOutput out(frames);
        kernelOf(node).setBuffer(&out.list);
        kernelOf(node).process(frames, 0);
    }
    static void allocate(SXSampler &node) { node.internalAU->allocateRenderResources(); }
};

TEST_F(Sampler, UploadsEveryValueImmediatelyInItsOrder)
{
    const auto node = SXSampler::make<RecordingSampler>();
    ASSERT_TRUE(node->internalAU);
    std::vector<uint64_t> immediate;
    for (const Call &call : node->kernel().calls) {
        if (call.immediate) {
            immediate.push_back(call.address);
        }
    }
    // Addresses are not sent in rising order: 9 follows 26, and 37 and 38 come before 30.
    // Comparing the whole list also catches a missing or repeated upload. Address 39, the ramp
    // duration, is absent.
    const std::vector<uint64_t> order = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13,
                                         14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                         9,  27, 28, 29, 37, 38, 30, 31, 32, 33, 34, 35, 36};
    EXPECT_EQ(immediate, order);
    EXPECT_EQ(node->kernel().rampDurationSamples(), 0) << "the ramp duration is not sent at construction";
}

TEST_F(Sampler, KernelHoldsThePianosStartingValues)
{
    const auto node = SXSampler::make();
    ASSERT_TRUE(node->internalAU);
    EXPECT_EQ(node->avAudioUnit()->audioUnitName(), "Local SXSampler");
    EXPECT_EQ(
        node->avAudioUnit()->audioUnit()->componentDescription(),
        (AudioComponentDescription{fourCharCode("aumu"), fourCharCode("SXss"), fourCharCode("Snrx"), 2, 0}));
    EXPECT_EQ(node->avAudioNode(), node->avAudioUnit());
    EXPECT_FALSE(node->avAudioUnit()->engine()) << "the unit is not attached at construction";
    SXSamplerDSP &k = kernelOf(*node);
    EXPECT_EQ(k.masterVolume.load(), 1.0f);
    EXPECT_EQ(k.vibratoFrequency.load(), 5.0f);
    EXPECT_EQ(k.voiceVibratoFrequency.load(), 5.0f);
    EXPECT_EQ(k.cutoffMultiple.load(), 4.0f);
    EXPECT_EQ(k.cutoffEnvelopeStrength.load(), 20.0f);
    EXPECT_EQ(k.linearResonance.load(), 1.0f);
    EXPECT_EQ(k.getADSRSustainFraction(), 1.0f);
    EXPECT_EQ(k.getFilterSustainFraction(), 1.0f);
    EXPECT_EQ(k.getPitchSustainFraction(), 0.0f);
    EXPECT_TRUE(k.loopThruRelease.load());
    EXPECT_TRUE(k.isGlideOn.load());
    EXPECT_EQ(k.oscWidth.load(), 0u);
    EXPECT_EQ(k.userCutoff.load(), 0u);
    EXPECT_EQ(k.keyATuning.load(), 440u);
    EXPECT_EQ(k.keyTracking.load(), 1.0f);
    EXPECT_EQ(k.filterEnvelopeVelocityScaling.load(), 0.0f);
    EXPECT_EQ(node->rampDuration(), SXSettings::rampDuration());
}

TEST_F(Sampler, UnchangedValuesSendNothing)
{
    const auto node = SXSampler::make<RecordingSampler>();
    // Marks the end of the construction uploads, so callsSince() reports just what the setters
    // add.
    const std::size_t before = node->kernel().calls.size();
    node->setMasterVolume(1);
    node->setIsGlideOn(true);
    node->setKeyATuning(440);
    EXPECT_TRUE(node->callsSince(before).empty());
    node->setRampDuration(node->rampDuration());
    const auto calls = node->callsSince(before);
    ASSERT_EQ(calls.size(), 1u) << "the ramp duration is sent even when unchanged";
    EXPECT_EQ(calls[0].address, 39u);
}

TEST_F(Sampler, RampedValuesGoThroughTheTreeAndRampInTheKernel)
{
    const auto node = SXSampler::make<RecordingSampler>();
    allocate(*node);
    const std::size_t before = node->kernel().calls.size();
    node->setMasterVolume(0.5);
    ASSERT_EQ(node->callsSince(before).size(), 1u);
    EXPECT_FALSE(node->callsSince(before)[0].immediate);
    EXPECT_EQ(node->masterVolumeParameter()->value(), 1.0f) << "taken up at the next chunk";
    // No ramp duration has been sent yet, so a single 16-frame chunk is enough to reach the
    // target.
    renderChunk(*node);
    EXPECT_EQ(kernelOf(*node).masterVolume.load(), 0.5f);
    EXPECT_EQ(node->internalAU->masterVolume, 0.0) << "the unit's copy is not used while it is set up";

    node->setRampDuration(0.1);
    // 0.1 s at 44100 Hz is 4410 frames.
    EXPECT_EQ(kernelOf(*node).rampDurationSamples(), 4410);
    EXPECT_EQ(node->internalAU->rampDuration, 0.1);
    node->setMasterVolume(1);
    // Half of the ramp from 0.5 to 1 ends near 0.75.
    renderChunk(*node, 4410 / 2);
    EXPECT_NEAR(kernelOf(*node).masterVolume.load(), 0.75f, 0.01f);
}

TEST_F(Sampler, OtherValuesGoByAddressAndUpdateTheUnitsCopy)
{
    // Render resources are not allocated here, in contrast to the ramped test, and the values
    // arrive in the kernel without a rendered chunk.
    const auto node = SXSampler::make<RecordingSampler>();
    const std::size_t before = node->kernel().calls.size();
    node->setIsOSC(true);
    node->setKeyTrackingFraction(0.5);
    const auto calls = node->callsSince(before);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].address, 30u);
    EXPECT_EQ(calls[0].value, 1.0f);
    EXPECT_EQ(node->internalAU->isOSC, 1.0);
    EXPECT_EQ(node->oscModeParameter()->identifier(), "isOSC");
    EXPECT_EQ(calls[1].address, 37u);
    EXPECT_EQ(kernelOf(*node).keyTracking.load(), 0.5f);
    EXPECT_TRUE(node->isOSC());
}

TEST_F(Sampler, ResonanceInDecibelsThroughTheHandle)
{
    const auto node = SXSampler::make();
    allocate(*node);
    node->setFilterResonance(6);
    renderChunk(*node);
    // The kernel holds the inverse gain: 10^(-6 / 20) is about 0.501, and 0 dB would give 1.
    // Reading the parameter converts it back to 6 dB.
    EXPECT_NEAR(kernelOf(*node).linearResonance.load(), 0.501187f, 1e-5f);
    EXPECT_NEAR(node->filterResonanceParameter()->value(), 6.0f, 1e-4f);
}

TEST_F(Sampler, HostChangesReachTheKernelButNotTheNodesCopy)
{
    const auto node = SXSampler::make();
    // Setting the parameter directly, as a host would, bypasses the node's setter, so the kernel
    // moves to 432 while keyATuning() still reports 440.
    node->keyATuningParameter()->setValue(432);
    EXPECT_EQ(kernelOf(*node).keyATuning.load(), 432u);
    EXPECT_EQ(node->keyATuning(), 440.0);
    // setLoop() changes address 27 in the kernel but not the value that loopThruRelease() returns.
    node->setLoop(false);
    EXPECT_TRUE(node->loopThruRelease());
    EXPECT_EQ(kernelOf(*node).getParameter(27), 0.0f);
}

TEST_F(Sampler, WithoutItsUnitTheNodeLogsAndStillStoresValues)
{
    struct UnitlessSampler : SXSampler {
        explicit UnitlessSampler(const Parameters &values) : SXSampler(values) {}
        // Registers the generator base class under the sampler's description, so the node does not
        // get a sampler unit and internalAU stays null. The override is reached only by a call
        // made after construction, since a virtual call inside the SXSampler constructor would run
        // the base version.
        void registerAudioUnit() override
        {
            AUAudioUnit::registerSubclass<SXGeneratorAudioUnitBase>(ComponentDescription, "Local SXSampler",
                                                                    UINT32_MAX);
        }
    };
    // Logging and its capture must both be in place before make(), which is where the failure is
    // logged.
    SXSettings::setEnableLogging(true);
    LogCapture log;
    const auto node = SXSampler::make<UnitlessSampler>();
    EXPECT_FALSE(node->internalAU);
    EXPECT_FALSE(node->masterVolumeParameter());
    const auto messages = log.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Parameter Tree Failed"), std::string::npos) << messages.back();
    node->setMasterVolume(0.25);
    EXPECT_EQ(node->masterVolume(), 0.25);
    node->play(60, 100, uint8_t(0), 0.0); // nothing to play on, and no crash
    node->loadRawSampleData({});
}

/// A node with a looping 441 Hz sine (100 frames a cycle) rooted at note 69.
std::shared_ptr<SXSampler> sineSampler()
{
    auto node = SXSampler::make();
    const auto tone = sine(441, 44100, rate);
    // The loop spans frames 0 to 44099, exactly 441 cycles of 100 frames, so its end meets its
    // start without a jump.
    node->loadRawSampleData(
        {wholeKeyboard(69, 441, true, 0, 44099), float(rate), false, 1, 44100, tone.data()});
    node->buildKeyMap();
    return node;
}

std::vector<float> renderLeft(SXSampler &node, uint32_t frames)
{
    StereoOutput out(frames);
    kernelOf(node).setBuffer(&out.list);
    kernelOf(node).process(frames, 0);
    return out.left;
}

TEST_F(Sampler, PlayTakesItsPitchFromTheEngineTuning)
{
    const auto node = sineSampler();
    allocate(*node);
    node->setKeyATuning(432);
    node->play(57, 100, uint8_t(9), 12.0); // an octave above A3 at 432 Hz: 432 Hz
    // Discards the start of the note so that the measurement covers a steady tone.
    renderLeft(*node, 1024);
    const auto tail = renderLeft(*node, 44100); // a second: bins 1 Hz apart
    EXPECT_GT(sxtest::magnitudeAt(tail, 432, rate), 10 * sxtest::magnitudeAt(tail, 440, rate));

    node->stop(57);
    // Lets the release run out, so the silence checked next can be put down to the frequency form
    // of play().
    renderLeft(*node, 64);
    node->play(69, 100, 440.0, uint8_t(0)); // the frequency form only logs
    EXPECT_EQ(sxtest::peak(renderLeft(*node, 1024)), 0.0);
}

TEST_F(Sampler, PedalHoldsAStoppedNoteAndSilenceEndsIt)
{
    const auto node = sineSampler();
    allocate(*node);
    node->sustainPedal(true);
    node->play(69, 100, uint8_t(0), 0.0);
    node->stop(69);
    // The tuning test finds a stopped note silent after 64 frames, so whatever still sounds after
    // 256 is held by the pedal.
    renderLeft(*node, 256);
    EXPECT_GT(sxtest::rms(renderLeft(*node, 1024)), 0.1);
    // The pedal is still down, so silence() has to end the note regardless of it.
    node->silence(69);
    renderLeft(*node, 16);
    EXPECT_EQ(sxtest::peak(renderLeft(*node, 1024)), 0.0);
}

TEST_F(Sampler, LoadedButUnmappedSamplesSoundNothing)
{
    const auto node = SXSampler::make();
    allocate(*node);
    const auto tone = sine(441, 4410, rate);
    node->loadRawSampleData({wholeKeyboard(69, 441, false), float(rate), false, 1, 4410, tone.data()});
    // buildKeyMap() has not been called, so note 69 finds no sample although the loaded one covers
    // the whole keyboard.
    node->play(69, 100, uint8_t(0), 0.0);
    EXPECT_EQ(sxtest::peak(renderLeft(*node, 1024)), 0.0);
}

TEST_F(Sampler, EndToEndNoteAtItsSampleOffsetThroughTheEngine)
{
    const auto node = sineSampler();
    SXManager::setOutput(node);
    startOffline(512);
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
    ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
    const uint8_t noteOn[] = {0x90, 69, 127};
    // A note-on for note 69 at full velocity, placed 100 frames into the next block.
    node->internalAU->scheduleMIDIEventBlock()(AUEventSampleTimeImmediate + 100, 0, 3, noteOn);
    ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
    for (uint32_t c = 0; c < 2; ++c) {
        const std::span<const float> channel(buffer->floatChannelData()[c], 512);
        EXPECT_EQ(sxtest::peak(channel.first(100)), 0.0) << "silence before the note, channel " << c;
        // 400 frames hold exactly 4 cycles of 441 Hz and 8 of 882 Hz, so a steady 441 Hz tone adds
        // almost nothing at 882.
        const auto sounding = channel.subspan(100, 400);
        EXPECT_GT(sxtest::rms(sounding), 0.05);
        EXPECT_GT(sxtest::magnitudeAt(sounding, 441, rate), 10 * sxtest::magnitudeAt(sounding, 882, rate));
        EXPECT_TRUE(sxtest::allFiniteAndNormal(channel));
    }
}

} // namespace
