// The render thread never allocates: graphs of the framework's nodes rendered offline, with
// notes, the pedal, parameter changes and ramps arriving between and inside the buffers, while
// every heap allocation of this program is counted.

#include "Sonorix/Nodes/Effects/Distortion/SXDecimator.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXPeakLimiter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Effects/SXConvolution.hpp"
#include "Sonorix/Nodes/Effects/SXPhaser.hpp"
#include "Sonorix/Nodes/Effects/SXZitaReverb.hpp"
#include "Sonorix/Nodes/Generators/Noise/SXNoise.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillator.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXSynth.hpp"
#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "Sonorix/Taps/SXLazyTap.hpp"
#include "tests/Sonorix/Core/EngineUnitTesting.hpp"
#include "tests/Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"
#include "tests/Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// References, not copies: a store here reaches the very flag and counter that the counting support
// uses.
std::atomic<bool> &watching = sxtest::allocationsWatched;
std::atomic<std::size_t> &allocationsSeen = sxtest::allocationsCounted;

} // namespace

namespace {

using samplertest::sine;
using samplertest::wholeKeyboard;

constexpr double rate = 44100.0;
constexpr AVAudioFrameCount block = 512;

// Holds one output buffer that each render overwrites, and the highest peak over the renders so
// far. The tests change parameters between calls of renderWatched, so the allocations of those
// control calls are not counted.
struct RenderSafety : sxtest::GraphFixture {
    // The buffer takes the format the settings have now. A test that changes the sample rate has
    // to make a new one.
    RenderSafety() : buffer(AVAudioPCMBuffer::make(SXSettings::audioFormat(), block)) {}

    /// One buffer with only the render watched; the output is checked for sound health.
    void renderWatched()
    {
        // Counting runs for the render call alone. It is switched off before the first assertion,
        // because a failing assertion returns from here and would leave it on.
        watching.store(true);
        const auto status = engine()->renderOffline(block, *buffer);
        watching.store(false);
        // A fatal assertion ends just this method, which is why the tests ask HasFatalFailure
        // after each call and return.
        ASSERT_EQ(status, AVAudioEngineManualRenderingStatus::success);
        for (uint32_t c = 0; c < buffer->format().channelCount(); ++c) {
            const std::span<const float> channel(buffer->floatChannelData()[c], block);
            ASSERT_TRUE(sxtest::allFiniteAndNormal(channel));
            // Keeps the maximum over channels and buffers, so one sounding note is enough for the
            // later check against silence.
            loudest = std::max(loudest, sxtest::peak(channel));
        }
    }

    static std::shared_ptr<SXSampler> loopingSineSampler()
    {
        auto node = SXSampler::make();
        // At 441 Hz a period is exactly 100 frames, so 44100 frames hold 441 whole periods and the
        // loop from 0 to 44099 closes without a step.
        const auto tone = sine(441, 44100, rate);
        node->loadRawSampleData(
            {wholeKeyboard(69, 441, true, 0, 44099), float(rate), false, 1, 44100, tone.data()});
        // The map is built from the samples loaded so far, so this comes after the load.
        node->buildKeyMap();
        return node;
    }

