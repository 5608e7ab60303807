// The input nodes, the balancer, the 3D panner, the fader and auto panner as nodes, and a
// chain of them rendered offline.

#include "Platform/AVFoundation/AVAudioEnvironmentNode.hpp"
#include "Platform/AVFoundation/AVAudioIONode.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"
#include "Sonorix/Nodes/Input/SXInputNodes.hpp"
#include "Sonorix/Nodes/Mixing/SX3DPanner.hpp"
#include "Sonorix/Nodes/Mixing/SXAutoPanner.hpp"
#include "Sonorix/Nodes/Mixing/SXBalancer.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Nodes/Mixing/SXStereoFieldLimiter.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using sxtest::Channels;
// Tone frequencies hold only while the graph renders at this rate too, since toneNode turns a
// frame number into seconds by dividing by it.
constexpr double rate = 44100.0;

// Engine access and offline rendering come from the base fixture. Tests that listen keep one
// order: build the nodes, make the last one the output, start offline, then render.
struct InputAndPlacementNodes : sxtest::GraphFixture {};

// Volume 0 is what counts as stopped. A negative volume is held at 0, so setting one stops the
// input without a call to stop().
TEST_F(InputAndPlacementNodes, InputVolumesStopAndStartAsTheyShould)
{
    const auto input = SXStereoInput::make();
    EXPECT_TRUE(SXSettings::audioInputEnabled());
    EXPECT_EQ(input->volume(), 1.0);
    EXPECT_TRUE(input->isStarted());
    input->setVolume(-3.0);
    EXPECT_EQ(input->volume(), 0.0);
    EXPECT_FALSE(input->isStarted());
    // The 0 that came in through setVolume is not remembered, so start() goes back to 1.0 rather
    // than to silence.
    input->start();
    EXPECT_EQ(input->volume(), 1.0);
    input->setVolume(0.4);
    input->stop();
    EXPECT_EQ(input->volume(), 0.0);
    EXPECT_EQ(input->lastKnownVolume(), 0.4);
    // A second stop must not store the 0 now in force, or the 0.4 would be lost and start() would
    // bring back silence.
    input->stop();
    EXPECT_EQ(input->lastKnownVolume(), 0.4);
    input->start();
    EXPECT_EQ(input->volume(), 0.4);
    // The node keeps a double and the engine's mixer a float, so the expected value here is 0.4
    // rounded to float.
    EXPECT_EQ(input->mixer()->outputVolume(), 0.4f);
}

TEST_F(InputAndPlacementNodes, DestroyingAStereoInputTurnsTheInputFlagOffEvenBesideAMicrophone)
{
    // The input flag is one shared setting, not a count of the inputs alive. This microphone lives
    // to the end of the test, yet the flag goes off when the other input dies.
    const auto microphone = SXMicrophone::make();
    ASSERT_TRUE(microphone);
    {
        // The inner scope ends the stereo input's life while the microphone is still held.
        const auto input = SXStereoInput::make();
        EXPECT_TRUE(SXSettings::audioInputEnabled());
    }
    EXPECT_FALSE(SXSettings::audioInputEnabled());
}

