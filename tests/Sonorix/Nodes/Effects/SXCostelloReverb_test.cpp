/*
 * Tests the Costello reverb both as a node in a rendered audio graph and as a bare kernel fed
 * blocks by hand. The audio checks compare no stored waveform: they measure RMS levels over
 * windows, the magnitude at one frequency, or the difference between two kernels fed alike, while
 * the other checks read back clamped values, presets and log lines. A kernel's delay network and
 * the sample time carry over from one block to the next, so within a test the order of runs is
 * part of what is tested.
 */
#include "Sonorix/Nodes/Effects/SXCostelloReverb.hpp"

#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <span>

namespace {

using sxtest::Channels;

constexpr double kRate = 44100.0;

// subspan checks its bounds in the sanitizer build: a window never reaches past what was rendered.
std::span<const float> window(const std::vector<float> &samples, std::size_t from, std::size_t count)
{
    return std::span<const float>(samples).subspan(from, count);
}

using SXCostelloReverbGraph = sxtest::EffectGraph;

TEST_F(SXCostelloReverbGraph, AnImpulseGivesOnlyADecayingTail)
{
    auto reverb = SXCostelloReverb::make(source(sxtest::impulse()));
    start(reverb);
    constexpr std::size_t kHalfSecond = 22050, kWindows = 4;
    // Rounds up to whole cycles: at 512 frames each, 88,200 frames need (88,200 + 511) / 512 = 173
    // cycles, which give 88,576 frames. Rounding down would leave the last window short.
    const Channels out = render((kWindows * kHalfSecond + kCycle - 1) / kCycle); // two seconds
    for (const auto &channel : out) {
        ASSERT_GE(channel.size(), kWindows * kHalfSecond);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(channel));
        EXPECT_EQ(channel[0], 0.0f) << "no dry signal";
        // Each half second quieter than the one before.
        double previous = sxtest::rms(window(channel, 0, kHalfSecond));
        EXPECT_GT(previous, 1e-4) << "there is a tail";
        for (std::size_t k = 1; k < kWindows; ++k) {
            const double level = sxtest::rms(window(channel, k * kHalfSecond, kHalfSecond));
            // Each window is held against the one just before it, so a tail that stalls fails even
            // if it has already fallen far. Passing three times puts the fourth window below 0.7³
            // = 0.343 of the first.
            EXPECT_LT(level, previous * 0.7) << k;
            previous = level;
        }
    }
    EXPECT_NE(out[0], out[1]) << "the two outputs are decorrelated";
}

/// Seconds until the tail's level, in 10 ms windows, falls 40 dB below its loudest.
double decayTime(float feedback, float cutoff)
{
    auto kernel = createCostelloReverbDSP(2, kRate);
    kernel->setParameter(SXCostelloReverbDSP::feedback, feedback, true);
    kernel->setParameter(SXCostelloReverbDSP::cutoffFrequency, cutoff, true);
    sxtest::EventKernelRunner runner;
    const Channels out = runner.run(*kernel, sxtest::makeChannels(sxtest::impulse(), 2, 4 * 44100));
    double loudest = 0;
    std::size_t last = 0;
    // The loudest level is a running maximum, so early windows may pass a threshold that is still
    // too low. That does no harm: the loudest window passes its own test and overwrites last, and
    // from there on the threshold is final. Four seconds hold 400 windows, so the result cannot
    // exceed 3.99 s; pure silence gives 0, as 0 > 0 is false.
    for (std::size_t start = 0; start + 441 <= out[0].size(); start += 441) {
        const double level = sxtest::rms(window(out[0], start, 441));
        loudest = std::max(loudest, level);
        if (level > loudest * 0.01) {
            last = start;
        }
    }
    return double(last) / kRate;
}

