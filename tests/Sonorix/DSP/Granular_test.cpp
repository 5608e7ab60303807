/*
 * Runs the two grain generators and the waveset repeater sample by sample and checks when grains
 * start, how many sound at once, which setups are refused and that the output stays finite. One
 * template wraps both grain generators: it creates and initialises the record, keeps the result of
 * init and destroys the record at the end. Tests set parameters directly in the record, after the
 * constructor has run init and before the samples they should affect. The repeater has a wrapper
 * of its own with its own context, and its output is compared with exact stretches of the input.
 */
#include "Sonorix/DSP/Granular.hpp"

#include "BadParameters.hpp"
#include "DSPFixture.hpp"
#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Granular : sxtest::DSPFixture {
    sp_ftbl *envelope(float value = 1.0f)
    {
        sp_ftbl *ft = table(1024);
        // The guard point is filled as well, so the envelope is constant right to its end. A value
        // of 1 leaves a grain's level alone, a value of 0 silences it.
        for (uint64_t i = 0; i <= ft->size; ++i)
            ft->table[i] = value;
        return ft;
    }
};

/// A grain generator over the fixture's context.
template <class Record, int (*Create)(Record **),
          int (*Init)(sp_data *, Record *, sp_ftbl *, sp_ftbl *, int, float),
          int (*Compute)(sp_data *, Record *, float *, float *), int (*Destroy)(Record **)>
struct Grains {
    Record *p = nullptr;
    int result = SP_NOT_OK;
    // Borrowed from the fixture, which also owns both tables; the wrapper destroys only its
    // record.
    sp_data *sp;
    Grains(sp_data *context, sp_ftbl *wave, sp_ftbl *env, int overlaps, float phase) : sp(context)
    {
        Create(&p);
        // A refusal is stored and not asserted, because tests go on to compute with a refused
        // record and expect silence.
        result = Init(sp, p, wave, env, overlaps, phase);
    }
    ~Grains() { Destroy(&p); }
    float operator()()
    {
        // The output starts at 0, so a compute that left it unwritten would read as silence and
        // not as a stray value.
        float in = 0.0f, out = 0.0f;
        Compute(sp, p, &in, &out);
        return out;
    }
    std::vector<float> run(std::size_t n)
    {
        std::vector<float> out(n);
        for (float &y : out)
            y = (*this)();
        return out;
    }
    int active() const
    {
        int n = 0;
        // The base is only the head of the list of sounding grains, so the count starts with the
        // record after it.
        for (const sp_grain *g = p->base.next_active; g; g = g->next_active)
            ++n;
        return n;
    }
};
using Fof = Grains<sp_fof, sp_fof_create, sp_fof_init, sp_fof_compute, sp_fof_destroy>;
using Fog = Grains<sp_fog, sp_fog_create, sp_fog_init, sp_fog_compute, sp_fog_destroy>;

TEST_F(Granular, InitRefusesUnreadableTables)
{
    // 1000 is not a power of two, so the phase cannot index that table. Fog still accepts it as
    // its sound, but neither generator takes it as an envelope.
    sp_ftbl *wave = sine(4096), *env = envelope(), *odd = table(1000), *empty = table(0);
    for (uint64_t i = 0; i <= odd->size; ++i)
        odd->table[i] = float(std::sin(0.01 * double(i)));
    struct Case {
        const char *name;
        sp_ftbl *wave, *env;
        int overlaps;
        bool fof, fog;
    };
    for (Case c :
         {Case{"null wave", nullptr, env, 8, false, false},
          Case{"null envelope", wave, nullptr, 8, false, false},
          Case{"empty wave", empty, env, 8, false, false}, Case{"odd wave", odd, env, 8, false, true},
          Case{"odd envelope", wave, odd, 8, false, false}, Case{"no overlaps", wave, env, 0, false, false},
          Case{"usable", wave, env, 8, true, true}}) {
        SCOPED_TRACE(c.name);
        Fof f(sp, c.wave, c.env, c.overlaps, 0.0f);
        Fog g(sp, c.wave, c.env, c.overlaps, 0.0f);
        EXPECT_EQ(f.result, c.fof ? SP_OK : SP_NOT_OK);
        EXPECT_EQ(g.result, c.fog ? SP_OK : SP_NOT_OK);
        double fofEnergy = 0.0, fogEnergy = 0.0;
        for (int i = 0; i < 4410; ++i) {
            // Absolute values cannot cancel each other, so a sum of exactly 0 means that every one
            // of the 4410 samples was silent. Refused records are run as well.
            fofEnergy += std::fabs(f());
            fogEnergy += std::fabs(g());
        }
        EXPECT_EQ(fofEnergy > 0.0, c.fof);
        EXPECT_EQ(fogEnergy > 0.0, c.fog);
    }
}

