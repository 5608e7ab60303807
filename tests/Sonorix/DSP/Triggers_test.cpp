/*
 * Feeds trigger streams to clocks, gates, counters, sequencers and callbacks and checks on which
 * samples they answer and with what value. Modules with one input and one output mostly run
 * through the MonoModule aliases, where process takes a whole stream, a call takes one sample and
 * the arrow reaches the record's fields. The others use the fixture's context and are created,
 * initialised, computed and destroyed by hand. triggersAt builds an input stream and onsets turns
 * an output stream back into sample indices, so most expectations are lists of positions. Records
 * keep state between samples, so the order of the steps within a test matters.
 */
#include "Sonorix/DSP/Triggers.hpp"

#include "BadParameters.hpp"
#include "DSPFixture.hpp"
#include "MonoModule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using Metro =
    sxtest::MonoModule<sp_metro, sp_metro_create, sp_metro_init, sp_metro_compute, sp_metro_destroy>;
using DMetro =
    sxtest::MonoModule<sp_dmetro, sp_dmetro_create, sp_dmetro_init, sp_dmetro_compute, sp_dmetro_destroy>;
using Clock =
    sxtest::MonoModule<sp_clock, sp_clock_create, sp_clock_init, sp_clock_compute, sp_clock_destroy>;
using TGate =
    sxtest::MonoModule<sp_tgate, sp_tgate_create, sp_tgate_init, sp_tgate_compute, sp_tgate_destroy>;
using TDiv = sxtest::MonoModule<sp_tdiv, sp_tdiv_create, sp_tdiv_init, sp_tdiv_compute, sp_tdiv_destroy>;
using MayGate = sxtest::MonoModule<sp_maygate, sp_maygate_create, sp_maygate_init, sp_maygate_compute,
                                   sp_maygate_destroy>;
using Thresh =
    sxtest::MonoModule<sp_thresh, sp_thresh_create, sp_thresh_init, sp_thresh_compute, sp_thresh_destroy>;
using Count =
    sxtest::MonoModule<sp_count, sp_count_create, sp_count_init, sp_count_compute, sp_count_destroy>;
using Timer =
    sxtest::MonoModule<sp_timer, sp_timer_create, sp_timer_init, sp_timer_compute, sp_timer_destroy>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// Sample indices of the nonzero outputs.
std::vector<std::size_t> onsets(const std::vector<float> &y)
{
    std::vector<std::size_t> at;
    for (std::size_t n = 0; n < y.size(); ++n)
        if (y[n] != 0.0f)
            at.push_back(n);
    return at;
}

/// A trigger stream: 1.0 at the given samples, 0 elsewhere.
std::vector<float> triggersAt(std::size_t length, const std::vector<std::size_t> &at, float value = 1.0f)
{
    // Indices are not checked, so each entry of at must be below length.
    std::vector<float> x(length, 0.0f);
    for (std::size_t n : at)
        x[n] = value;
    return x;
}

void expectOnsetsNear(const std::vector<std::size_t> &got, const std::vector<std::size_t> &want,
                      long tolerance)
{
    // A fatal failure leaves only this helper, which is enough to keep the loop below from
    // indexing past the shorter list; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    // The subtraction is done in long, because an early tick would wrap around in an unsigned
    // type.
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_LE(std::labs(long(got[i]) - long(want[i])), tolerance) << "tick " << i;
}

TEST(Clocks, TickWhereTheirPeriodsSay)
{
    // The streams in this test run just past the last expected tick: 44101 samples are needed for
    // index 44100 to exist.
    Metro metro; // 2 Hz
    expectOnsetsNear(onsets(metro.process(std::vector<float>(44101))), {0, 22050, 44100}, 1);

    // The extra sample is part of every period, so the second tick falls on 2 × 44101 = 88202, not
    // on 88200.
    DMetro dmetro; // truncate(1 × 44100) + 1
    expectOnsetsNear(onsets(dmetro.process(std::vector<float>(88203))), {0, 44101, 88202}, 0);

    Clock clock; // 60 / 120 × 44100 + 1
    expectOnsetsNear(onsets(clock.process(std::vector<float>(44103))), {0, 22051, 44102}, 0);

    // The tick due at 22051 must vanish: after the trigger at 1000 the next one comes at 23051,
    // and the one after that lies beyond the 40000 samples.
    Clock restarted; // a trigger ticks at once and restarts the count
    expectOnsetsNear(onsets(restarted.process(triggersAt(40000, {1000}))), {0, 1000, 1000 + 22051}, 0);
}

