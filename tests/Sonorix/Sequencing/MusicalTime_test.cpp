// Durations in beats, time signatures and note data: conversions, arithmetic and texts.

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Sequencing/SXDuration.hpp"
#include "Sonorix/Sequencing/SXMIDINoteData.hpp"
#include "Sonorix/Sequencing/SXTimeSignature.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Durations made from beats and tempo take their sample rate from the shared settings, so it is
// pinned to 44100 for the expected counts. The destructor restores the defaults, which also undoes
// the logging one test turns on.
struct MusicalTime : ::testing::Test {
    MusicalTime()
    {
        SXSettings::resetToDefaults();
        SXSettings::setSampleRate(44100);
    }
    ~MusicalTime() override { SXSettings::resetToDefaults(); }
};

TEST_F(MusicalTime, DurationsConvertBetweenBeatsSamplesAndSeconds)
{
    struct Case {
        const char *what;
        SXDuration duration;
        double beats;
        std::int64_t samples;
        double seconds;
    };
    // Seconds are beats * 60 / tempo, and samples are seconds times the rate. Two beats at 120
    // give 1 s and 44100 samples; 22050 samples give 0.5 s and so 1 beat; 3 s at 90 give 4.5 beats
    // and, at 48000, 144000 samples.
    const Case cases[] = {
        {"beats", SXDuration(2, 120), 2.0, 44100, 1.0},
        {"samples", SXDuration::fromSamples(22050, 44100, 120), 1.0, 22050, 0.5},
        {"seconds", SXDuration::fromSeconds(3, 48000, 90), 4.5, 144000, 3.0},
        {"negative", SXDuration(-1, 60), -1.0, -44100, -1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.duration.beats, c.beats);
        EXPECT_EQ(c.duration.samples(), c.samples);
        EXPECT_DOUBLE_EQ(c.duration.seconds(), c.seconds);
        EXPECT_DOUBLE_EQ(c.duration.minutes(), c.seconds / 60);
        EXPECT_EQ(c.duration.musicTimeStamp(), c.beats);
    }
    SXDuration set(0, 120);
    // Setting samples rewrites the beats at the current tempo: 11025 / 44100 is 0.25 s, or 0.5
    // beats at 120.
    set.setSamples(11025);
    EXPECT_EQ(set.beats, 0.5);
}

TEST_F(MusicalTime, SamplesSaturateWithAWarningEachRead)
{
    SXSettings::setEnableLogging(true);
    LogCapture capture;
    // 1e18 beats at 1 BPM are 6e19 seconds, far past the 64-bit range once multiplied by the
    // sample rate.
    const SXDuration huge(1e18, 1);
    EXPECT_EQ(huge.samples(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(huge.samples(), std::numeric_limits<std::int64_t>::max());
    // Zero beats at zero tempo gives NaN, which fails every ordered comparison, so a plain
    // "greater than maximum" test would miss it.
    SXDuration nan(0, 0);
    EXPECT_EQ(nan.samples(), std::numeric_limits<std::int64_t>::max());
    const auto messages = capture.messages();
    // One warning per read, including the repeated read of the same value, so it is not reported
    // just once.
    ASSERT_EQ(messages.size(), 3u);
    for (const auto &m : messages) {
        EXPECT_NE(m.find("Warning: Samples exceeds the maximum number."), std::string::npos);
    }
}

TEST_F(MusicalTime, ArithmeticAndComparisonUseBeatsOnly)
{
    const SXDuration slow(4, 60), fast(4, 120);
    // Equal although one lasts 4 s and the other 2 s.
    EXPECT_EQ(slow, fast);
    EXPECT_DOUBLE_EQ(fast.seconds(), slow.seconds() / 2);

    // The left operand contributes no beats but supplies 90 BPM and 48000, which must survive both
    // the sum and the remainder: 5.5 % 2 = 1.5.
    const SXDuration rest = SXDuration::fromSamples(0, 48000, 90) + SXDuration(5.5, 60);
    const SXDuration remainder = rest % SXDuration(2, 120);
    EXPECT_EQ(remainder.beats, 1.5);
    EXPECT_EQ(remainder.tempo, 90);
    EXPECT_EQ(remainder.sampleRate, 48000);
    // The remainder takes the sign of the left operand: -5.5 + 2 * 2 = -1.5.
    EXPECT_EQ((SXDuration(-5.5, 60) % SXDuration(2, 60)).beats, -1.5);

    SXDuration moving(1, 100);
    moving += SXDuration(2, 60);
    moving -= SXDuration(0.5, 60);
    EXPECT_EQ(moving.beats, 2.5);
    EXPECT_EQ(moving.tempo, 100);
    EXPECT_EQ((SXDuration(3, 60) - SXDuration(1, 60)).beats, 2.0);
    EXPECT_LT(SXDuration(1, 60), SXDuration(1.5, 30));
    EXPECT_GE(SXDuration(2, 60), SXDuration(2, 120));
    EXPECT_EQ(ceil(SXDuration(2.25, 60)).beats, 3.0);
    // Rounds towards positive infinity, not away from zero.
    EXPECT_EQ(ceil(SXDuration(-2.25, 60)).beats, -2.0);
}

TEST_F(MusicalTime, TextsNameEveryValue)
{
    // Whole values keep a trailing ".0", while the sample count prints as an integer.
    EXPECT_EQ(SXDuration(2, 120).description(), "44100 samples at 44100.0 = 2.0 Beats at 120.0 BPM = 1.0s");
    EXPECT_EQ(SXDuration::fromSamples(11025, 44100, 120).description(),
              "11025 samples at 44100.0 = 0.5 Beats at 120.0 BPM = 0.25s");
    const SXMIDINoteData note{60, 100, 2, SXDuration(0.25, 120), SXDuration(1.5, 120)};
    EXPECT_EQ(note.description(), "note: 60\nvelocity: 100\nchannel: 2\nduration: 0.25\nposition: 1.5");
    // Equal despite other tempos, because the two durations inside are compared by beats; a change
    // of velocity alone makes notes differ.
    EXPECT_EQ(note, (SXMIDINoteData{60, 100, 2, SXDuration(0.25, 60), SXDuration(1.5, 90)}));
    EXPECT_NE(note, (SXMIDINoteData{60, 101, 2, SXDuration(0.25, 120), SXDuration(1.5, 120)}));
}

TEST_F(MusicalTime, TimeSignatures)
{
    // The raw value is an exponent of two, so 3 means 8. Values without a matching enumerator give
    // an empty result and not a default.
    for (std::uint8_t raw : {0, 5, 255}) {
        EXPECT_FALSE(timeSignatureBottomValueFromRawValue(raw).has_value()) << int(raw);
    }
    EXPECT_EQ(timeSignatureBottomValueFromRawValue(3), TimeSignatureBottomValue::eight);
    const SXTimeSignature sevenEight{7, TimeSignatureBottomValue::eight};
    EXPECT_EQ(sevenEight.readableTimeSignature(), std::make_pair(7, 8));
    EXPECT_EQ(sevenEight.description(), "7/8");
    // The fraction is not reduced to 3/4.
    EXPECT_EQ((SXTimeSignature{6, TimeSignatureBottomValue::eight}).description(), "6/8");
    EXPECT_NE(sevenEight, (SXTimeSignature{7, TimeSignatureBottomValue::sixteen}));
}

} // namespace