TEST(SXCostelloReverbKernel, FeedbackSetsTheTailLengthAndCutoffItsDarkness)
{
    // The cutoff is the same in both calls, so the difference in length comes from the feedback
    // alone.
    EXPECT_GT(decayTime(0.9f, 4000), 2.0 * decayTime(0.6f, 4000));

    auto bright = createCostelloReverbDSP(2, kRate);
    auto dark = createCostelloReverbDSP(2, kRate);
    dark->setParameter(SXCostelloReverbDSP::cutoffFrequency, 500.0f, true);
    // Half a second of a 6 kHz sine, far above the dark kernel's 500 Hz cutoff. Measuring at that
    // same frequency shows the loss directly; both kernels keep their default feedback.
    const Channels noise = sxtest::makeChannels(sxtest::sine(6000.0, 0.5), 2, 22050);
    sxtest::EventKernelRunner a, b;
    const double brightHigh = sxtest::magnitudeAt(a.run(*bright, noise)[0], 6000.0, kRate);
    const double darkHigh = sxtest::magnitudeAt(b.run(*dark, noise)[0], 6000.0, kRate);
    EXPECT_LT(darkHigh, brightHigh * 0.5) << "a low loop cutoff takes the highs out";
}

TEST(SXCostelloReverbKernel, ValuesAreClamped)
{
    struct Case {
        AUParameterAddress address;
        float value, stored;
    };
    // Address 0 is held to 0…1 and address 1 to 12…20,000, with one value beyond each end: 5 reads
    // back as 12, and 30,000 as 20,000. A fresh kernel per case keeps an earlier stored value from
    // passing for a clamped one.
    for (const Case c : {Case{0, 1.5f, 1}, Case{0, -1, 0}, Case{1, 5, 12}, Case{1, 30000, 20000}}) {
        auto kernel = createCostelloReverbDSP(2, kRate);
        kernel->setParameter(c.address, c.value, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.stored) << c.address << " " << c.value;
    }
}

TEST(SXCostelloReverbKernel, MonoFeedsBothInputsAndKeepsTheLeftOutput)
{
    auto kernel = createCostelloReverbDSP(1, kRate);
    sxtest::EventKernelRunner runner;
    // 8,192 frames are about 186 ms, which must be long enough for the impulse to come out of the
    // delays. The level check rules out a mono path that returns one valid but silent channel.
    const Channels out = runner.run(*kernel, sxtest::makeChannels(sxtest::impulse(), 1, 8192));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    EXPECT_GT(sxtest::rms(out[0]), 1e-4);
}

TEST_F(SXCostelloReverbGraph, PresetsSetTheValuesAndThePrinterWritesThem)
{
    auto reverb = SXCostelloReverb::make();
    reverb->presetLowRingingLongTailCostelloReverb();
    EXPECT_EQ(reverb->cutoffFrequency(), 860.435);
    EXPECT_EQ(reverb->feedback(), 0.99);

    SXSettings::setEnableLogging(true);
    // Capture starts before the second preset, and exactly four messages are expected below, so a
    // preset that logged something itself would fail the count.
    LogCapture log;
    reverb->presetShortTailCostelloReverb();
    reverb->printCurrentValuesAsPreset();
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 4u);
    const std::vector<std::string> lines = {"public func presetSomeNewReverb() {",
                                            "    cutoffFrequency = 3849.614", "    feedback = 0.172", "}\n"};
    for (std::size_t i = 0; i < 4; ++i) {
        // The colon before and the " (" after tie both ends of the text, so a line with other
        // indentation or extra digits does not match. What the logger writes around them stays
        // free.
        EXPECT_NE(messages[i].find(":" + lines[i] + " ("), std::string::npos) << messages[i];
    }
}

TEST_F(SXCostelloReverbGraph, PresetValuesReachTheKernelAlongTheRamps)
{
    auto reverb = SXCostelloReverb::make(source(sxtest::constant(0.0f)));
    // 0.001 s is 44 frames at 44.1 kHz, well inside one 512-frame cycle. A single render therefore
    // finishes any ramp, and the kernel can be compared with the preset's end values.
    reverb->setRampDuration(0.001);
    reverb->presetLowRingingLongTailCostelloReverb();
    start(reverb);
    render(1);
    EXPECT_FLOAT_EQ(reverb->internalAU->parameterWithAddress(SXCostelloReverbDSP::cutoffFrequency), 860.435f);
    EXPECT_FLOAT_EQ(reverb->internalAU->parameterWithAddress(SXCostelloReverbDSP::feedback), 0.99f);
    EXPECT_EQ(SXCostelloReverb::defaultFeedback, 0.6);
    EXPECT_EQ(SXCostelloReverb::cutoffFrequencyRange, (std::pair{12.0, 20000.0}));
}

} // namespace

