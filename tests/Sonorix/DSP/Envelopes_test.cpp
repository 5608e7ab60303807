#include "Sonorix/DSP/Envelopes.hpp"

#include "BadParameters.hpp"
#include "DSPFixture.hpp"
#include "MonoModule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using Adsr = sxtest::MonoModule<sp_adsr, sp_adsr_create, sp_adsr_init, sp_adsr_compute, sp_adsr_destroy>;
using Tadsr =
    sxtest::MonoModule<sp_tadsr, sp_tadsr_create, sp_tadsr_init, sp_tadsr_compute, sp_tadsr_destroy>;
using Tenv = sxtest::MonoModule<sp_tenv, sp_tenv_create, sp_tenv_init, sp_tenv_compute, sp_tenv_destroy>;
using Tenv2 =
    sxtest::MonoModule<sp_tenv2, sp_tenv2_create, sp_tenv2_init, sp_tenv2_compute, sp_tenv2_destroy>;
using Tenvx =
    sxtest::MonoModule<sp_tenvx, sp_tenvx_create, sp_tenvx_init, sp_tenvx_compute, sp_tenvx_destroy>;
using Expon =
    sxtest::MonoModule<sp_expon, sp_expon_create, sp_expon_init, sp_expon_compute, sp_expon_destroy>;
using Line = sxtest::MonoModule<sp_line, sp_line_create, sp_line_init, sp_line_compute, sp_line_destroy>;

constexpr double kRate = 44100.0;
constexpr double kEpsilon = 0x1p-24; // half a float step at 1

/// A trigger at sample 0, then `length` − 1 samples without.
std::vector<float> triggerThenSilence(std::size_t length)
{
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    return x;
}

