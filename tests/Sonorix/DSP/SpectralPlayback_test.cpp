/*
 * Checks the table-reading players sp_mincer and sp_paulstretch: which settings init accepts,
 * where they read in the table, and whether tone, level and finite output survive. A test fills a
 * table by hand or with tone, wraps a record in Mincer or Stretch, sets fields on that record and
 * collects samples through play. Table lengths from tone follow the context's sample rate, so a
 * test that changes the rate must do it first. The sample counts in the expectations are worked
 * out for 44100 Hz.
 */
#include "Sonorix/DSP/SpectralPlayback.hpp"

#include "BadParameters.hpp"
#include "DSPFixture.hpp"
#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct SpectralPlayback : sxtest::DSPFixture {
    /// A table of `seconds` of a sine at `frequency` and the context's rate.
    sp_ftbl *tone(double frequency, double seconds, float amplitude = 0.5f)
    {
        const auto x =
            sxtest::sine(frequency, sp->sample_rate, std::size_t(seconds * sp->sample_rate), amplitude);
        sp_ftbl *ft = table(x.size());
        std::copy(x.begin(), x.end(), ft->table);
        return ft;
    }
    // Calls compute once per output sample with a zero input. State stays in the record, so a
    // second call continues where the first stopped; the half-window loops below rely on that.
    template <class Record, class Compute>
    std::vector<float> play(Record *p, Compute compute, std::size_t count)
    {
        std::vector<float> out(count);
        for (float &y : out) {
            float in = 0.0f;
            compute(sp, p, &in, &y);
        }
        return out;
    }
};

// Holds one record for a scope, so an ASSERT that leaves the test early still destroys it. Init's
// status is stored instead of asserted, because refused records are computed as well.
struct Mincer {
    sp_mincer *p = nullptr;
    int result = SP_NOT_OK;
    Mincer(sp_data *sp, sp_ftbl *ft, int N)
    {
        sp_mincer_create(&p);
        result = sp_mincer_init(sp, p, ft, N);
    }
    ~Mincer() { sp_mincer_destroy(&p); }
};

struct Stretch {
    sp_paulstretch *p = nullptr;
    int result = SP_NOT_OK;
    Stretch(sp_data *sp, sp_ftbl *ft, float seconds, float stretch)
    {
        sp_paulstretch_create(&p);
        result = sp_paulstretch_init(sp, p, ft, seconds, stretch);
    }
    ~Stretch() { sp_paulstretch_destroy(&p); }
};

TEST_F(SpectralPlayback, RefusedRecordsComputeSilence)
{
    sp_ftbl *ft = tone(440.0, 0.1);
    sp_ftbl *empty = table(0);
    struct MincerCase {
        sp_ftbl *table;
        int N;
        bool accepted;
    };
    // 2 is refused although it is a power of two, so 4 is the smallest size accepted here; 3 and
    // 1000 fail as other numbers do that are not powers of two.
    for (MincerCase c :
         {MincerCase{nullptr, 2048, false}, MincerCase{empty, 2048, false}, MincerCase{ft, 0, false},
          MincerCase{ft, 2, false}, MincerCase{ft, 3, false}, MincerCase{ft, 1000, false},
          MincerCase{ft, -4, false}, MincerCase{ft, 4, true}, MincerCase{ft, 2048, true}}) {
        SCOPED_TRACE(c.N);
        Mincer m(sp, c.table, c.N);
        EXPECT_EQ(m.result, c.accepted ? SP_OK : SP_NOT_OK);
        if (!c.accepted) {
            EXPECT_EQ(sxtest::peak(play(m.p, sp_mincer_compute, 64)), 0.0);
        }
    }
    struct StretchCase {
        sp_ftbl *table;
        float stretch;
        bool accepted;
    };
    for (StretchCase c :
         {StretchCase{nullptr, 2.0f, false}, StretchCase{empty, 2.0f, false}, StretchCase{ft, 0.0f, false},
          StretchCase{ft, -1.0f, false}, StretchCase{ft, kNaN, false}, StretchCase{ft, 1e9f, true},
          StretchCase{ft, 2.0f, true}}) {
        SCOPED_TRACE(c.stretch);
        Stretch s(sp, c.table, 0.05f, c.stretch);
        EXPECT_EQ(s.result, c.accepted ? SP_OK : SP_NOT_OK);
        // 0.05 s is about 2205 samples, so 4096 outputs run through more than three half windows.
        const auto out = play(s.p, sp_paulstretch_compute, 4096);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out));
        if (!c.accepted) {
            EXPECT_EQ(sxtest::peak(out), 0.0);
        }
    }
    // Here the window is out of range, not the stretch: 1e9 s at 44100 Hz would need about 4.4e13
    // samples.
    Stretch huge(sp, ft, 1e9f, 2.0f);
    EXPECT_EQ(huge.result, SP_NOT_OK);
}

