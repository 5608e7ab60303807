/*
 * Checks arithmetic on audio times, which can hold a valid host time, a valid sample time, both or
 * neither. Offsets must move just the halves that are valid, extrapolation fills in a missing half
 * from an anchor that has both, and intervals need a half that the two times share. Host ticks
 * convert to seconds through the static timebase of HostClock, so a test that depends on tick
 * lengths sets it before converting. Most tests walk a table of named cases, and the name is
 * traced when a check fails.
 */
#include "Platform/Foundation/HostClock.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// Each test sets the timebase it needs; the clock's own default comes back afterwards.
struct AudioTime : ::testing::Test {
    // The fixture is destroyed after a failed test as well, so a changed timebase does not reach
    // the next one.
    ~AudioTime() override { HostClock::setTimebase(1, 1); }
};

struct Validity {
    const char *name;
    AVAudioTime time;
};

TEST_F(AudioTime, OneSecondOfTicksTruncatesTheTimebaseQuotient)
{
    struct Case {
        std::uint32_t numer, denom;
        std::uint64_t ticks;
    };
    // A tick lasts numer / denom nanoseconds, so 125/3 gives 1e9 * 3 / 125 = 24,000,000 ticks a
    // second. At 1/1 the division 1.0 / 1e-9 falls just short of 1e9 in doubles, and truncation
    // leaves 999,999,999.
    for (const Case &c : {Case{125, 3, 24'000'000}, Case{1, 1, 999'999'999}}) {
        SCOPED_TRACE(std::to_string(c.numer) + "/" + std::to_string(c.denom));
        HostClock::setTimebase(c.numer, c.denom);
        // Three routes add one second to tick 0 and must agree to the tick.
        EXPECT_EQ(offset(AVAudioTime(std::uint64_t(0)), 1.0).hostTime(), c.ticks);
        EXPECT_EQ(secondsToAudioTime(0, 1.0).hostTime(), c.ticks);
        EXPECT_EQ((AVAudioTime(std::uint64_t(0)) + 1).hostTime(), c.ticks);
    }
}

