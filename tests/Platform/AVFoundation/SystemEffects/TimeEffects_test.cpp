/*
 * Plays a generated tone through the time pitch and varispeed units in an offline engine, and
 * checks both what is heard and how much input was taken. ToneUnit counts the frames it is asked
 * for, and TimeEffects::render wires source, effect and output together and pulls whole cycles.
 * Comparing the tone's count with rate × output length shows the pace, while zero crossings show
 * the pitch. A test that renders sets its effect's parameters first, because render starts the
 * engine and returns only when it has stopped.
 */
#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioUnitTimePitch.hpp"
#include "Platform/AVFoundation/AVAudioUnitVarispeed.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
const AVAudioFormat kStereo(kRate, 2);
constexpr AVAudioFrameCount kCycle = 512;

// A tone on its own timeline: sample n is sin(2π·f·n / rate) with n the time stamp's sample
// time, so what it renders shows where on its timeline it was asked for. Counts its frames.
class ToneUnit : public AURenderUnit {
  public:
    explicit ToneUnit(double frequency) : frequency_(frequency) {}
    // Without an input bus the unit is a pure source, and its block ignores the pull block it is
    // handed.
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        // The block holds a plain pointer to the unit, so the unit must outlive it; the fixture's
        // shared pointers see to that.
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            // The position comes from the time stamp and not from the running count, so a skipped
            // or repeated stretch of time breaks the wave instead of passing unnoticed.
            const auto start = std::int64_t(timestamp->mSampleTime);
            for (auto &buffer : *output) {
                auto *samples = static_cast<float *>(buffer.mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    samples[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * frequency_ * double(start + i) / kRate));
                }
            }
            // Counted once per call, outside the channel loop, so stereo does not double it.
            rendered += frames;
            return noErr;
        };
    }
    std::int64_t rendered = 0;

  private:
    double frequency_;
};

// Members are initialised in the order they are declared: source wraps tone, so tone has to stand
// before it.
struct TimeEffects : ::testing::Test {
    std::shared_ptr<AVAudioEngine> engine = AVAudioEngine::make();
    std::shared_ptr<ToneUnit> tone = std::make_shared<ToneUnit>(440.0);
    std::shared_ptr<AVAudioUnit> source = AVAudioUnit::make(tone);

    /// Renders `frames` through source → effect → output; returns the first channel.
    std::vector<float> render(const std::shared_ptr<AVAudioNode> &effect, std::size_t frames)
    {
        engine->attach(source);
        engine->attach(effect);
        engine->connect(source, effect, kStereo);
        engine->connect(effect, engine->outputNode(), kStereo);
        // The engine is switched to offline rendering before it starts, with the same cycle size
        // as the buffer and every pull below.
        engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, kCycle);
        engine->start();
        auto buffer = AVAudioPCMBuffer::make(kStereo, kCycle);
        std::vector<float> out;
        // Rounds up to whole cycles: 48000 frames take 94 cycles and return 48128. Tests therefore
        // compare against out.size(), not the number they asked for. The vector grows even when a
        // cycle fails its check, so the loop ends.
        while (out.size() < frames) {
            EXPECT_EQ(engine->renderOffline(kCycle, *buffer), AVAudioEngineManualRenderingStatus::success);
            out.insert(out.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + kCycle);
        }
        engine->stop();
        return out;
    }
};

// One setting and the tone it should produce from 440 Hz. The pitch factor is 2^(cents / 1200), so
// 1200 cents give 880 Hz and -702 cents about 293.3 Hz; the rate leaves the frequency alone.
struct PaceCase {
    const char *name;
    float rate;
    float pitch;      // cents
    double frequency; // heard
};