TEST_F(InputAndPlacementNodes, AMicrophoneTakesTheDeviceFormatOrNone)
{
    // The rate given here is 48000, but the rate expected below is read from the session, because
    // deviceFormat() takes it from there. Channel count and layout come from the input node.
    engine()->inputNode()->setDeviceFormat(
        *AVAudioFormat::make(AVAudioCommonFormat::pcmFormatFloat32, 48000.0, false, AVAudioChannelLayout{7, 1}));
    const auto withLayout = SXMicrophone::deviceFormat();
    ASSERT_TRUE(withLayout);
    EXPECT_EQ(withLayout->channelCount(), 1u);
    EXPECT_EQ(withLayout->sampleRate(), AVAudioSession::sharedInstance().sampleRate());
    EXPECT_EQ(withLayout->channelLayout(), (AVAudioChannelLayout{7, 1}));
    engine()->inputNode()->setDeviceFormat(AVAudioFormat(48000.0, 2));
    EXPECT_EQ(SXMicrophone::deviceFormat()->channelCount(), 2u);

    // With a hardware rate of 0 no device format can be formed, and make() returns null even
    // though the caller passes a complete format of its own.
    AVAudioSession::sharedInstance().setHardwareSampleRate(0.0);
    LogCapture log;
    EXPECT_EQ(SXMicrophone::make(AVAudioFormat(44100.0, 2)), nullptr) << "a format given does not save it";
    EXPECT_FALSE(SXSettings::audioInputEnabled());
    ASSERT_FALSE(log.messages().empty());
    // Only the last message is searched, so the error has to be the final thing a failed creation
    // logs.
    EXPECT_NE(log.messages().back().find("Error! Cannot unwrap format for device. Can't init the mic."),
              std::string::npos);
}

TEST_F(InputAndPlacementNodes, ASimulatedToneAtHalfVolumeIsHeardAtHalf)
{
    const AVAudioFormat format(rate, 2);
    // 4410 frames are a tenth of a second, exactly 100 periods of 1000 Hz, so the looped buffer
    // joins its own start without a step that would smear the measured tone.
    auto tone = AVAudioPCMBuffer::make(format, 4410);
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t i = 0; i < 4410; ++i) {
            tone->floatChannelData()[c][i] = float(std::sin(2.0 * std::numbers::pi * 1000.0 * i / rate));
        }
    }
    // The length says how many of the allocated frames hold sound; here it is the full 4410.
    tone->setFrameLength(4410);
    engine()->inputNode()->setLoopedInput(tone);
    const auto microphone = SXMicrophone::make();
    ASSERT_TRUE(microphone);
    microphone->setVolume(0.5);
    SXManager::setOutput(microphone);
    startOffline();
    // 8820 frames are two passes of the loop, so the joint between them is part of what is
    // measured.
    const Channels out = sxtest::renderOutput(8820);
    EXPECT_NEAR(sxtest::magnitudeAt(out[0], 1000.0, rate), 0.5, 0.01) << "a tone of amplitude 1 at volume 0.5";
}

// setDevice() reports a refused device through the log and returns normally, so the message is the
// sign of failure the test looks for.
TEST_F(InputAndPlacementNodes, ADeviceTheSessionRefusesIsLogged)
{
    const auto microphone = SXMicrophone::make();
    ASSERT_TRUE(microphone);
    LogCapture log;
    microphone->setDevice(*SXDevice::make("No Such Input", "none"));
    ASSERT_FALSE(log.messages().empty());
    EXPECT_NE(log.messages().back().find("Could not set input device"), std::string::npos);
}

/// A sine of the frequency and amplitude on both channels.
std::shared_ptr<sxtest::SignalNode> toneNode(double hertz, double amplitude)
{
    // The sample depends on the frame number alone. The channel argument is ignored, which makes
    // both channels identical.
    return sxtest::signalNode([hertz, amplitude](int64_t frame, uint32_t) {
        return float(amplitude * std::sin(2.0 * std::numbers::pi * hertz * double(frame) / rate));
    });
}