TEST_F(Granular, FofStartsAGrainOnTheFirstSample)
{
    Fof f(sp, sine(4096), envelope(), 8, 0.0f);
    f();
    EXPECT_EQ(f.active(), 1);
    // 0.02 s at 44100 is 882 samples, and the one already computed leaves 881.
    EXPECT_EQ(f.p->base.next_active->remaining, int32_t(0.02f * 44100.0f) - 1);
    // Half a cycle in: the next grain waits for the phase to wrap.
    Fof later(sp, sine(4096), envelope(), 8, 0.5f);
    later();
    EXPECT_EQ(later.active(), 0);
}

TEST_F(Granular, OctaviationSkipsAndSoftensAlternateGrains)
{
    // Grains of 0.004 s at 100 Hz never overlap; no rise, no decay, no bandwidth: each grain's
    // peak is its amplitude.
    struct Case {
        float octave;
        std::vector<double> peaks; // of the first grain slots, 0 where none starts
    };
    // The whole part of the octave thins out the grains, and the fraction fades every other one
    // that remains. At 1.5 slots 1, 3 and 5 are dropped, and of slots 0, 2 and 4 the middle one is
    // scaled by 1 - 0.5, from 0.5 to 0.25.
    for (const Case &c :
         {Case{0.0f, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}}, Case{1.0f, {0.5, 0.0, 0.5, 0.0, 0.5, 0.0}},
          Case{1.5f, {0.5, 0.0, 0.25, 0.0, 0.5, 0.0}}}) {
        SCOPED_TRACE(c.octave);
        sp->sample_rate = 44100;
        Fof f(sp, sine(4096), envelope(), 8, 0.0f);
        f.p->fund = 100.0f;
        // At 1000 Hz a cycle takes about 44 samples, so a grain of 176 samples holds four cycles
        // and comes close to its full peak.
        f.p->form = 1000.0f;
        f.p->duration = 0.004f;
        f.p->rise = 0.0f;
        f.p->decay = 0.0f;
        f.p->bandwidth = 0.0f;
        f.p->octave = c.octave;
        // 100 Hz is 167772.16 phase steps a sample: 441 samples a period, rounded down steps.
        const auto out = f.run(441 * 7);
        for (std::size_t slot = 0; slot < c.peaks.size(); ++slot) {
            SCOPED_TRACE(slot);
            const std::size_t from = slot * 441 + slot / 2; // the phase runs slightly slow
            // The 300 samples hold the whole 176-sample grain and end before the next slot, 441
            // samples on. For slot 5 the window starts at 5 * 441 + 2 = 2207.
            EXPECT_NEAR(sxtest::peak(std::span<const float>(out).subspan(from, 300)), c.peaks[slot], 0.01);
        }
    }
}

TEST_F(Granular, RiseShorterThanASampleHasNoEnvelope)
{
    // A zero envelope silences any grain that reads it.
    Fof f(sp, sine(4096), envelope(0.0f), 8, 0.0f);
    f.p->rise = 0.5f / 44100.0f;
    // Decay is off in both runs, so the difference between them comes from the rise alone.
    f.p->decay = 0.0f;
    const auto out = f.run(200);
    // The rise phase already stands at the full length of a cycle, as if the rise were over, so
    // the zero envelope is not applied.
    EXPECT_EQ(f.p->base.next_active->rise_phase, 1u << 24);
    EXPECT_GT(sxtest::peak(out), 0.3);
    Fof rising(sp, sine(4096), envelope(0.0f), 8, 0.0f);
    rising.p->decay = 0.0f;
    EXPECT_EQ(sxtest::peak(rising.run(100)), 0.0); // the default rise lasts 132 samples
}

