/*
 * Drives the pitch tracker and the pitch shifter one sample at a time and compares their outputs
 * with values worked out by hand. Tracker owns a context and a tracker module and keeps the status
 * of init, so a refused setup can still be fed and observed. PitchShift gets the same life cycle
 * from the shared MonoModule template. For both modules the tests cover the starting state, the
 * normal result and finite output under absurd settings.
 */
#include "Sonorix/DSP/PitchTracking.hpp"

#include "BadParameters.hpp"
#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using PitchShift =
    sxtest::MonoModule<sp_pshift, sp_pshift_create, sp_pshift_init, sp_pshift_compute, sp_pshift_destroy>;

/// A tracker over its own context.
class Tracker {
  public:
    Tracker(int hop, int peaks, int rate = 44100) : context_(rate)
    {
        // p_ is already null here and context_ already built, because member initialisers run
        // before this body. The destructor body runs before context_ is destroyed, so the module
        // never outlives its context.
        sp_ptrack_create(&p_);
        result_ = sp_ptrack_init(context_.get(), p_, hop, peaks);
    }
    ~Tracker() { sp_ptrack_destroy(&p_); }
    int result() const { return result_; }
    sp_ptrack *operator->() const { return p_; }
    /// Feeds the samples; answers the last outputs.
    std::pair<float, float> feed(const std::vector<float> &x)
    {
        float f = 0.0f, a = 0.0f;
        // Each compute overwrites f and a, so only the outputs of the last sample survive. An
        // empty vector gives {0, 0}.
        for (float s : x)
            sp_ptrack_compute(context_.get(), p_, &s, &f, &a);
        return {f, a};
    }

  private:
    sxtest::Context context_;
    sp_ptrack *p_ = nullptr;
    int result_ = 0;
};

TEST(PitchTracking, HopSizesOutsideTheSupportedWindowsAreRefused)
{
    struct Case {
        int hop;
        bool accepted;
    };
    // 32 and 8192 are the powers of two next to the accepted ends 64 and 4096; 100 lies between
    // those ends but is no power of two.
    for (Case c : {Case{32, false}, Case{100, false}, Case{8192, false}, Case{0, false}, Case{-64, false},
                   Case{64, true}, Case{4096, true}}) {
        SCOPED_TRACE(c.hop);
        ::testing::internal::CaptureStderr();
        // The constructor runs init, so it has to sit between starting and reading the stderr
        // capture.
        Tracker t(c.hop, 20);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(t.result(), c.accepted ? SP_OK : SP_NOT_OK);
        EXPECT_EQ(said, c.accepted ? "" : "Woops\n");
    }
    Tracker noPeaks(512, 0);
    EXPECT_EQ(noPeaks.result(), SP_NOT_OK);
    // 2000 samples span more than three hops of 512, yet the frequency must stay at its initial
    // 100.
    const auto [f, a] = noPeaks.feed(std::vector<float>(2000, 0.3f));
    EXPECT_EQ(f, 100.0f);
}

TEST(PitchTracking, FirstOutputsAndSilence)
{
    Tracker t(512, 20);
    const auto [f0, a0] = t.feed({0.5f});
    EXPECT_EQ(f0, 100.0f);
    EXPECT_NEAR(a0, std::pow(10.0, -144.0 / 20.0), 1e-9);
    // Silence: the frequency holds, the level is the floor of the level scale.
    const auto [f, a] = t.feed(std::vector<float>(512 * 4, 0.0f));
    EXPECT_EQ(f, 100.0f);
    EXPECT_NEAR(a, std::pow(10.0, -92.3 / 20.0), 1e-7);
}

TEST(PitchTracking, FindsTheFundamentalOfASineAndASaw)
{
    constexpr double R = 44100.0;
    // About 8820 samples, some 17 hops of 512, which gives the tracker time to settle before the
    // last output is read.
    const std::size_t n = std::size_t(0.2 * R);
    std::vector<float> saw(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The phase is computed afresh from i, so rounding does not build up over a period of
        // 44100 / 220 ≈ 200.45 samples.
        const double phase = std::fmod(220.0 * double(i) / R, 1.0);
        saw[i] = float(0.5 * (2.0 * phase - 1.0));
    }
    struct Case {
        const char *name;
        std::vector<float> input;
        float expected;
    };
    for (const Case &c : {Case{"sine", sxtest::sine(440.0, R, n), 440.0f}, Case{"saw", saw, 220.0f}}) {
        SCOPED_TRACE(c.name);
        Tracker t(512, 20);
        const auto [f, a] = t.feed(c.input);
        // The saw also has partials at 440 and 660 Hz; the 2 Hz tolerance rejects an answer at one
        // of those.
        EXPECT_NEAR(f, c.expected, 2.0f);
        EXPECT_GT(a, std::pow(10.0, -92.3 / 20.0));
    }
}