// The balancer changes the level of its first input to match the second one's loudness. The second
// is only measured and must not be heard.
TEST_F(InputAndPlacementNodes, ABalancerFollowsItsComparatorsLoudness)
{
    const auto loud = toneNode(440.0, 0.8);
    const auto quiet = toneNode(300.0, 0.1);
    const auto balancer = SXBalancer::make(loud, quiet);
    ASSERT_TRUE(balancer->internalAU);
    // The unit is registered as a mixer rather than an effect, as it takes two inputs: the sound
    // on bus 0 and the comparator on bus 1.
    EXPECT_EQ(balancer->internalAU->componentDescription().componentType, fourCharCode("aumx"));
    SXManager::setOutput(balancer);
    startOffline();
    const Channels out = sxtest::renderOutput(44100);
    // The first 22050 frames, half a second, are left out to give the gain time to settle.
    const std::span<const float> settled = std::span<const float>(out[0]).subspan(22050);
    // The RMS of a sine is its amplitude over √2, so the comparator's 0.1 gives about 0.0707. The
    // loud input alone would give 0.566.
    EXPECT_NEAR(sxtest::rms(settled), 0.1 / std::sqrt(2.0), 0.01);
    // Matching loudness could also come from passing the comparator through; the 440 Hz input
    // dominating by ten to one rules that out.
    EXPECT_GT(sxtest::magnitudeAt(settled, 440.0, rate), 10.0 * sxtest::magnitudeAt(settled, 300.0, rate));
    balancer->stop();
    const Channels stopped = sxtest::renderOutput(512);
    // The tolerance is wide because 512 frames hold about 5.1 periods of 440 Hz, and the RMS over
    // a broken period strays from amplitude over √2.
    EXPECT_NEAR(sxtest::rms(stopped[0]), 0.8 / std::sqrt(2.0), 0.05) << "stopped, the input passes";
}

TEST_F(InputAndPlacementNodes, ABalancerRefusesAComparatorOfAnotherChannelCount)
{
    const auto balancer = SXBalancer::make(toneNode(440.0, 0.5), toneNode(300.0, 0.5));
    // Only the comparator's bus is made mono below; the first input bus keeps its format, so the
    // two channel counts differ when resources are allocated.
    auto &unit = *balancer->internalAU;
    (*unit.inputBusses())[1]->setFormat(AVAudioFormat(rate, 1));
    // The code inside the error matters, hence a catch block. FAIL() is reached only if allocation
    // goes through without throwing.
    try {
        unit.allocateRenderResources();
        FAIL() << "allocated";
    } catch (const NSError &error) {
        EXPECT_EQ(error.code(), -10875);
    }
    // A refused allocation must leave the unit unallocated, not half set up.
    EXPECT_FALSE(unit.renderResourcesAllocated());
}

// Checks that a position passed to make() is already in force in the first 512 frames, with no
// setter called afterwards.
TEST_F(InputAndPlacementNodes, APannerAtItsPositionFromTheStart)
{
    struct Case {
        // The expected gains follow 1/distance, shared between the sides by equal power. At x = 2
        // the gain is 1/2, all on the right; at z = -3 each side gets 1/3 · 0.7071 = 0.2357. At
        // distance 0 the gain stays at 1, giving 0.7071 a side.
        double x, y, z, left, right;
    };
    for (const Case c : {Case{2, 0, 0, 0.0, 0.5}, Case{0, 0, -3, 0.2357, 0.2357}, Case{0, 0, 0, 0.7071, 0.7071}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z);
        // Each case gets a fresh engine, so the panner of the case before is not left in the
        // graph. The old engine is stopped before it is replaced.
        SXManager::engine()->stop();
        SXManager::setEngine(AVAudioEngine::make());
        const auto panner = SX3DPanner::make(sxtest::constantNode(1.0f, 1.0f), c.x, c.y, c.z);
        // The panner moves the listener, not the source: a listener at -x hears a source at the
        // origin as if it stood at +x.
        EXPECT_EQ(panner->environmentNode()->listenerPosition().x, float(-c.x));
        SXManager::setOutput(panner);
        startOffline();
        const Channels out = sxtest::renderOutput(512);
        EXPECT_NEAR(out[0][511], c.left, 1e-4);
        EXPECT_NEAR(out[1][511], c.right, 1e-4);
    }
}