TEST_F(Granular, GrainsBeyondTheOverlapsAreNotStarted)
{
    // 0.1 s grains at 200 Hz want 20 at once; two records sound, none is taken twice.
    Fof f(sp, sine(4096), envelope(), 2, 0.0f);
    f.p->duration = 0.1f;
    f.p->fund = 200.0f;
    Fog g(sp, sine(4096), envelope(), 2, 0.0f);
    g.p->density = 400.0f;
    for (int i = 0; i < 44100; ++i) {
        ASSERT_TRUE(std::isfinite(f()));
        ASSERT_TRUE(std::isfinite(g()));
        // Checked after every sample, since a brief excess would be gone by the end of the run.
        ASSERT_LE(f.active(), 2);
    }
    // Both records are still in use after a second, which shows that the limit was really reached.
    EXPECT_EQ(f.active(), 2);
}

TEST_F(Granular, NegativeInitialPhaseMakesNoGrains)
{
    Fof f(sp, sine(4096), envelope(), 8, -0.5f);
    // The setup is accepted, yet a whole second passes without a grain: a negative phase is a way
    // to ask for silence, not an error.
    EXPECT_EQ(f.result, SP_OK);
    EXPECT_EQ(sxtest::peak(f.run(44100)), 0.0);
    EXPECT_EQ(f.active(), 0);
}

TEST_F(Granular, FogGranulatesItsSound)
{
    // One second of sound in a table whose size is no power of two, which fog can read.
    sp_ftbl *sound = table(44100);
    const auto x = sxtest::sine(440.0, 44100.0, 44100);
    std::copy(x.begin(), x.end(), sound->table);
    Fog g(sp, sound, envelope(), 100, 0.0f);
    // Moves through the sound at a quarter of its pace. The grains keep their own pitch, so 440 Hz
    // must still stand out.
    g.p->speed = 0.25f;
    const auto out = g.run(44100);
    // Leaves out the first tenth of a second, while the grains are still building up.
    const std::span<const float> steady = std::span<const float>(out).subspan(4410);
    EXPECT_GT(sxtest::rms(steady), 0.05);
    EXPECT_GT(sxtest::magnitudeAt(steady, 440.0, 44100.0),
              5.0 * sxtest::magnitudeAt(steady, 1000.0, 44100.0));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out));
}

TEST_F(Granular, AbsurdSettingsKeepTheGrainsFinite)
{
    // Has to come before the generators are built, because their constructors run init with this
    // context.
    sp->sample_rate = 8000;
    Fof f(sp, sine(4096), envelope(), 16, 0.0f);
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"amp", &f.p->amp},
         {"fund", &f.p->fund},
         {"form", &f.p->form},
         {"octave", &f.p->octave},
         {"bandwidth", &f.p->bandwidth},
         {"rise", &f.p->rise},
         {"duration", &f.p->duration},
         {"decay", &f.p->decay}},
        [&] { return f(); }, 4000);
    Fog g(sp, sine(4096), envelope(), 16, 0.0f);
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"amp", &g.p->amp},
         {"density", &g.p->density},
         {"transpose", &g.p->transpose},
         {"speed", &g.p->speed},
         {"octave", &g.p->octave},
         {"bandwidth", &g.p->bandwidth},
         {"rise", &g.p->rise},
         {"duration", &g.p->duration},
         {"decay", &g.p->decay}},
        [&] { return g(); }, 4000);
}