TEST(Clocks, MetronomeTicksKeepToTheSampleClock)
{
    // Tick n belongs at n × rate / freq; a phase summed in float was 31 ms late after a minute.
    struct Case {
        int rate;
        float freq;
        double seconds;
    };
    for (const Case c :
         {Case{44100, 93.7f / 60.0f, 600.0}, Case{48000, 93.7f / 60.0f, 600.0}, Case{96000, 1000.3f, 60.0}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz at " + std::to_string(c.freq));
        Metro metro(c.rate);
        metro->freq = c.freq;
        // Not a whole number in these cases, for example 96000 / 1000.3 = 95.97 samples, so ticks
        // have to round to a sample without letting the error add up.
        const double period = double(c.rate) / double(c.freq);
        const auto samples = std::size_t(c.seconds * c.rate);
        std::size_t ticks = 0;
        double worst = 0.0;
        for (std::size_t k = 0; k < samples; ++k) {
            if (metro(0.0f) != 0.0f) {
                // ticks is the index of the tick now due, so it is raised only after the
                // comparison. One lost or doubled tick would put all later ones a whole period
                // off.
                worst = std::max(worst, std::fabs(double(k) - double(ticks) * period));
                ++ticks;
            }
        }
        EXPECT_NEAR(double(ticks), double(samples) / period, 1.0) << "every tick, none twice";
        EXPECT_LE(worst, 1.0);
    }
}

TEST(Clocks, AbsurdRatesStayDefinedAndRecover)
{
    // The four modules share the counter n and the trigger below, and each is run on its own with
    // a trigger on every hundredth call.
    Metro metro;
    Clock clock;
    DMetro dmetro;
    TGate gate;
    gate->time = 0.01f;
    float trigger = 0.0f;
    std::size_t n = 0;
    // Takes the module by reference, since the helper changes fields of the very record that the
    // returned step computes.
    const auto step = [&](auto &module) {
        return [&] {
            trigger = (++n % 100 == 0) ? 1.0f : 0.0f;
            return module(trigger);
        };
    };
    sxtest::expectFiniteUnderAbsurdParameters({{"freq", &metro->freq}}, step(metro), 4410);
    sxtest::expectFiniteUnderAbsurdParameters({{"bpm", &clock->bpm}, {"subdivision", &clock->subdivision}},
                                              step(clock), 4410);
    sxtest::expectFiniteUnderAbsurdParameters({{"time", &dmetro->time}}, step(dmetro), 4410);
    sxtest::expectFiniteUnderAbsurdParameters({{"time", &gate->time}}, step(gate), 4410);

    // After an infinite rate the metronome keeps its 2 Hz again.
    Metro back;
    back->freq = std::numeric_limits<float>::infinity();
    back.process(std::vector<float>(10));
    back->freq = 2.0f;
    const auto ticks = onsets(back.process(std::vector<float>(44101)));
    // Only the spacing is checked, as the phase left behind by the infinite rate is not fixed. Two
    // ticks in 44101 samples also mean none on the first sample, because ticks at 0, 22050 and
    // 44100 would make three.
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_NEAR(double(ticks[1] - ticks[0]), 22050.0, 1.0);
}

TEST(Gates, TriggeredGateAndDivider)
{
    TGate closed; // time 0 never opens
    EXPECT_TRUE(onsets(closed.process(triggersAt(1000, {0, 10, 500}))).empty());

    TGate gate;
    gate->time = 0.01f; // 441 samples, restarted by each trigger
    const auto open = onsets(gate.process(triggersAt(2000, {0, 200})));
    // The first trigger holds the gate open for samples 0 to 199, then the second starts a full
    // 0.01 × 44100 = 441 again, from 200 to 640.
    EXPECT_EQ(open.size(), 200u + 441u);
    EXPECT_EQ(open.back(), 200u + 440u);

    TDiv div;
    div->divisor = 3;
    const auto passed = onsets(div.process(triggersAt(100, {0, 10, 20, 30, 40, 50, 60, 70})));
    EXPECT_EQ(passed, (std::vector<std::size_t>{0, 30, 60})); // triggers 1, 4, 7

    TDiv offset; // offset 1 of 2: the even-numbered triggers; divisor 0 passes only trigger offset + 1
    offset->offset = 1;
    EXPECT_EQ(onsets(offset.process(triggersAt(50, {0, 10, 20, 30}))), (std::vector<std::size_t>{10, 30}));
    TDiv once;
    // With divisor 0 and the offset left at 0, trigger 1 passes and no later one does.
    once->divisor = 0;
    EXPECT_EQ(onsets(once.process(triggersAt(50, {0, 10, 20}))), (std::vector<std::size_t>{0}));
}

TEST(Gates, MaybeGateDecidesWithItsProbability)
{
    struct Case {
        float probability;
        double low, high; // fraction of 2000 triggers let through
    };
    // Binomial, 2000 draws: five standard deviations of 0.5 is about 0.056.
    for (const Case c : {Case{0.0f, 0.0, 0.001}, Case{1.0f, 1.0, 1.0}, Case{0.5f, 0.444, 0.556}}) {
        MayGate may;
        may->probability = c.probability;
        may->mode = 1;
        // A constant 1.0 makes every sample a trigger, so in mode 1 the number of nonzero outputs
        // is the number of triggers let through.
        const auto passed = onsets(may.process(std::vector<float>(2000, 1.0f))).size();
        EXPECT_GE(passed / 2000.0, c.low) << c.probability;
        EXPECT_LE(passed / 2000.0, c.high) << c.probability;
    }
    MayGate gate; // gate mode holds the last decision between triggers; trigger mode does not
    gate->probability = 1.0f;
    // The gate opens on the trigger at sample 2 and stays open to sample 9, which is 8 samples.
    EXPECT_EQ(onsets(gate.process(triggersAt(10, {2}))).size(), 8u);
    MayGate trigger;
    trigger->probability = 1.0f;
    trigger->mode = 1;
    EXPECT_EQ(onsets(trigger.process(triggersAt(10, {2}))), (std::vector<std::size_t>{2}));
}

TEST(Threshold, FiresOnCrossingsByMode)
{
    struct Case {
        float mode, previous, current;
        bool fires;
    };
    // Mode 0 fires on rising, 1 on falling and 2 on both. A value equal to the threshold still
    // counts as the side it came from: 0.4 to 0.5 does not fire, and 0.5 to 0.6 does, so a slow
    // rise that lands on 0.5 fires once.
    const Case cases[] = {
        {0, 0.5f, 0.6f, true},  {0, 0.4f, 0.5f, false},   {0, 0.6f, 0.4f, false}, {1, 0.5f, 0.4f, true},
        {1, 0.6f, 0.5f, false}, {1, 0.4f, 0.6f, false},   {2, 0.5f, 0.6f, true},  {2, 0.5f, 0.4f, true},
        {2, 0.4f, 0.5f, false}, {1.7f, 0.5f, 0.4f, true}, // integer part of the mode
    };
    for (const Case &c : cases) {
        Thresh t;
        t->threshold = 0.5f;
        t->mode = c.mode;
        EXPECT_EQ(t(c.previous), 0.0f) << "the first sample only remembers";
        EXPECT_EQ(t(c.current), c.fires ? 1.0f : 0.0f) << c.mode << ": " << c.previous << " -> " << c.current;
    }
    Thresh other;
    other->mode = 3.0f;
    float out = -1.0f, x = 1.0f;
    // This call uses up the first sample, which is only remembered; the mode is judged on the next
    // one. out is then reset to −1, a value that shows whether anything was written.
    sp_thresh_compute(other.context(), other.record(), &x, &out);
    out = -1.0f;
    EXPECT_EQ(sp_thresh_compute(other.context(), other.record(), &x, &out), SP_NOT_OK);
    EXPECT_EQ(out, -1.0f) << "an unknown mode writes nothing";
}

TEST(Counters, CountTriggers)
{
    const auto counts = [](int32_t limit, int32_t mode, int triggers) {
        Count c;
        c->limit = limit;
        c->mode = mode;
        // The first entry is taken without a trigger and shows the starting count of −1, so each
        // list is one longer than its number of triggers.
        std::vector<float> y{c(0.0f)};
        for (int i = 0; i < triggers; ++i)
            y.push_back(c(1.0f));
        return y;
    };
    // In mode 1 the count stops after limit − 1 and reports −2 from then on; in mode 0 it goes
    // back to 0.
    EXPECT_EQ(counts(4, 1, 6), (std::vector<float>{-1, 0, 1, 2, 3, -2, -2}));
    EXPECT_EQ(counts(4, 0, 5), (std::vector<float>{-1, 0, 1, 2, 3, 0}));
    EXPECT_EQ(counts(0, 0, 3), (std::vector<float>{-1, 0, 1, 2})) << "no wrap at limit 0";
    // The remainder by −1 is 0 for any count, so the output stays at 0.
    EXPECT_EQ(counts(-1, 0, 2), (std::vector<float>{-1, 0, 0}));

    // Signed edges: no overflow (the sanitizer build would stop here).
    Count top;
    top->limit = 0;
    top->current = std::numeric_limits<int32_t>::max();
    // The count stays at its maximum instead of wrapping to a negative number. The expected value
    // is converted to float as well, because 2^31 − 1 has no exact float and becomes 2^31.
    EXPECT_EQ(top(1.0f), float(std::numeric_limits<int32_t>::max()));
    Count lowest;
    lowest->limit = std::numeric_limits<int32_t>::min();
    lowest->mode = 1;
    // The first trigger brings the count to 0, already above the negative limit, so mode 1 reports
    // −2 at once.
    EXPECT_EQ(lowest(1.0f), -2.0f);
    lowest->mode = 0;
    lowest->current = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(lowest(1.0f), 0.0f); // (2^31 − 1 + 1) % −2^31
}

struct WithContext : sxtest::DSPFixture {};

TEST_F(WithContext, IncrementerStepsWithinItsBounds)
{
    sp_incr *incr = nullptr;
    sp_incr_create(&incr);
    sp_incr_init(sp, incr, 0.95f);
    struct Step {
        float trigger, expected;
    };
    // Only the sign of the trigger counts, not its size: −0.5 and 2.0 both move by one step of
    // 0.1. Zero and NaN leave the value alone, and the first step, from 0.95, stops at the upper
    // bound of 1.
    const Step steps[] = {{1.0f, 1.0f},  {0.0f, 1.0f},  {kNaN, 1.0f},
                          {-1.0f, 0.9f}, {-0.5f, 0.8f}, {2.0f, 0.9f}};
    for (const Step &s : steps) {
        float t = s.trigger, out = 0.0f;
        sp_incr_compute(sp, incr, &t, &out);
        EXPECT_NEAR(out, s.expected, 1e-6f) << "trigger " << s.trigger;
    }
    // Ten steps down from 0.9 would end at −0.1, so the new lower bound has to hold the value.
    incr->min = 0.5f;
    for (int i = 0; i < 10; ++i) {
        float t = -1.0f, out = 0.0f;
        sp_incr_compute(sp, incr, &t, &out);
        EXPECT_GE(out, 0.5f);
    }
    sp_incr_destroy(&incr);
}

TEST(Counters, TimerMeasuresTheDistanceBetweenTriggers)
{
    Timer timer;
    // The triggers are 44100 samples apart, which is one second. The output remains 0 up to the
    // sample before the second trigger, as one trigger alone measures nothing.
    const auto y = timer.process(triggersAt(44200, {50, 50 + 44100}));
    EXPECT_EQ(y[50 + 44099], 0.0f);
    EXPECT_FLOAT_EQ(y[50 + 44100], 1.0f);
    EXPECT_FLOAT_EQ(y.back(), 1.0f) << "holds the measurement";
}

TEST_F(WithContext, TableSequencerStepsThroughItsTable)
{
    sp_ftbl *ft = table(4);
    sp_gen_vals(sp, ft, "10 20 30 40");
    sp_tseq *seq = nullptr;
    sp_tseq_create(&seq);
    ASSERT_EQ(sp_tseq_init(sp, seq, ft), SP_OK);
    const auto y = render(seq, sp_tseq_compute, 1);
    EXPECT_EQ(y[0], 0.0f) << "before the first trigger";
    std::vector<float> inOrder;
    // Each call renders one sample with the trigger at 1.0, so every output is one step. The first
    // trigger gives entry 0 and the fifth wraps back to it.
    for (int i = 0; i < 6; ++i)
        inOrder.push_back(render(seq, sp_tseq_compute, 1, 1.0f)[0]);
    EXPECT_EQ(inOrder, (std::vector<float>{10, 20, 30, 40, 10, 20}));

    seq->shuffle = 1;
    std::set<float> seen;
    // With even draws the chance that 400 steps miss one of the four values is about 4 × 0.75^400,
    // or 4e-50, so no fixed seed is needed.
    for (const float v : render(seq, sp_tseq_compute, 400, 1.0f))
        seen.insert(v);
    EXPECT_EQ(seen, (std::set<float>{10, 20, 30, 40}))
        << "random steps stay within the table and reach all of it";
    sp_tseq_destroy(&seq);

    sp_tseq *empty = nullptr;
    sp_tseq_create(&empty);
    EXPECT_EQ(sp_tseq_init(sp, empty, table(0)), SP_NOT_OK);
    // A record whose init failed can still be computed: it gives silence, and it still has to be
    // destroyed.
    EXPECT_EQ(sxtest::peak(render(empty, sp_tseq_compute, 10, 1.0f)), 0.0);
    sp_tseq_destroy(&empty);
}

TEST_F(WithContext, DelayedTriggersFollowTheirTable)
{
    struct Case {
        const char *values;
        int32_t loop;
        float input;
        std::vector<std::size_t> ticks;
    };
    // There is one tick per table entry, and the entry is the delay in seconds to the next tick:
    // 0.1 s puts the second at 4410. The last delay matters only when looping, where 0.2 s leads
    // to 4410 + 8820 = 13230 and the next pass to 17640. The tick after that, at 26460, lies
    // beyond the 20000 samples rendered.
    const Case cases[] = {
        {"0.1 0.2", 0, 1.0f, {0, 4410}}, {"0.1 0.2", 1, 1.0f, {0, 4410, 13230, 17640}},
        {"0.1 0.2", 1, 0.5f, {}},        // only exactly 1.0 starts it
        {"0 0 0.1", 0, 1.0f, {0, 1, 2}}, // no wait after a zero delay
        {"-1 0.1", 0, 1.0f, {0, 1}},     // nor after a negative one
    };
    for (const Case &c : cases) {
        sp_ftbl *ft = table(1); // grows to the list
        sp_gen_vals(sp, ft, c.values);
        sp_dtrig *d = nullptr;
        sp_dtrig_create(&d);
        sp_dtrig_init(sp, d, ft);
        d->loop = c.loop;
        std::vector<float> y;
        for (std::size_t n = 0; n < 20000; ++n) {
            // Only the first sample carries the input, so all later ticks come from the table.
            float t = n == 0 ? c.input : 0.0f, out = 0.0f;
            sp_dtrig_compute(sp, d, &t, &out);
            y.push_back(out);
        }
        EXPECT_EQ(onsets(y), c.ticks) << c.values << " loop " << c.loop;
        sp_dtrig_destroy(&d);
    }

    sp_dtrig *empty = nullptr;
    sp_dtrig_create(&empty);
    sp_dtrig_init(sp, empty, table(0));
    EXPECT_EQ(sxtest::peak(render(empty, sp_dtrig_compute, 10, 1.0f)), 0.0);
    sp_dtrig_destroy(&empty);
}

TEST_F(WithContext, SwitchAndSampleHold)
{
    sp_switch *sw = nullptr;
    sp_switch_create(&sw);
    sp_switch_init(sp, sw);
    sp_samphold *sh = nullptr;
    sp_samphold_create(&sh);
    sp_samphold_init(sp, sh);
    struct Step {
        float trigger, a, b, switched, held;
    };
    // A trigger acts on its own sample: in the second step the switch already gives b, 4, and the
    // hold already takes a, 3. The next trigger turns the switch back to a. Before any trigger the
    // switch passes a and the hold gives 0.
    const Step steps[] = {
        {0, 1, 2, 1, 0}, {1, 3, 4, 4, 3}, {0, 5, 6, 6, 3}, {1, 7, 8, 7, 7}, {0, 9, 10, 9, 7},
    };
    for (const Step &s : steps) {
        float t = s.trigger, a = s.a, b = s.b, out = 0.0f;
        // Both modules write to the same out, so the switch's result is checked before the hold
        // replaces it.
        sp_switch_compute(sp, sw, &t, &a, &b, &out);
        EXPECT_EQ(out, s.switched) << "inputs " << s.a << ", " << s.b;
        sp_samphold_compute(sp, sh, &t, &a, &out);
        EXPECT_EQ(out, s.held) << "input " << s.a;
    }
    sp_switch_destroy(&sw);
    sp_samphold_destroy(&sh);
}

TEST_F(WithContext, TriggerEventCallsBackFromTheFirstTrigger)
{
    struct Calls {
        int reinit = 0, compute = 0;
    } calls;
    sp_tevent *te = nullptr;
    EXPECT_EQ(sp_tevent_create(&te), 0);
    ASSERT_NE(te, nullptr);
    // The lambdas capture nothing and so convert to plain function pointers; their state travels
    // through the user pointer, which makes calls outlive the last compute.
    sp_tevent_init(
        sp, te, [](void *ud) { ++static_cast<Calls *>(ud)->reinit; },
        [](void *ud, float *out) { *out = float(++static_cast<Calls *>(ud)->compute); }, &calls);
    const auto y = render(te, sp_tevent_compute, 3);
    EXPECT_EQ(y, (std::vector<float>{0, 0, 0}));
    float t = 1.0f, out = 0.0f;
    sp_tevent_compute(sp, te, &t, &out);
    // The values start at 2 because the trigger sample above already ran the compute callback
    // once. Had it been called during the three silent samples, they would start higher.
    EXPECT_EQ(render(te, sp_tevent_compute, 2), (std::vector<float>{2, 3}));
    EXPECT_EQ(calls.reinit, 1);
    EXPECT_EQ(sp_tevent_destroy(&te), 0);
}

} // namespace