TEST_F(InputAndPlacementNodes, APannersLaterSourcesTakeTheNextBusAndMoveWithIt)
{
    const auto panner = SX3DPanner::make(sxtest::constantNode(0.5f, 0.5f));
    const auto right = sxtest::constantNode(0.0f, 1.0f);
    // The second source asks for the next free bus, so the one passed to make() stays connected.
    // Both are needed for the sum expected below.
    right->connect(std::static_pointer_cast<SXInput>(panner), panner->nextInput()->bus);
    // The single listener serves all the busses, so one setX() after both sources are connected
    // moves the two together. At distance 2 the gain is 1/2, the leading 0.5 in the expected
    // value.
    panner->setX(2.0);
    EXPECT_EQ(panner->x(), 2.0);
    EXPECT_EQ(panner->environmentNode()->listenerPosition().x, -2.0f);
    SXManager::setOutput(panner);
    startOffline();
    const Channels out = sxtest::renderOutput(512);
    // Both sources mixed to mono: 0.5 and the right-only source's average 0.5; heard on the right.
    EXPECT_NEAR(out[1][511], 0.5 * (0.5 + 0.5), 1e-4);
    EXPECT_NEAR(out[0][511], 0.0, 1e-4);
}

TEST_F(InputAndPlacementNodes, AFaderSetsGainsAndDecibels)
{
    // A fader can be made without an input; its unit and parameters are usable before anything is
    // connected.
    const auto fader = SXFader::make(nullptr, 0.5);
    ASSERT_TRUE(fader->internalAU());
    EXPECT_EQ(fader->gain(), 0.5);
    // 20 · log10(0.5) = -6.0206.
    EXPECT_NEAR(fader->dB(), -6.0206, 1e-4);
    fader->setDB(0.0);
    EXPECT_EQ(fader->gain(), 1.0);
    fader->setDB(-6.0206);
    EXPECT_NEAR(fader->gain(), 0.5, 1e-5);
    fader->setGain(0.0);
    // The logarithm of gain 0 is minus infinity, and dB() reports it as it is instead of a finite
    // floor.
    EXPECT_EQ(fader->dB(), -std::numeric_limits<double>::infinity());
    // Only the left side moves. The right one keeps the 0 that setGain() gave to both.
    fader->setLeftGain(0.25);
    auto &kernel = *fader->internalAU()->dsp();
    // The kernel reports the new gains although nothing has been rendered since they were set.
    EXPECT_EQ(kernel.getParameter(SXFaderDSP::leftGain), 0.25f);
    EXPECT_EQ(kernel.getParameter(SXFaderDSP::rightGain), 0.0f);
    EXPECT_EQ(SXAudioUnitManager::createInternalEffect("SXFader")->audioUnitName(), "Local SXFader");
}

TEST_F(InputAndPlacementNodes, AFaderStopsThroughItsBypassAndRampsScheduledGains)
{
    const auto fader = SXFader::make(sxtest::constantNode(1.0f, 1.0f), 1.0);
    SXManager::setOutput(fader);
    // The engine is started with the same 256-frame cycle that the render below uses, which the
    // frame numbers there depend on.
    startOffline(256);
    fader->stop();
    EXPECT_FALSE(fader->isStarted());
    // Stopping works through the unit's bypass flag, so the gains are left as they were. The fader
    // is started again before the ramp, since a bypassed unit would not apply it.
    EXPECT_TRUE(fader->internalAU()->shouldBypassEffect());
    fader->start();
    // A ramp to 0 scheduled at sample 1000 in 256-frame cycles starts at frame 232 of the fourth.
    fader->internalAU()->scheduleParameterBlock()(1000, 0, SXFaderDSP::leftGain, 0.0f);
    const Channels out = sxtest::renderOutput(1024, 256);
    // Frame 999 is the last before the event and keeps gain 1. With a duration of 0 the target
    // holds from frame 1000 itself, and only on the left channel.
    EXPECT_EQ(out[0][999], 1.0f);
    EXPECT_EQ(out[0][1000], 0.0f);
    EXPECT_EQ(out[1][1000], 1.0f);
}

