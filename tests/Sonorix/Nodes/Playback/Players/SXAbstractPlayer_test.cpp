/*
 * Checks the numbers an abstract player works out before any sound is rendered. A small subclass
 * supplies a fixed length and sample rate and a settable speed; the tests then set the player's
 * region, gain, fade and loop and read back the stored times, the fader's state or the list of
 * fade points. Those points are counted in frames, so most expected values are seconds times
 * 44,100. Each test builds its own player, but the default tapers are static and must be put back
 * after a change.
 */
#include "Platform/AudioToolbox/AURenderEvent.hpp"
#include "Sonorix/Nodes/Playback/Players/SXAbstractPlayer.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A player over 10 s of material at 44,100 Hz.
class TenSeconds : public SXAbstractPlayer {
  public:
    double duration() const override { return 10.0; }
    double sampleRate() const override { return 44100.0; }
    double rate() const override { return speed; }
    double speed = 1.0;
};

using AbstractPlayer = sxtest::GraphFixture;

TEST_F(AbstractPlayer, FadeDefaultsAndWhatMarksThemChanged)
{
    const SXAbstractPlayer::Fade fade;
    EXPECT_EQ(fade.maximumGain, 1.0);
    EXPECT_EQ(fade.inTime(), 0.0);
    EXPECT_EQ(fade.inTaper(), 3.0);
    EXPECT_EQ(fade.inSkew, 0.3333);
    EXPECT_EQ(fade.outTime(), 0.0);
    EXPECT_EQ(fade.outTaper(), 0.3333);
    EXPECT_EQ(fade.outSkew, 1.0);
    EXPECT_FALSE(fade.needsUpdate);
    EXPECT_EQ(fade.inRampType, SXSettings::RampType::linear);
    EXPECT_EQ(fade.outRampType, SXSettings::RampType::linear);

    struct Row {
        const char *what;
        void (*assign)(SXAbstractPlayer::Fade &);
        bool marks;
    };
    // In these rows a time or taper raises the flag when its value changes; writing the value
    // already held, the skew or the maximum gain leaves it down.
    const Row rows[] = {
        {"same in time", [](auto &f) { f.setInTime(0.0); }, false},
        {"new in time", [](auto &f) { f.setInTime(0.5); }, true},
        {"new in taper", [](auto &f) { f.setInTaper(2.0); }, true},
        {"same out taper", [](auto &f) { f.setOutTaper(0.3333); }, false},
        {"new out time", [](auto &f) { f.setOutTime(1.0); }, true},
        {"in skew", [](auto &f) { f.inSkew = 0.9; }, false},
        {"maximum gain", [](auto &f) { f.maximumGain = 0.2; }, false},
    };
    for (const Row &row : rows) {
        // A fresh record for each row, so a flag raised by one assignment can't carry over to the
        // next.
        SXAbstractPlayer::Fade f;
        row.assign(f);
        EXPECT_EQ(f.needsUpdate, row.marks) << row.what;
    }
    SXAbstractPlayer::Loop loop;
    loop.setStart(0.0);
    EXPECT_FALSE(loop.needsUpdate);
    loop.setEnd(2.0);
    EXPECT_TRUE(loop.needsUpdate);

    // The default tapers are read when a record is made.
    const auto kept = SXAbstractPlayer::Fade::audioTaper;
    SXAbstractPlayer::Fade::audioTaper = {2.0, 0.5};
    EXPECT_EQ(SXAbstractPlayer::Fade().inTaper(), 2.0);
    // The tapers are shared by later records; left at 2.0 they would break the default checks of
    // other tests.
    SXAbstractPlayer::Fade::audioTaper = kept;
}

TEST_F(AbstractPlayer, RegionTimesAreKeptInRange)
{
    TenSeconds player;
    player.setStartTime(-2.0);
    EXPECT_EQ(player.startTime(), 0.0);
    player.setStartTime(std::nan(""));
    EXPECT_EQ(player.startTime(), 0.0);
    // An end of 0 stands for the full 10 s, 12 is cut to the duration, and 4 is kept.
    for (const auto &[set, stored] : {std::pair{0.0, 10.0}, {12.0, 10.0}, {4.0, 4.0}}) {
        player.setEndTime(set);
        EXPECT_EQ(player.endTime(), stored) << set;
    }
    player.loop.setEnd(3.0);
    player.isLooping = true;
    // While looping, the loop's end is reported instead of the 4.0 stored by the last row above.
    EXPECT_EQ(player.endTime(), 3.0);
}