TEST(PitchTracking, AbsurdSettingsKeepTheOutputsFinite)
{
    Tracker t(512, 20, 8000);
    const auto input = sxtest::sine(440.0, 8000.0, 64);
    std::size_t i = 0;
    bool second = false;
    auto step = [&] {
        float x = input[i++ % input.size()], f = 0.0f, a = 0.0f;
        // The null context means that compute has to work from the module's own state alone.
        sp_ptrack_compute(nullptr, t.operator->(), &x, &f, &a);
        // The checker takes one value per call, so calls alternate: the first returns the
        // frequency, the second the level, and so on.
        return (second = !second) ? f : a;
    };
    sxtest::expectFiniteUnderAbsurdParameters({{"min_level", &t->min_level},
                                               {"partial_offset", &t->partial_offset},
                                               {"input_scale", &t->input_scale}},
                                              step, 4000);
}

TEST(PitchShift, ParametersAreRegisteredInOrder)
{
    PitchShift s;
    ASSERT_EQ(s.initResult(), SP_OK);
    ASSERT_EQ(s->arg_count, 3);
    // These compare pointers, not values: writing through args[i] must change the named parameter
    // itself.
    EXPECT_EQ(s->args[0], s->shift);
    EXPECT_EQ(s->args[1], s->window);
    EXPECT_EQ(s->args[2], s->crossfade);
    EXPECT_EQ(*s->shift, 0.0f);
    EXPECT_EQ(*s->window, 1000.0f);
    EXPECT_EQ(*s->crossfade, 10.0f);
}

TEST(PitchShift, NoShiftIsAPureDelayOfTheWindow)
{
    PitchShift s;
    std::vector<float> input(4000);
    uint32_t state = 7;
    for (float &x : input) {
        // Unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same noise on each
        // run. The shift leaves 24 bits, which a float holds exactly, and x falls in [-0.5, 0.5).
        state = state * 1664525u + 1013904223u;
        x = float(state >> 8) / 16777216.0f - 0.5f;
    }
    const auto out = s.process(input);
    // With the default window of 1000, out[1000] must equal input[0] bit for bit, and the thousand
    // outputs before it are zero.
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(out[i], i >= 1000 ? input[i - 1000] : 0.0f) << i;
}

TEST(PitchShift, AnOctaveUpSweepsTheDelayDownOneSampleAtATime)
{
    PitchShift s;
    *s->shift = 12.0f;
    s(0.0f);
    float previous = s->dsp->d;
    for (int i = 0; i < 3000; ++i) {
        s(0.0f);
        const float d = s->dsp->d;
        // 2^(12 × 0.0833333) falls short of 2 by 6e-7 per sample.
        const float fall = previous - d;
        // A wrap from 0.3 to 999.3 gives a fall of -999, and -500 separates that clearly from the
        // usual 1. The 3000 steps cross the window about three times.
        const float expected = fall < -500.0f ? 1.0f - 1000.0f : 1.0f; // the wrap adds a window
        ASSERT_NEAR(fall, expected, 1e-3f) << i;
        ASSERT_GE(d, 0.0f);
        ASSERT_LT(d, 1000.0f);
        previous = d;
    }
    // And the sound: a 220 Hz tone comes out an octave up.
    PitchShift up;
    *up->shift = 12.0f;
    const auto out = up.process(sxtest::sine(220.0, 44100.0, 44100));
    const std::span<const float> steady = std::span<const float>(out).subspan(4410);
    EXPECT_GT(sxtest::magnitudeAt(steady, 440.0, 44100.0), 3.0 * sxtest::magnitudeAt(steady, 220.0, 44100.0));
}

TEST(PitchShift, AbsurdSettingsKeepTheOutputFiniteAndInsideTheLine)
{
    PitchShift s(8000);
    const auto input = sxtest::sine(440.0, 8000.0, 64);
    std::size_t i = 0;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"shift", s->shift}, {"window", s->window}, {"crossfade", s->crossfade}},
        [&] { return s(input[i++ % input.size()]); }, 4000);
}

} // namespace