TEST_F(SpectralPlayback, MincerMakesAFrameOnItsFirstCompute)
{
    Mincer m(sp, tone(440.0, 1.0), 2048);
    const auto out = play(m.p, sp_mincer_compute, 512);
    // One hop is a quarter of the window, 2048 / 4 = 512.
    EXPECT_EQ(m.p->count, 512);
    // Without a frame at once the first hop would be silent.
    EXPECT_GT(sxtest::rms(std::span<const float>(out).subspan(1)), 0.01);
}

TEST_F(SpectralPlayback, MincerTimeWrapsAroundTheTableBothWays)
{
    // 16 hops of 512 in the table; frame starts fall on the hop grid.
    sp_ftbl *ft = table(8192);
    // The slow cosine makes each hop of the table look different, so a frame read from the wrong
    // hop shows up as a mismatch.
    for (uint64_t i = 0; i < ft->size; ++i)
        ft->table[i] = float(std::sin(0.013 * double(i)) * std::cos(0.0007 * double(i)));
    const double R = sp->sample_rate, L = double(ft->size);
    // Each render uses a fresh record, so two results can differ only through the time; 3000
    // samples span six frames.
    auto render = [&](double seconds) {
        Mincer m(sp, ft, 2048);
        m.p->time = float(seconds);
        return play(m.p, sp_mincer_compute, 3000);
    };
    // The extra 100 samples keep the time clear of a hop edge. At about 186 s, the far case,
    // neighbouring floats lie 1.5e-5 s or 0.7 samples apart, which could otherwise round into the
    // hop before.
    const double t = (512.0 * 3 + 100.0) / R; // 3 hops and a bit
    struct Case {
        const char *name;
        double time;
        double same_as;
    };
    for (Case c : {Case{"past the end", t + 3.0 * L / R, t}, Case{"far past the end", t + 1000.0 * L / R, t},
                   // −(5 hops and a bit) truncates to −5 hops: 11 hops from the start
                   Case{"before the start", -(512.0 * 5 + 100.0) / R, (512.0 * 11 + 100.0) / R}}) {
        SCOPED_TRACE(c.name);
        const auto a = render(c.time), b = render(c.same_as);
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-6f) << i;
    }
}

TEST_F(SpectralPlayback, MincerTransposesAToneAtItsLevel)
{
    // 440 cycles in one second of table: seamless when wrapped.
    sp_ftbl *ft = tone(440.0, 1.0);
    Mincer m(sp, ft, 2048);
    m.p->pitch = 1.5f;
    // The time stays fixed, so the frames keep reading around the middle of the table while the
    // tone sounds on at 440 × 1.5 = 660 Hz.
    m.p->time = 0.5f;
    const auto out = play(m.p, sp_mincer_compute, 44100);
    const std::span<const float> steady = std::span<const float>(out).subspan(4096);
    const double f660 = sxtest::magnitudeAt(steady, 660.0, 44100.0);
    EXPECT_GT(f660, 10.0 * sxtest::magnitudeAt(steady, 440.0, 44100.0));
    // A sine of peak 0.5 has an RMS of 0.354, about −9 dB.
    EXPECT_NEAR(sxtest::decibels(sxtest::rms(steady)), sxtest::decibels(0.5 / std::numbers::sqrt2), 0.5);
}