namespace {

// One 512-frame stereo cycle of a kernel, the same block in both channels.
struct Cycle {
    static constexpr uint32_t frames = 512;
    std::vector<float> in = std::vector<float>(frames), left = std::vector<float>(frames),
                       right = std::vector<float>(frames);
    // Runs on across calls, so the kernel sees one unbroken timeline.
    double sampleTime = 0;

    // Both input buffers point at the same samples, while each output has its own storage. The
    // result is a reference to left, which the next run of the same Cycle overwrites; two results
    // can be compared only if they come from two Cycles.
    const std::vector<float> &run(SXCostelloReverbDSP &kernel)
    {
        AudioBufferList input, output;
        input.mNumberBuffers = output.mNumberBuffers = 2;
        input.mBuffers[0] = input.mBuffers[1] = {1, frames * 4, in.data()};
        output.mBuffers[0] = {1, frames * 4, left.data()};
        output.mBuffers[1] = {1, frames * 4, right.data()};
        kernel.setBuffers(&input, &output);
        const AudioTimeStamp timestamp{sampleTime, 0, 1.0, kAudioTimeStampSampleTimeValid};
        kernel.processWithEvents(&timestamp, frames, nullptr);
        sampleTime += frames;
        return left;
    }
};

TEST(SXCostelloReverbKernel, WithSilentInputItRestsOnceItsTailHasDied)
{
    // Both hear one impulse, then silence; only one is told that its input is silent.
    auto told = createCostelloReverbDSP(2, kRate), plain = createCostelloReverbDSP(2, kRate);
    for (auto *kernel : {told.get(), plain.get()}) {
        kernel->setParameter(SXCostelloReverbDSP::feedback, 0.6f, true);
    }
    Cycle a, b;
    a.in[0] = b.in[0] = 1.0f;
    int restedAt = -1;
    double heardDifference = 0, restedDifference = 0;
    // Ten seconds come to 441,000 / 512 = 861 whole cycles, the time limit for the tail to die.
    for (int cycle = 0; cycle < int(10 * kRate) / int(Cycle::frames); ++cycle) {
        // The impulse sits in cycle 0, so that block must not be called silent. The output flag is
        // cleared before each run, so finding it set afterwards means the kernel set it in this
        // very cycle.
        told->inputIsSilence = cycle > 0;
        told->outputIsSilence = false;
        const auto &t = a.run(*told);
        const auto &p = b.run(*plain);
        a.in[0] = b.in[0] = 0.0f;
        double difference = 0;
        for (uint32_t i = 0; i < Cycle::frames; ++i) {
            difference = std::max(difference, double(std::abs(t[i] - p[i])));
        }
        if (restedAt < 0 && told->outputIsSilence) {
            restedAt = cycle;
        }
        // The cycle in which the kernel first rests already counts as rested: restedAt is set just
        // above. Before it the two kernels must agree bit for bit; from it on the plain one still
        // plays its faint remainder.
        double &worst = restedAt < 0 ? heardDifference : restedDifference;
        worst = std::max(worst, difference);
        if (restedAt >= 0) {
            EXPECT_EQ(sxtest::peak(t), 0.0) << "resting is silence";
        }
    }
    // Fails both for -1, when the kernel never rested, and for 0, when it rested in the cycle that
    // carried the impulse.
    ASSERT_GT(restedAt, 0) << "a 0.6 feedback tail dies within ten seconds";
    EXPECT_EQ(heardDifference, 0.0) << "until it rests it is the same reverb";
    EXPECT_LT(restedDifference, 1e-7) << "what it leaves out lies below -140 dBFS";

    // Input again: a fresh network answers.
    told->inputIsSilence = false;
    a.in[0] = 1.0f;
    a.run(*told);
    a.in[0] = 0.0f;
    double tail = 0;
    // The silence flag stays false through these eight cycles although the block is now zeros, so
    // the kernel has been told of input throughout. They span 4,096 frames, about 93 ms, for the
    // new tail to appear in.
    for (int cycle = 0; cycle < 8; ++cycle) {
        tail = std::max(tail, sxtest::rms(a.run(*told)));
    }
    EXPECT_FALSE(told->outputIsSilence);
    EXPECT_GT(tail, 1e-4);
}

} // namespace