TEST_F(AbstractPlayer, GainOtherThanOneMakesTheFaderProcess)
{
    TenSeconds player;
    player.faderNode = SXFader::make();
    // Stopped first, so that a started fader below can only be the work of setGain.
    player.faderNode->stop();
    player.setGain(0.5);
    EXPECT_TRUE(player.faderNode->isStarted());
    EXPECT_EQ(player.faderNode->gain(), 0.5);
    EXPECT_EQ(player.fade.maximumGain, 0.5);
    player.setGain(1.0);
    EXPECT_FALSE(player.faderNode->isStarted());
    EXPECT_EQ(player.gain(), 1.0);
    // The gain is still 1 here: a stop envelope alone starts the fader, yet doesn't count as a
    // fade.
    player.setStopEnvelopeTime(0.2);
    EXPECT_TRUE(player.faderNode->isStarted());
    EXPECT_FALSE(player.isFaded());
    player.fade.setOutTime(1.0);
    EXPECT_TRUE(player.isFaded());
}

TEST_F(AbstractPlayer, FadeScheduleOfOnePlayback)
{
    TenSeconds player;
    player.setEndTime(4.0);
    player.fade.setOutTime(1.0);
    auto points = player.fadePoints(7000, 512);
    ASSERT_EQ(points.size(), 2u);
    // No fade-in: the gain jumps to the maximum at once.
    EXPECT_EQ(points[0].at, AUEventSampleTimeImmediate);
    EXPECT_EQ(points[0].value, 1.0);
    EXPECT_EQ(points[0].rampDuration, 0u);
    EXPECT_EQ(points[1].value, 0.0);
    // The region ends at 4 s and the fade-out takes 1 s, so it starts at 3 s × 44,100 = 132,300
    // frames, after the 512 passed in.
    EXPECT_EQ(points[1].at, 512 + 132300);
    EXPECT_EQ(points[1].rampDuration, 44100u);
    EXPECT_EQ(points[1].anchorTime, 7000);
    EXPECT_EQ(points[1].taper, 0.3333);

    // At half speed the fade-out starts and lasts twice as long; the fade-in is not scaled.
    player.speed = 0.5;
    player.fade.setInTime(0.5);
    points = player.fadePoints(0, 512);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].at, 0);
    EXPECT_EQ(points[0].value, 0.0);
    EXPECT_EQ(points[1].at, 512);
    EXPECT_EQ(points[1].rampDuration, 22050u);
    // 4 s of material last 8 s at half speed and the fade-out 2 s, so it starts at 6 s: 264,600
    // frames.
    EXPECT_EQ(points[2].at, 512 + 264600);
    EXPECT_EQ(points[2].rampDuration, 88200u);

    // Starting past the fade-in: one immediate point at the maximum first.
    player.speed = 1.0;
    // The offset equals the 0.5 s fade-in, which is therefore already over.
    player.offsetTime = 0.5;
    points = player.fadePoints(0, 512);
    EXPECT_EQ(points[0].at, AUEventSampleTimeImmediate);
    EXPECT_EQ(points[0].value, 1.0);

    // Fade times that make no sense count as none.
    TenSeconds odd;
    odd.fade.setInTime(-1.0);
    odd.fade.setOutTime(std::nan(""));
    EXPECT_EQ(odd.fadePoints(0, 512).size(), 1u);
    // 1e9 s would be 4.41e13 frames, more than 32 bits hold, so the length stops at the largest
    // value.
    EXPECT_EQ(odd.fadeOutPoint(1e9, std::nullopt).rampDuration, std::numeric_limits<std::uint32_t>::max());
}

TEST_F(AbstractPlayer, FadeOutOnDemandUsesTheOutTaperByDefault)
{
    TenSeconds player;
    player.fade.setOutTaper(0.7);
    const auto point = player.fadeOutPoint(0.5, std::nullopt);
    EXPECT_EQ(point.at, AUEventSampleTimeImmediate);
    EXPECT_EQ(point.rampDuration, 22050u);
    EXPECT_EQ(point.taper, 0.7);
    EXPECT_EQ(player.fadeOutPoint(0.5, 2.0).taper, 2.0);
}

} // namespace