TEST_F(SpectralPlayback, MincerAbsurdSettingsKeepTheOutputFinite)
{
    // Set before tone runs, which makes the table 0.5 × 8000 = 4000 samples long.
    sp->sample_rate = 8000;
    Mincer m(sp, tone(440.0, 0.5), 256);
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"time", &m.p->time}, {"amp", &m.p->amp}, {"pitch", &m.p->pitch}, {"lock", &m.p->lock}},
        [&] {
            float in = 0.0f, y = 0.0f;
            sp_mincer_compute(sp, m.p, &in, &y);
            return y;
        },
        4000);
}

TEST_F(SpectralPlayback, StretchWindowSizes)
{
    sp_ftbl *ft = tone(440.0, 0.1);
    struct Case {
        float seconds;
        uint32_t W;
    };
    // 0.0101 s is 445 samples: one more makes the size a real transform can take.
    for (Case c : {Case{0.0001f, 16}, Case{0.0f, 16}, Case{-1.0f, 16}, Case{kNaN, 16}, Case{0.0101f, 446},
                   Case{0.2f, 8820}}) {
        SCOPED_TRACE(c.seconds);
        Stretch s(sp, ft, c.seconds, 1.0f);
        ASSERT_EQ(s.result, SP_OK);
        EXPECT_EQ(s.p->window_size, c.W);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(play(s.p, sp_paulstretch_compute, 2000)));
    }
}

TEST_F(SpectralPlayback, StretchOneAdvancesHalfAWindowPerHalfWindow)
{
    // The window is at its minimum of 16, so 8 outputs make one half window. Twenty of them reach
    // position 160, far from the end of the 4410-sample table, and no wrap enters the sums.
    Stretch s(sp, tone(440.0, 0.1), 0.0001f, 1.0f);
    for (int window = 1; window <= 20; ++window) {
        play(s.p, sp_paulstretch_compute, 8);
        EXPECT_DOUBLE_EQ(s.p->start_pos, 8.0 * window);
    }
}

TEST_F(SpectralPlayback, StretchReadPositionStaysInsideTheTable)
{
    sp_ftbl *ft = table(1000);
    sp_gen_sine(sp, ft);
    // Each half window of 8 outputs advances 8 / 0.01 = 800, so the wrapped positions run 800,
    // 600, 400, 200, 0 and repeat.
    Stretch s(sp, ft, 0.0001f, 0.01f); // 800 samples a window
    for (int window = 0; window < 5000; ++window) {
        play(s.p, sp_paulstretch_compute, 8);
        ASSERT_GE(s.p->start_pos, 0.0);
        ASSERT_LT(s.p->start_pos, 1000.0);
    }
    EXPECT_DOUBLE_EQ(s.p->start_pos, std::fmod(5000.0 * 800.0, 1000.0));
}

TEST_F(SpectralPlayback, StretchKeepsTheToneAndRepeatsForASeed)
{
    sp_ftbl *ft = tone(440.0, 1.0);
    auto render = [&](uint32_t seed) {
        // Seeding comes before init, so each render starts from the same generator state whatever
        // the earlier ones drew.
        sp_srand(sp, seed);
        Stretch s(sp, ft, 0.2f, 4.0f);
        return play(s.p, sp_paulstretch_compute, 44100);
    };
    const auto a = render(5), b = render(5), c = render(6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Leaves out the first window, 0.2 × 44100 = 8820 samples, where the output is still building
    // up.
    const std::span<const float> steady = std::span<const float>(a).subspan(8820);
    const double tone440 = sxtest::magnitudeAt(steady, 440.0, 44100.0);
    EXPECT_GT(sxtest::rms(steady), 0.05);
    for (double other : {220.0, 330.0, 550.0, 880.0, 1000.0})
        EXPECT_GT(tone440, 10.0 * sxtest::magnitudeAt(steady, other, 44100.0)) << other;
}

} // namespace