    std::shared_ptr<AVAudioPCMBuffer> buffer;
    double loudest = 0;
};

TEST_F(RenderSafety, SamplerThroughFilterBoosterPannerAndMixerRendersWithoutAllocating)
{
    const auto sampler = loopingSineSampler();
    // Short enough that released notes fade out within the run: 0.05 s is about 2205 frames, or a
    // little over four buffers.
    sampler->setReleaseDuration(0.05);
    const auto tone = SXToneFilter::make(sampler, 2000.0);
    const auto booster = SXBooster::make(tone, 1.5);
    const auto panner = SXPanner::make(booster, -0.3);
    const auto mixer = SXMixer::make({panner});
    SXManager::setOutput(mixer);
    startOffline(block);
    // The counter belongs to the whole program, so it is zeroed once the graph is running and
    // before the first watched render.
    allocationsSeen.store(0);

    const auto &midi = sampler->internalAU->scheduleMIDIEventBlock();
    for (int i = 0; i < 40; ++i) {
        // The note climbs a semitone per buffer from 57 and starts over after twelve. The later
        // cases work out from i which note an earlier case started.
        const uint8_t note = uint8_t(57 + i % 12);
        // Eight kinds of event take turns, so 40 buffers go through the cycle five times with
        // different notes.
        switch (i % 8) {
        case 0: { // a chord by render-event MIDI, at offsets inside the buffer
            const uint8_t on[] = {0x90, note, 100}, third[] = {0x90, uint8_t(note + 4), 90};
            // Offsets 17 and 300 both lie within the 512 frames, so the kernel has to split the
            // buffer at each event.
            midi(AUEventSampleTimeImmediate + 17, 0, 3, on);
            midi(AUEventSampleTimeImmediate + 300, 0, 3, third);
            break;
        }
        case 1: { // the pedal down, then a release it holds
            // Controller 64 is the sustain pedal. The released note is the root from the buffer
            // before: at i = 1 it is 57, which i = 0 started. The pedal goes down at frame 5,
            // ahead of the release at frame 200, so the note is held.
            const uint8_t down[] = {0xB0, 64, 127}, off[] = {0x80, uint8_t(57 + (i - 1) % 12), 0};
            midi(AUEventSampleTimeImmediate + 5, 0, 3, down);
            midi(AUEventSampleTimeImmediate + 200, 0, 3, off);
            break;
        }
        case 2:
            sampler->play(note, 110, uint8_t(0), 0.0);
            sampler->sustainPedal(false);
            break;
        case 3:
            // Stops the note that case 2 played one buffer earlier: at i = 3 that is 59.
            sampler->stop(uint8_t(57 + (i - 1) % 12));
            sampler->setMasterVolume(0.6); // ramped in the kernel
            sampler->setFilterCutoff(2.0);
            break;
        case 4: // through the tree: scheduled as ramps on the units
            tone->halfPowerPointParameter()->setValue(float(800 + 100 * i));
            booster->setLeftGain(0.8);
            panner->setPan(0.4);
            break;
        case 5: {
            // The ramp starts at frame 64 and lasts 128 frames, so it begins and ends inside this
            // buffer, at frame 192.
            booster->internalAU()->scheduleParameterBlock()(AUEventSampleTimeImmediate + 64, 128, 1, 0.7f);
            // The bend's data bytes combine to 0x50 * 128 = 10240, which is 2048 above the centre
            // of 8192. The release is for the upper chord note from five buffers back: at i = 5 it
            // is 57 + 4 = 61.
            const uint8_t bend[] = {0xE0, 0x00, 0x50}, off[] = {0x80, uint8_t(57 + (i - 5) % 12 + 4), 0};
            midi(AUEventSampleTimeImmediate + 10, 0, 3, bend);
            midi(AUEventSampleTimeImmediate + 400, 0, 3, off);
            break;
        }
        case 6:
            // With the pedal down first, the note stopped right away keeps sounding until the
            // default case lifts the pedal in the next buffer.
            sampler->sustainPedal(true);
            sampler->play(uint8_t(note + 7), 80, uint8_t(0), 0.0);
            sampler->stop(uint8_t(note + 7));
            break;
        default: // envelope times the voices take up while they render
            sampler->sustainPedal(false);
            sampler->setAttackDuration(0.002 * i);
            // Switches on at i = 7, 23 and 39 and off at 15 and 31, so the voices render with and
            // without the filter.
            sampler->setFilterEnable(i % 16 == 7);
            mixer->setVolume(0.9);
            break;
        }
        renderWatched();
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(allocationsSeen.load(), 0u);
    // Without sound the allocation count would prove little, since the voices might never have
    // run.
    EXPECT_GT(loudest, 0.05) << "the notes sounded";
}

TEST_F(RenderSafety, SynthChordsWithPedalStealsAndRampsRenderWithoutAllocating)
{
    const auto synth = SXSynth::make();
    synth->setReleaseDuration(0.05);
    // 0.01 s is 441 frames, so a ramp started at the beginning of a buffer ends before its 512
    // frames are over.
    synth->setRampDuration(0.01);
    SXManager::setOutput(synth);
    startOffline(block);
    allocationsSeen.store(0);

    for (int i = 0; i < 40; ++i) {
        // The root moves by five semitones per buffer and stays between 36 and 83. The top chord
        // note is 22 above it, at most 105, which is within the MIDI range.
        const uint8_t root = uint8_t(36 + (i * 5) % 48);
        switch (i % 4) {
        case 0: // a chord of twelve: with what still sounds, voices get stolen
            for (uint8_t k = 0; k < 12; ++k) {
                synth->play(uint8_t(root + 2 * k), uint8_t(60 + k), uint8_t(0),
                            0.0); // pitch from the tuning table
            }
            break;
        case 1:
            synth->sustainPedal(true);
            synth->stop(root);
            synth->setFilterCutoff(2.0 + i % 5); // ramped in the kernel
            synth->setVibratoDepth(0.3);
            break;
        case 2:
            // The pedal is up before the note is silenced, so nothing is held by the pedal in this
            // step.
            synth->sustainPedal(false);
            synth->silence(uint8_t(root + 2));
            synth->setAttackDuration(0.001 * i); // envelope times the voices take up while they render
            synth->setFilterResonance(double(i % 12));
            break;
        default:
            // Every third note of the loop, k = 0, 3, 6 and 9, gets a stop, which leaves the
            // others to run on into the next chord.
            for (uint8_t k = 0; k < 12; k += 3) {
                synth->stop(uint8_t(root + 2 * k));
            }
            // Alternates between bent and centred: 1 at i = 3, 0 at i = 7, and so on.
            synth->setPitchBend(i % 8 == 3 ? 1.0 : 0.0);
            break;
        }
        renderWatched();
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(allocationsSeen.load(), 0u);
    EXPECT_GT(loudest, 0.05) << "the notes sounded";
}

TEST_F(RenderSafety, DynamicsAndDecimatorChainRendersWithoutAllocating)
{
    const auto source = std::make_shared<sxtest::SineNode>(1000.0, 0.9);
    const auto compressor = SXCompressor::make(source);
    const auto limiter = SXPeakLimiter::make(compressor);
    const auto decimator = SXDecimator::make(limiter);
    SXManager::setOutput(decimator);
    startOffline(block);
    allocationsSeen.store(0);

    for (int i = 0; i < 40; ++i) {
        // Changes come at i = 5, 15, 25 and 35, so the chain also renders several buffers at
        // steady values in between.
        if (i % 10 == 5) {
            // i / 5 is an integer division: the threshold goes from -11 at i = 5 down to -17 at i
            // = 35.
            compressor->setThreshold(-10.0 - i / 5);
            limiter->setPreGain(double(i % 3));
            decimator->setMix(0.5 + 0.01 * i);
        }
        renderWatched();
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(allocationsSeen.load(), 0u);
    EXPECT_GT(loudest, 0.05);
}

// Kernel filters and a filter over a system unit in one chain, stereo at 48 kHz, with their
// values changing between buffers.
TEST_F(RenderSafety, NoiseThroughFilterKindsRendersWithoutAllocatingAndCutsTheHighs)
{
    constexpr double chainRate = 48000.0;
    // The rate must be set before the buffer and the nodes are made, because the buffer takes its
    // format from the settings.
    SXSettings::setSampleRate(chainRate);
    buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), block);
    // The loops below read channels 0 and 1 by index, so the test can't go on with fewer.
    ASSERT_EQ(buffer->format().channelCount(), 2u);
    const auto noise = SXWhiteNoise::make(0.5);
    const auto butterworth = SXLowPassButterworthFilter::make(noise, 2000.0);
    const auto ladder = SXMoogLadder::make(butterworth, 3000.0, 0.3);
    const auto peaking = SXPeakingParametricEqualizerFilter::make(ladder, 1000.0, 2.0, 0.707);
    const auto lowPass = SXLowPassFilter::make(peaking, 4000.0, 0.0);
    SXManager::setOutput(lowPass);
    startOffline(block);
    noise->start();
    allocationsSeen.store(0);

    sxtest::Channels out(2);
    for (int i = 0; i < 94; ++i) { // about a second
        if (i % 10 == 5) {
            butterworth->setCutoffFrequency(1800.0 + 10.0 * i);
            ladder->setResonance(0.2 + 0.01 * i);
            peaking->setGain(1.5 + 0.01 * i);
            lowPass->setCutoffFrequency(3900.0 + i);
        }
        renderWatched();
        if (HasFatalFailure()) {
            return;
        }
        // Appending may allocate, but counting is off again by now. The 94 buffers add up to 48128
        // frames per channel.
        for (uint32_t c = 0; c < 2; ++c) {
            out[c].insert(out[c].end(), buffer->floatChannelData()[c], buffer->floatChannelData()[c] + block);
        }
    }
    EXPECT_EQ(allocationsSeen.load(), 0u);

    // Noise bins scatter; a band's mean level does not.
    const auto bandLevel = [&](const std::vector<float> &channel, double from, double to) {
        // Drops the first 0.1 s, in which the filters are still settling, and leaves 43328 frames
        // to measure.
        const std::span<const float> settled = std::span<const float>(channel).subspan(4800);
        double sum = 0.0;
        int count = 0;
        // Steps of 50 Hz with both ends included: 9 points from 300 to 700 Hz and 21 from 9500 to
        // 10500 Hz. Dividing by the count makes bands of different width comparable.
        for (double f = from; f <= to; f += 50.0, ++count) {
            sum += sxtest::magnitudeAt(settled, f, chainRate);
        }
        return sum / count;
    };
    for (uint32_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const double passed = bandLevel(out[c], 300.0, 700.0), high = bandLevel(out[c], 9500.0, 10500.0);
        EXPECT_GT(passed, 0.0);
        // -40 dB means that the high band must stay below a hundredth of the level of the passed
        // band.
        EXPECT_LT(sxtest::decibels(high / passed), -40.0) << "10 kHz well down";
    }
}

TEST_F(RenderSafety, AutomatedFaderAndALazyTapRenderWithoutAllocating)
{
    const auto oscillator = SXOscillator::make(std::make_shared<SXTable>(SXTableType::sine), 440.0, 0.5);
    const auto fader = SXFader::make(oscillator);
    SXManager::setOutput(fader);
    startOffline(block);
    oscillator->start();
    fader->start();
    // Short queue: it fills within the run, so the render side drops old renders too.
    const auto lazy = SXLazyTap::make(oscillator->avAudioUnitOrNode(), 1.0);
    ASSERT_TRUE(lazy);
    for (int k = 0; k < 20; ++k) {
        // The times are odd, so none falls on a multiple of 512 and the ramps start inside a
        // buffer. The last one, 19037, lies before the end of the run at 20480 frames.
        fader->addAutomationPoint(k % 2 == 0 ? 0.2 : 1.0, 1000 * k + 37, 0, 256, 3.0, 0.5, 10);
    }
    fader->startAutomation(std::nullopt, std::nullopt);
    // Zeroed after the tap and the automation have been set up, so the check covers the buffers
    // that follow.
    allocationsSeen.store(0);
    for (int i = 0; i < 40; ++i) {
        renderWatched();
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(allocationsSeen.load(), 0u);
    EXPECT_GT(loudest, 0.3);
    // The 20 calls above must have made at least 60 points, more than one each. A point this far
    // along being triggered shows that the automation was carried out during the renders.
    EXPECT_TRUE(fader->parameterAutomation()->point(59).triggered);
    fader->stopAutomation();
}

TEST_F(RenderSafety, OscillatorAndNoiseRenderWithoutAllocating)
{
    const auto oscillator = SXOscillator::make(std::make_shared<SXTable>(SXTableType::square), 440.0, 0.5);
    const auto noise = SXPinkNoise::make(0.3);
    const auto mixer = SXMixer::make({oscillator, noise});
    SXManager::setOutput(mixer);
    startOffline(block);
    oscillator->start();
    allocationsSeen.store(0);

    for (int i = 0; i < 40; ++i) {
        // Changes at i = 5, 15, 25 and 35: the frequency goes from 270 to 570 Hz and the noise
        // amplitude from 0.15 to 0.45.
        if (i % 10 == 5) {
            oscillator->setFrequency(220.0 + 10.0 * i);
            noise->setAmplitude(0.1 + 0.01 * i);
        }
        renderWatched();
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(allocationsSeen.load(), 0u);
    EXPECT_GT(loudest, 0.3);
}

TEST_F(RenderSafety, PhaserZitaReverbAndConvolutionRenderWithoutAllocating)
{
    // Has to outlive the convolution's use of the file, so it is declared ahead of the nodes.
    sxtest::ScratchFolder folder;
    // 3000 frames are more than five times the 512 given to the convolution, so the response
    // doesn't fit into one such piece.
    std::vector<float> response(3000);
    // A direct sound and a fast-oscillating tail, nowhere near resonant with the tone.
    response[0] = 1.0f;
    for (std::size_t i = 1; i < response.size(); ++i) {
        // The tail starts near 0.3 and falls by a factor of e every 300 frames. 1.7 radians per
        // frame is about 11.9 kHz at this rate, far from the 441 Hz tone, so the convolved peak
        // can stay under full scale.
        response[i] = float(0.3 * std::exp(-double(i) / 300.0) * std::sin(1.7 * double(i)));
    }
    samplertest::writeAudioFile(folder.path() / "ir.wav", {response}, rate);
    const auto source = std::make_shared<sxtest::SineNode>(441.0, 0.9);
    const auto phaser = SXPhaser::make(source);
    const auto reverb = SXZitaReverb::make(phaser);
    // The response file must already be written when the node is made from it.
    const auto convolution = SXConvolution::make(reverb, folder.path() / "ir.wav", 512);
    SXManager::setOutput(convolution);
    startOffline(block);
    allocationsSeen.store(0);

    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 5) {
            // Feedback rises from 0.1 at i = 5 to 0.7 at i = 35 and so stays below 1.
            phaser->setFeedback(0.02 * i);
            reverb->setDryWetMix(0.5);
            reverb->setPredelay(20.0 + i);
        }
        renderWatched();
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(allocationsSeen.load(), 0u);
    EXPECT_GT(loudest, 0.01) << "sound came through";
    EXPECT_LT(loudest, 1.0) << "under full scale";
}

TEST_F(RenderSafety, EngineWrappingUnitRendersWithoutAllocating)
{
    for (const bool starved : {false, true}) {
        SCOPED_TRACE(starved);
        // Each round gets a fresh engine; the old one is stopped before it is replaced.
        engine()->stop();
        SXManager::setEngine(AVAudioEngine::make());
        sxtest::playToneThroughEngineUnit(starved, block);
        // Building the new graph comes first and the zeroing second, so each round is judged on
        // its own 20 renders.
        allocationsSeen.store(0);
        for (int i = 0; i < 20; ++i) {
            renderWatched();
            if (HasFatalFailure()) {
                return;
            }
        }
        EXPECT_EQ(allocationsSeen.load(), 0u);
        EXPECT_GT(loudest, 0.1);
    }
}

} // namespace