class TimePitchPace : public TimeEffects, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(TimePitchPace, RateSetsTheLengthAndPitchTheFrequencyApart)
{
    const PaceCase &c = GetParam();
    auto unit = AVAudioUnitTimePitch::make();
    unit->setRate(c.rate);
    unit->setPitch(c.pitch);
    const std::size_t frames = 48000;
    const auto out = render(unit, frames);
    ASSERT_TRUE(sxtest::allFiniteAndNormal(out));
    // Past the first windows the tone is steady at the shifted frequency.
    const auto steady = std::span<const float>(out).subspan(9600);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, kRate), c.frequency, 0.01 * c.frequency);
    // A sine of amplitude 0.5 has an RMS of 0.354, so the processing must roughly keep the level
    // as well as the pitch.
    EXPECT_NEAR(sxtest::rms(steady), 0.5 / std::sqrt(2.0), 0.1);
    // The input is taken at rate × the output's pace, ahead by at most a window and a pull.
    const double taken = double(tone->rendered) - c.rate * double(out.size());
    EXPECT_GE(taken, -double(kCycle));
    EXPECT_LE(taken, 2048.0 + 2.0 * kCycle);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimePitchPace,
                         ::testing::Values(PaceCase{"OctaveUpSameLength", 1.0f, 1200.0f, 880.0},
                                           PaceCase{"DoubleRateSamePitch", 2.0f, 0.0f, 440.0},
                                           PaceCase{"HalfRateFifthDown", 0.5f, -702.0f, 440.0 * std::exp2(-702.0 / 1200.0)},
                                           PaceCase{"Unchanged", 1.0f, 0.0f, 440.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TimeEffects, ABypassedTimePitchPassesItsInputAtTheEnginesPace)
{
    auto unit = AVAudioUnitTimePitch::make();
    // A unit that still applied this rate would take four times as many frames as it puts out,
    // which the exact count below rules out.
    unit->setRate(4.0f);
    unit->setBypass(true);
    EXPECT_TRUE(unit->bypass());
    const auto out = render(unit, 4096);
    EXPECT_EQ(tone->rendered, std::int64_t(out.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Compared from sample 0, so bypass may add no delay either.
        ASSERT_FLOAT_EQ(out[i], float(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / kRate))) << i;
    }
    EXPECT_EQ(unit->rate(), 4.0f);
}

TEST_F(TimeEffects, VarispeedRaisesPitchAndPaceTogether)
{
    for (const float rate : {2.0f, 0.5f}) {
        SCOPED_TRACE(rate);
        // Each rate gets a new engine, tone and source: the frame count has to start at zero, and
        // the old source is still attached to the previous engine.
        engine = AVAudioEngine::make();
        tone = std::make_shared<ToneUnit>(440.0);
        source = AVAudioUnit::make(tone);
        auto unit = AVAudioUnitVarispeed::make();
        unit->setRate(rate);
        const auto out = render(unit, 24000);
        const auto steady = std::span<const float>(out).subspan(4800);
        EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, kRate), 440.0 * rate, 0.005 * 440.0 * rate);
        // Taken at rate × the output's pace, ahead by the converter's look-ahead and a pull.
        const double taken = double(tone->rendered) - rate * double(out.size());
        // Rate 2 turns 24064 output frames into at least 48128 input frames, and at most 1024
        // more.
        EXPECT_GE(taken, 0.0);
        EXPECT_LE(taken, 2.0 * kCycle);
    }
}

TEST_F(TimeEffects, ValuesAreKeptAsWrittenAndUsedInsideTheRanges)
{
    auto pitch = AVAudioUnitTimePitch::make();
    EXPECT_EQ(pitch->rate(), 1.0f);
    EXPECT_EQ(pitch->pitch(), 0.0f);
    EXPECT_EQ(pitch->overlap(), 8.0f);
    pitch->setPitch(5000.0f);
    EXPECT_EQ(pitch->pitch(), 5000.0f);
    pitch->setOverlap(64.0f);
    const auto out = render(pitch, 24000);
    // 1760 Hz is two octaves above 440, so the 5000 cents were used as 2400. Taken literally they
    // would give about 7900 Hz. The overlap of 64 is in force during the same render.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(std::span<const float>(out).subspan(9600), kRate), 1760.0, 18.0);

    auto vari = AVAudioUnitVarispeed::make();
    EXPECT_EQ(vari->rate(), 1.0f);
    // Only the stored value is checked here; this unit is never rendered.
    vari->setRate(9.0f);
    EXPECT_EQ(vari->rate(), 9.0f);
    EXPECT_TRUE(vari->pullsInputAtOwnPace());
    EXPECT_STREQ(vari->className(), "AVAudioUnitVarispeed");
}

// A value that is not a number is kept as written and used as the parameter's default: the
// phase vocoder never reads at a position that is not a number.
TEST_F(TimeEffects, ANaNIsUsedAsTheDefault)
{
    auto pitch = AVAudioUnitTimePitch::make();
    pitch->setRate(std::nanf(""));
    pitch->setPitch(std::nanf(""));
    pitch->setOverlap(std::nanf(""));
    // NaN compares unequal to itself, so an equality check could not confirm that the value was
    // kept.
    EXPECT_TRUE(std::isnan(pitch->rate()));
    const auto out = render(pitch, 24000);
    ASSERT_TRUE(sxtest::allFiniteAndNormal(out));
    const auto steady = std::span<const float>(out).subspan(9600);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, kRate), 440.0, 4.4);
    EXPECT_NEAR(double(tone->rendered), double(out.size()), 2048.0 + 2.0 * kCycle) << "taken at rate 1";
}

TEST_F(TimeEffects, WhatFeedsATimeEffectMayFeedNothingElse)
{
    auto unit = AVAudioUnitTimePitch::make();
    auto mixer = engine->mainMixerNode();
    engine->attach(source);
    engine->attach(unit);
    engine->connect(source, unit, kStereo);
    engine->connect(unit, mixer, kStereo);
    // A time effect pulls its source at its own pace, so a second consumer in the same graph would
    // want different frames from it. Fanning the source out to the mixer's bus 1 as well is
    // refused with an exception.
    EXPECT_THROW(engine->connect(source, {{unit, 0}, {mixer, 1}}, 0, kStereo), NSException);
    // The refused call leaves the earlier single connection in place.
    EXPECT_EQ(engine->outputConnectionPoints(source, 0).size(), 1u);
}

} // namespace