struct Repeater {
    // Outlives the record: the destructor's body destroys the record first, and the members go
    // after it.
    sxtest::Context context;
    sp_waveset *p = nullptr;
    int result;
    Repeater(float seconds, float rep)
    {
        sp_waveset_create(&p);
        result = sp_waveset_init(context.get(), p, seconds);
        // Set after init so that init cannot replace it with a default.
        p->rep = rep;
    }
    ~Repeater() { sp_waveset_destroy(&p); }
    std::vector<float> process(const std::vector<float> &x)
    {
        // Starts as zeros. The record keeps its state between calls, so a second call continues
        // where the first one stopped.
        std::vector<float> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            float in = x[i];
            sp_waveset_compute(context.get(), p, &in, &y[i]);
        }
        return y;
    }
};

/// A sine of 100 samples a cycle, off zero at every sample.
std::vector<float> cycles(std::size_t n)
{
    // The half-sample shift puts each crossing between two samples: sample 99 is about -0.031 and
    // sample 100 about +0.031, so a new cycle is first seen at index 100.
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = float(std::sin(2.0 * M_PI * (double(i) + 0.5) / 100.0));
    return x;
}

TEST(Waveset, OneRepetitionIsTheInput)
{
    Repeater r(0.05f, 1.0f);
    ASSERT_EQ(r.result, SP_OK);
    const auto x = cycles(5000);
    // Exact equality, so the repeater may neither delay nor rescale the input.
    EXPECT_EQ(r.process(x), x);
}

TEST(Waveset, TwoRepetitionsPlayEachCycleTwice)
{
    Repeater r(0.05f, 2.0f);
    const auto x = cycles(3000);
    const auto y = r.process(x);
    // The first cycle closes at input 100, the next ones a hundred samples apart.
    std::vector<float> expected;
    // The first waveset runs from index 0 up to and including the sample that closes it, which
    // makes 101 samples, one more than the later ones.
    for (int twice = 0; twice < 2; ++twice)
        expected.insert(expected.end(), x.begin(), x.begin() + 101);
    // Each pass adds 200 samples to the initial 202, so five passes give 1202, enough for the 1200
    // compared below.
    for (std::size_t start = 101; expected.size() < 1200; start += 100)
        for (int twice = 0; twice < 2; ++twice)
            expected.insert(expected.end(), x.begin() + long(start), x.begin() + long(start + 100));
    for (std::size_t i = 0; i < 1200; ++i)
        ASSERT_EQ(y[i], expected[i]) << i;
}

TEST(Waveset, TheWriterNeverOverwritesTheWavesetBeingReplayed)
{
    // A buffer of 442 samples and a cycle replayed 1000 times from index 0: the writer fills
    // the buffer and must stop short of the waveset's start.
    Repeater r(0.01f, 1000.0f);
    const auto x = cycles(20000);
    const auto y = r.process(x);
    for (std::size_t i = 0; i < 101; ++i)
        ASSERT_EQ(y[i], x[i]);
    // 150 rounds of 101 samples are 15150, within the 20000 computed and far from the 1000
    // repetitions. The output should therefore never leave the first waveset, although the input
    // has long since filled the buffer.
    for (std::size_t k = 1; k < 150; ++k)
        for (std::size_t i = 0; i < 101; ++i)
            ASSERT_EQ(y[k * 101 + i], x[i]) << k;
}

TEST(Waveset, AbsurdRepetitionsAndInputsStayFinite)
{
    Repeater r(0.05f, 1.0f);
    const auto x = cycles(200);
    std::size_t i = 0;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"rep", &r.p->rep}},
        [&] {
            // The counter lives outside the lambda, so the sine runs on from one call to the next.
            // Its 200 samples are two whole cycles, so the wrap leaves no jump.
            float in = x[i++ % x.size()], out = 0.0f;
            sp_waveset_compute(r.context.get(), r.p, &in, &out);
            return out;
        },
        22050);
    // A negative length is refused by init, and the record must then give silence when computed.
    Repeater refused(-1.0f, 1.0f);
    EXPECT_EQ(refused.result, SP_NOT_OK);
    EXPECT_EQ(refused.process(x), std::vector<float>(x.size(), 0.0f));
}

} // namespace