TEST_F(InputAndPlacementNodes, AChainFromTheDeviceInputRendersWithoutAllocating)
{
    const AVAudioFormat format(rate, 2);
    // 441 frames are one period of a 100 Hz tone at this rate, so the loop repeats without a
    // break.
    auto tone = AVAudioPCMBuffer::make(format, 441);
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t i = 0; i < 441; ++i) {
            tone->floatChannelData()[c][i] = float(0.5 * std::sin(2.0 * std::numbers::pi * i / 441.0));
        }
    }
    tone->setFrameLength(441);
    engine()->inputNode()->setLoopedInput(tone);
    const auto input = SXStereoInput::make();
    // Each node takes the one before it as its input, so handing the last one to the output pulls
    // the whole chain back to the device input.
    const auto panner = SXAutoPanner::make(input, 2.0, 1.0);
    const auto fader = SXFader::make(panner, 0.8);
    const auto limiter = SXStereoFieldLimiter::make(fader, 0.5);
    const auto balancer = SXBalancer::make(limiter, toneNode(330.0, 0.3));
    const auto placed = SX3DPanner::make(balancer, 0.5, 0.0, -1.0);
    SXManager::setOutput(placed);
    startOffline();
    // The buffer is made ahead of the counted section; made inside it, its own memory would be
    // counted against the chain.
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
    double loudest = 0.0;
    // Everything in this lambda is counted, the scheduling of ramps included. A failing ASSERT
    // returns from the lambda only, and the checks after it still run.
    const auto counted = sxtest::allocationsDuring([&] {
        for (int i = 0; i < 40; ++i) {
            // True for i = 5, 15, 25 and 35, with target gains of 0.3, 0.5, 0.7 and 0.9. The ramp
            // starts 100 frames into the next buffer and lasts 256, so it ends at frame 356,
            // before the 512 are over.
            if (i % 10 == 5) {
                // A ramp of the fader's gains inside the next buffer.
                fader->internalAU()->scheduleParameterBlock()(AUEventSampleTimeImmediate + 100, 256,
                                                              SXFaderDSP::leftGain, 0.2f + 0.02f * i);
            }
            ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
            for (uint32_t c = 0; c < 2; ++c) {
                const std::span<const float> channel(buffer->floatChannelData()[c], 512);
                ASSERT_TRUE(sxtest::allFiniteAndNormal(channel));
                loudest = std::max(loudest, sxtest::peak(channel));
            }
        }
    });
    EXPECT_EQ(counted.cpp, 0u);
    EXPECT_EQ(counted.c, 0u);
    // A silent chain could pass the allocation check without doing any work, so some sound must
    // have come through.
    EXPECT_GT(loudest, 0.01);
    EXPECT_LT(loudest, 1.0);
}

TEST_F(InputAndPlacementNodes, AChainOfThemRendersFiniteAndUnderFullScale)
{
    const auto tone = toneNode(220.0, 0.5);
    const auto panner = SXAutoPanner::make(tone, 2.0, 1.0);
    const auto fader = SXFader::make(panner, 0.8);
    const auto limiter = SXStereoFieldLimiter::make(fader, 0.5);
    const auto balancer = SXBalancer::make(limiter, toneNode(330.0, 0.3));
    const auto placed = SX3DPanner::make(balancer, 0.5, 0.0, -1.0);
    SXManager::setOutput(placed);
    startOffline();
    // The gain is changed after the engine has started, so the change reaches a graph that is
    // already set up for rendering.
    fader->setGain(0.5);
    const Channels out = sxtest::renderOutput(22050);
    for (const auto &channel : out) {
        EXPECT_TRUE(sxtest::allFiniteAndNormal(channel));
        EXPECT_LT(sxtest::peak(channel), 1.0);
    }
    // The two sides are added because the source stands off centre, at x = 0.5, and the channels
    // need not be equally loud.
    EXPECT_GT(sxtest::rms(out[0]) + sxtest::rms(out[1]), 0.01);
}

} // namespace