TEST_F(AudioTime, HalfASecondBackLowersBothHalves)
{
    HostClock::setTimebase(1, 1);
    const AVAudioTime time(5'000'000'000u, 100'000, 48'000.0);
    const AVAudioTime earlier = time - 0.5;
    EXPECT_TRUE(earlier.isHostTimeValid());
    EXPECT_TRUE(earlier.isSampleTimeValid());
    // Half a second at 48,000 Hz is 24,000 frames.
    EXPECT_EQ(earlier.sampleTime(), 100'000 - 24'000);
    EXPECT_EQ(earlier.sampleRate(), 48'000.0);
    // Half a second is 5e8 ns ticks; truncation of the quotient may cost one.
    EXPECT_NEAR(double(time.hostTime() - earlier.hostTime()), 500'000'000.0, 1.0);
    EXPECT_NEAR(toSeconds(time, earlier.hostTime()), 0.5, 1e-9);
}

TEST_F(AudioTime, OffsetKeepsExactlyTheValidityOfTheReceiver)
{
    const Validity cases[] = {
        {"both", AVAudioTime(1000u, 10, 44'100.0)},
        {"host only", AVAudioTime(std::uint64_t(1000))},
        {"sample only", AVAudioTime(10, 44'100.0)},
        {"neither", AVAudioTime(AudioTimeStamp{}, 44'100.0)},
    };
    for (const Validity &c : cases) {
        SCOPED_TRACE(c.name);
        const AVAudioTime moved = offset(c.time, 1.0);
        EXPECT_EQ(moved.isHostTimeValid(), c.time.isHostTimeValid());
        EXPECT_EQ(moved.isSampleTimeValid(), c.time.isSampleTimeValid());
        // A half is compared only where it is valid. At 44,100 Hz one second is 44,100 frames; for
        // host time only the direction is checked.
        if (c.time.isSampleTimeValid()) {
            EXPECT_EQ(moved.sampleTime(), c.time.sampleTime() + 44'100);
        }
        if (c.time.isHostTimeValid()) {
            EXPECT_GT(moved.hostTime(), c.time.hostTime());
        }
        if (!c.time.isHostTimeValid() && !c.time.isSampleTimeValid()) {
            EXPECT_EQ(moved, c.time);
        }
    }
}

TEST_F(AudioTime, ExtrapolationFillsOnlyAMissingHalf)
{
    HostClock::setTimebase(1, 1); // 1 ns per tick
    // Ties host second 1 to frame 48,000, so each half of another time follows from its distance
    // to this point.
    const AVAudioTime anchor(1'000'000'000u, 48'000, 48'000.0);

    // 1.5 s is half a second after the anchor, which adds 24,000 frames.
    const AVAudioTime fromHost = extrapolateTimeShimmed(AVAudioTime(std::uint64_t(1'500'000'000)), anchor);
    EXPECT_TRUE(fromHost.isSampleTimeValid());
    EXPECT_EQ(fromHost.sampleTime(), 48'000 + 24'000);
    EXPECT_EQ(fromHost.hostTime(), 1'500'000'000u);

    // Frame 24,000 is half a second before the anchor, so its host time is 1e9 - 5e8 ticks, give
    // or take one for truncation.
    const AVAudioTime fromSample = extrapolateTimeShimmed(AVAudioTime(24'000, 48'000.0), anchor);
    EXPECT_TRUE(fromSample.isHostTimeValid());
    EXPECT_NEAR(double(fromSample.hostTime()), 500'000'000.0, 1.0);

    // A time with both halves stays as it is even where it disagrees with the anchor, as tick 5
    // with frame 6 does.
    const Validity unchanged[] = {
        {"sample rate differs", AVAudioTime(24'000, 44'100.0)},
        {"both valid", AVAudioTime(5u, 6, 48'000.0)},
        {"neither valid", AVAudioTime(AudioTimeStamp{}, 48'000.0)},
    };
    for (const Validity &c : unchanged) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extrapolateTimeShimmed(c.time, anchor), c.time);
    }
    // An anchor missing a half gives nothing to extrapolate from.
    EXPECT_EQ(extrapolateTimeShimmed(AVAudioTime(24'000, 48'000.0), AVAudioTime(std::uint64_t(9))),
              AVAudioTime(24'000, 48'000.0));
}

TEST_F(AudioTime, IntervalTakesTheFirstRuleThatApplies)
{
    HostClock::setTimebase(1, 1);
    struct Case {
        const char *rule;
        AVAudioTime time, other;
        std::optional<double> seconds;
    };
    // In the first row the other time's frame 0 plays no part, as both host times are valid: 3e9 -
    // 1e9 ns is 2 s. The receiver with both halves shares a sample time with the other: (96,000 -
    // 48,000) / 48,000 = 1 s. In the last row the two share no half, so there is no interval.
    const Case cases[] = {
        {"both host times", AVAudioTime(3'000'000'000u), AVAudioTime(1'000'000'000u, 0, 44'100.0), 2.0},
        {"both host times, receiver earlier", AVAudioTime(1'000'000'000u), AVAudioTime(3'000'000'000u), -2.0},
        {"both sample times", AVAudioTime(88'200, 44'100.0), AVAudioTime(44'100, 44'100.0), 1.0},
        {"both sample times, receiver earlier", AVAudioTime(44'100, 44'100.0), AVAudioTime(88'200, 44'100.0), -1.0},
        {"receiver has both", AVAudioTime(2'000'000'000u, 96'000, 48'000.0), AVAudioTime(48'000, 48'000.0), 1.0},
        {"other has both", AVAudioTime(3'000'000'000u), AVAudioTime(2'000'000'000u, 96'000, 48'000.0), 1.0},
        {"host only against sample only", AVAudioTime(std::uint64_t(5)), AVAudioTime(44'100, 44'100.0),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        const auto seconds = timeIntervalSince(c.time, c.other);
        // This has to stop the test on a mismatch, because an empty result is dereferenced below.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (c.seconds) {
            EXPECT_NEAR(*seconds, *c.seconds, 1e-9);
        }
    }
}

TEST_F(AudioTime, ResultsOutsideTheTypesAreRejected)
{
    HostClock::setTimebase(1, 1);
    constexpr auto maxTicks = std::numeric_limits<std::uint64_t>::max();
    const AVAudioTime both(1000u, 10, 44'100.0);
    struct Case {
        const char *name;
        // Each call is wrapped so that it throws inside EXPECT_THROW and not while the table is
        // being built.
        std::function<void()> call;
    };
    // At 1/1 a second is about 1e9 ticks, so tick 10 less a second falls below 0. Host differences
    // are refused at both 2^63 and -2^63, although a signed 64-bit integer could hold the latter.
    // The most negative integer has no positive counterpart, so subtracting it cannot be turned
    // into an addition.
    const Case cases[] = {
        {"ticks below 0", [] { offset(AVAudioTime(std::uint64_t(10)), -1.0); }},
        {"ticks above 2^64 - 1", [] { offset(AVAudioTime(maxTicks - 10), 1.0); }},
        {"tick count not finite", [] { offset(AVAudioTime(std::uint64_t(10)), INFINITY); }},
        {"tick count not a number", [] { offset(AVAudioTime(std::uint64_t(10)), NAN); }},
        {"frame count does not fit", [] { offset(AVAudioTime(10, 44'100.0), 1e300); }},
        {"frame sum overflows",
         [] { offset(AVAudioTime(std::numeric_limits<std::int64_t>::max() - 5, 44'100.0), 1.0); }},
        {"host difference of 2^63", [] { timeIntervalSince(AVAudioTime(std::uint64_t(1) << 63), AVAudioTime(std::uint64_t(0))); }},
        {"host difference of -2^63", [] { timeIntervalSince(AVAudioTime(std::uint64_t(0)), AVAudioTime(std::uint64_t(1) << 63)); }},
        {"toSeconds of a later time", [&] { toSeconds(both, 1001); }},
        {"negative tick count", [] { secondsToAudioTime(100, -1e-9); }},
        {"tick count not finite to audio time", [] { secondsToAudioTime(0, NAN); }},
        {"minus the most negative integer",
         [&] { (void)(both - std::numeric_limits<std::int64_t>::min()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), std::out_of_range);
    }
    // The edges themselves are in range.
    EXPECT_EQ(offset(AVAudioTime(std::uint64_t(1'000'000'000)), -1.0).hostTime(), 1u);
    // The same tick is a distance of 0; one tick later, 1001, is refused above.
    EXPECT_EQ(toSeconds(both, 1000), 0.0);
    EXPECT_EQ(toSeconds(AVAudioTime(10, 44'100.0), 99), 0.0); // no host time: 0
    // Sample times may go below 0 where host ticks may not. The host time is 5 s so that its half
    // stays in range.
    EXPECT_EQ((AVAudioTime(5'000'000'000u, 10, 44'100.0) - std::int64_t(1)).sampleTime(), 10 - 44'100);
}

} // namespace