std::vector<float> concat(std::vector<float> a, const std::vector<float> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// First sample at which y exceeds `level`, or y.size().
std::size_t firstAbove(const std::vector<float> &y, double level)
{
    return std::size_t(std::find_if(y.begin(), y.end(), [&](float v) { return v > level; }) - y.begin());
}

TEST(Lines, StraightLineFromStartToEnd)
{
    Line line;
    EXPECT_EQ(line(0.0f), 0.0f) << "waits for a trigger";
    const auto y = line.process(triggerThenSilence(30000));
    for (std::size_t n = 0; n < 22050; n += 1000) // n additions, each rounding by half a step
        EXPECT_NEAR(y[n], double(n) / 22050.0, double(n) * kEpsilon + 1e-7) << n;
    EXPECT_TRUE(std::all_of(y.begin() + 22050, y.end(), [](float v) { return v == 1.0f; }));

    Line instant; // duration 0 ends at once
    instant->duration = 0.0f;
    EXPECT_EQ(instant(1.0f), 1.0f);
}

TEST(Lines, ExponentialLineDoubles)
{
    ::testing::internal::CaptureStderr();
    Expon expon;
    expon->start = 1.0f;
    expon->end = 2.0f;
    const auto y = expon.process(triggerThenSilence(44200));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the defaults share a sign";
    EXPECT_EQ(y[0], 1.0f);
    // The multiplier is rounded once and compounded: 44100 × half a step at most.
    const double drift = 44100.0 * kEpsilon * 2.0;
    EXPECT_NEAR(y[22050] / std::sqrt(2.0), 1.0, drift);
    EXPECT_NEAR(y[44099], 2.0, 2.0 * drift);
    EXPECT_EQ(y[44100], 2.0f);

    // A start of 0 cannot reach the end exponentially: the start holds for the duration,
    // silently, because compute runs on the render thread.
    ::testing::internal::CaptureStderr();
    Expon zero;
    zero->start = 0.0f;
    const auto held = zero.process(triggerThenSilence(44200));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(held[44099], 0.0f);
    EXPECT_EQ(held[44100], 1.0f);
}

TEST(GatedEnvelope, AttackDecaySustainRelease)
{
    Adsr adsr;
    const auto held = adsr.process(std::vector<float>(44100, 1.0f));
    // Attack: a one-pole rise with time constant 0.6 × attack passes 0.99 at 0.06 ln 100 s.
    const std::size_t crossing = firstAbove(held, 0.99);
    EXPECT_NEAR(double(crossing), 0.06 * std::log(100.0) * kRate, 0.01 * kRate * 0.06);
    EXPECT_LT(*std::max_element(held.begin(), held.end()), 1.0f);
    // Decay towards the sustain of 0.5 with time constant 0.1 s: within e^−7 after 0.7 s more.
    EXPECT_NEAR(held.back(), 0.5, 0.5 * std::exp(-7.0));
    // Release: time constant 0.3 s from wherever it was.
    const auto released = adsr.process(std::vector<float>(44100, 0.0f));
    EXPECT_NEAR(released[13229] / held.back(), std::exp(-1.0), 1e-3);
    EXPECT_LT(released.back(), 0.5 * std::exp(-3.0));

    Adsr half; // below 0.99 the attack never ends: the output settles at the gate
    const auto y = half.process(std::vector<float>(44100, 0.5f));
    EXPECT_NEAR(y.back(), 0.5, 1e-4);
    EXPECT_LE(*std::max_element(y.begin(), y.end()), 0.5f);
}

TEST(TriggeredEnvelopes, TriggeredAdsrAlternatesStartAndRelease)
{
    Tadsr tadsr;
    tadsr->sustain = 0.5f;
    const auto start = tadsr.process(triggerThenSilence(44100));
    // Straight lines: up by 1/22050 a sample, down to 0.5 at 1/22050, then held.
    EXPECT_NEAR(start[11024], 0.5, 1e-3);
    EXPECT_NEAR(start[22049], 1.0, 1e-3);
    EXPECT_NEAR(start[22050 + 5512], 0.75, 1e-3);
    EXPECT_EQ(start[40000], 0.5f);
    const auto release = tadsr.process(triggerThenSilence(20000));
    EXPECT_NEAR(release[5512], 0.25, 1e-3);
    EXPECT_EQ(release[11100], 0.0f);
    const auto again = tadsr.process(triggerThenSilence(100)); // the third starts again
    EXPECT_GT(again.back(), 0.0f);

    Tadsr idle; // a trigger of 2 always releases: from idle it stays at 0
    EXPECT_EQ(sxtest::peak(idle.process(concat({2.0f}, std::vector<float>(1000)))), 0.0);
}

TEST(TriggeredEnvelopes, AttackHoldRelease)
{
    Tenv tenv;
    EXPECT_EQ(sxtest::peak(tenv.process(std::vector<float>(100))), 0.0) << "silent until triggered";
    const auto y = tenv.process(triggerThenSilence(30000));
    std::size_t rising = 0, top = 0, falling = 0;
    for (std::size_t n = 0; n < y.size(); ++n) {
        const float previous = n ? y[n - 1] : 0.0f;
        if (y[n] == 1.0f && previous == 1.0f)
            ++top;
        else if (y[n] > previous)
            ++rising;
        else if (y[n] < previous)
            ++falling;
    }
    // Float accumulation may land the last rising step on 1 or just below it.
    EXPECT_NEAR(double(rising), 4410.0, 1.0);
    EXPECT_NEAR(double(top), 13230.0, 1.0);
    EXPECT_NEAR(double(falling), 8820.0, 1.0);
    EXPECT_EQ(y[26460], 0.0f);

    Tenv scaled;
    scaled->multiply_input = 1;
    scaled->input_level = 0.25f;
    EXPECT_EQ(scaled.process(triggerThenSilence(10000))[9000], 0.25f);
}

TEST(TriggeredEnvelopes, RiseAndFallAlternate)
{
    Tenv2 tenv2;
    const auto rise = tenv2.process(triggerThenSilence(5000));
    EXPECT_NEAR(rise[2204], 0.5, 1e-3);
    EXPECT_TRUE(std::all_of(rise.begin() + 4410, rise.end(), [](float v) { return v == 1.0f; }));
    const auto fall = tenv2.process(triggerThenSilence(5000));
    EXPECT_NEAR(fall[2204], 0.5, 1e-3);
    EXPECT_TRUE(std::all_of(fall.begin() + 4410, fall.end(), [](float v) { return v == 0.0f; }));

    Tenvx tenvx; // rises towards 1 for hold seconds, then decays with time constant release
    tenvx->attack = 0.01f;
    tenvx->release = 0.1f;
    const auto y = tenvx.process(triggerThenSilence(22050 + 4410));
    // Each step rounds by half a float step; the fixed point forgives that 1 / (1 − a) times.
    EXPECT_NEAR(y[22049], 1.0, kEpsilon * 441.0 * 1.2);
    EXPECT_NEAR(y[22049 + 4410] / y[22049], std::exp(-1.0), 1e-3);
}

struct Segments : sxtest::DSPFixture {};

TEST_F(Segments, CurvedSegmentEndsExactlyAtItsEnd)
{
    struct Case {
        float curve;
        float start, end;
    };
    constexpr std::size_t kLength = 1000; // duration × rate
    for (const Case c : {Case{-3.0f, 0.0f, 1.0f}, Case{0.0f, 0.0f, 1.0f}, Case{3.0f, 0.0f, 1.0f},
                         Case{-7.0f, 0.3f, -0.7f}}) {
        sp_tseg *seg = nullptr;
        sp_tseg_create(&seg);
        sp_tseg_init(sp, seg, c.start);
        seg->duration = float(kLength) / 44100.0f;
        seg->end = c.end;
        seg->curve = c.curve;
        EXPECT_EQ(render(seg, sp_tseg_compute, 10)[9], c.start) << "the start value until triggered";
        auto y = render(seg, sp_tseg_compute, 1, 1.0f);
        y = concat(y, render(seg, sp_tseg_compute, 1200));
        ASSERT_EQ(std::size_t(seg->length), kLength);
        const auto shape = [&](double n) {
            const double x = n / double(kLength - 1);
            return c.curve == 0.0f ? x : (1.0 - std::exp(c.curve * x)) / (1.0 - std::exp(double(c.curve)));
        };
        for (std::size_t n : {std::size_t{0}, std::size_t{250}, std::size_t{500}, std::size_t{998}})
            EXPECT_NEAR(y[n], c.start + (c.end - c.start) * shape(double(n)), 1e-5) << c.curve << " at " << n;
        EXPECT_EQ(y[kLength - 1], c.end) << c.curve;
        EXPECT_EQ(y.back(), c.end);
        // Negative curves move fast first: past the halfway point by a quarter of the time.
        const double quarter = (y[kLength / 4] - c.start) / (c.end - c.start);
        if (c.curve < 0.0f) {
            EXPECT_GT(quarter, 0.5) << c.curve;
        } else if (c.curve > 0.0f) {
            EXPECT_LT(quarter, 0.25) << c.curve;
        }
        // Shorter than two samples: no shape, the segment jumps to its end.
        seg->end = c.start;
        seg->duration = 0.0f;
        EXPECT_EQ(render(seg, sp_tseg_compute, 1, 1.0f)[0], c.start);
        sp_tseg_destroy(&seg);
    }
}

TEST_F(Segments, PortamentoHalvesTheDistanceEachHalfTime)
{
    sp_port *port = nullptr;
    sp_port_create(&port);
    sp_port_init(sp, port, 0.1f);
    const auto y = render(port, sp_port_compute, 8820, 1.0f);
    EXPECT_NEAR(y[4409], 0.5, 1e-3);
    EXPECT_NEAR(y[8819], 0.75, 1e-3);
    float one = 1.0f;
    sp_port_reset(sp, port, &one);
    EXPECT_EQ(render(port, sp_port_compute, 1, 1.0f)[0], 1.0f);
    sp_port_destroy(&port);
}

// Times of 0, below 0, huge, NaN and infinite: no output turns infinite or NaN, and nothing
// hangs. Levels (sustain, start, end, input) pass through as given and are not varied here.
TEST(EnvelopesUnderAbsurdTimes, StayFinite)
{
    std::size_t n = 0;
    const auto pulse = [&n] { return (++n % 1500 == 0) ? 1.0f : 0.0f; };
    constexpr std::size_t kHold = 6000;

    Adsr adsr;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"attack", &adsr->attack}, {"decay", &adsr->decay}, {"release", &adsr->release}},
        [&] { return adsr((++n / 2000) % 2 ? 1.0f : 0.0f); }, kHold);
    Tadsr tadsr;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"attack", &tadsr->attack}, {"decay", &tadsr->decay}, {"release", &tadsr->release}},
        [&] { return tadsr(pulse()); }, kHold);
    Tenv tenv;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"attack", &tenv->attack}, {"hold", &tenv->hold}, {"release", &tenv->release}},
        [&] { return tenv(pulse()); }, kHold);
    Tenv2 tenv2;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"attack", &tenv2->attack}, {"release", &tenv2->release}}, [&] { return tenv2(pulse()); }, kHold);
    Tenvx tenvx;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"attack", &tenvx->attack}, {"hold", &tenvx->hold}, {"release", &tenvx->release}},
        [&] { return tenvx(pulse()); }, kHold);
    Expon expon;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"duration", &expon->duration}}, [&] { return expon(pulse()); }, kHold);
    Line line;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"duration", &line->duration}}, [&] { return line(pulse()); }, kHold);

    sxtest::Context context;
    sp_tseg *seg = nullptr;
    sp_tseg_create(&seg);
    sp_tseg_init(context.get(), seg, 0.0f);
    sp_port *port = nullptr;
    sp_port_create(&port);
    sp_port_init(context.get(), port, 0.01f);
    const auto stepSeg = [&] {
        float t = pulse(), out = 0.0f;
        seg->end = (n / 1500) % 2 ? 1.0f : -1.0f;
        sp_tseg_compute(context.get(), seg, &t, &out);
        return out;
    };
    sxtest::expectFiniteUnderAbsurdParameters({{"duration", &seg->duration}, {"curve", &seg->curve}}, stepSeg,
                                              kHold);
    const auto stepPort = [&] {
        float x = pulse(), out = 0.0f;
        sp_port_compute(context.get(), port, &x, &out);
        return out;
    };
    sxtest::expectFiniteUnderAbsurdParameters({{"half_time", &port->half_time}}, stepPort, kHold);
    sp_tseg_destroy(&seg);
    sp_port_destroy(&port);
}

} // namespace
