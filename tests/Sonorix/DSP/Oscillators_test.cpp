/*
 * Checks table-reading oscillators, a phasor and a phase bender against values worked out by hand
 * and spectra known in closed form. The fixture supplies the context, the tables and a `render`
 * helper. Tests choose the sample rate first, then fill a table, initialise the module, set its
 * fields and compute, because init puts fields back to their defaults. Block lengths span whole
 * cycles of the measured tones, so single-frequency magnitudes can be compared directly with
 * amplitudes.
 */
#include "Sonorix/DSP/Oscillators.hpp"

#include "DSPFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Oscillators : sxtest::DSPFixture {
    // The string asks for partial 1 at strength 1, phase 90° and no offset; a sine advanced by 90°
    // is a cosine.
    sp_ftbl *cosine(uint64_t size = 4096)
    {
        sp_ftbl *ft = table(size);
        sp_gen_composite(sp, ft, "1 1 90 0");
        return ft;
    }
    // Fills points 0 to size − 1 and leaves the guard point at index `size` as it was, so reads
    // should stay short of the last point.
    sp_ftbl *constant(float value, uint64_t size = 16)
    {
        sp_ftbl *ft = table(size);
        for (uint64_t i = 0; i < size; ++i)
            ft->table[i] = value;
        return ft;
    }
};

TEST_F(Oscillators, OscIncrementAndStartPhase)
{
    sp_ftbl *ft = sine();
    struct Case {
        float initialPhase;
        float first;
    };
    // The start phase is in cycles, with its sign and whole cycles dropped. Both −0.25 and 1.25
    // therefore read the peak that 0.25 reads; wrapping −0.25 to 0.75 would read −1 instead.
    for (const Case &c : {Case{0.0f, 0.0f}, Case{0.25f, 1.0f}, Case{-0.25f, 1.0f}, Case{1.25f, 1.0f}}) {
        sp_osc *osc = nullptr;
        sp_osc_create(&osc);
        ASSERT_EQ(sp_osc_init(sp, osc, ft, c.initialPhase), SP_OK);
        osc->freq = 441.0f;
        osc->amp = 1.0f;
        // A value no sine can reach, so a compute that wrote nothing would be noticed.
        float out = -9.0f;
        sp_osc_compute(sp, osc, nullptr, &out);
        // One cycle is 2^24 phase steps: 441 × 2^24 / 44100 = 167772.16, truncated.
        EXPECT_EQ(osc->increment, 167772) << c.initialPhase;
        EXPECT_NEAR(out, c.first, 1e-6) << c.initialPhase;
        EXPECT_EQ(sp_osc_destroy(&osc), 0);
    }
}

TEST_F(Oscillators, OscSoundsAtItsFrequencyForwardsAndBackwards)
{
    sp->sample_rate = 48000;
    sp_ftbl *ft = sine();
    sp_osc *up = nullptr, *down = nullptr;
    sp_osc_create(&up);
    sp_osc_create(&down);
    sp_osc_init(sp, up, ft, 0);
    sp_osc_init(sp, down, ft, 0);
    up->freq = 1000.0f;
    down->freq = -1000.0f;
    // 4800 samples at 48 kHz hold exactly 100 cycles of 1000 Hz. The amplitude is not set, so the
    // 0.2 expected below is the default.
    const std::vector<float> a = render(up, sp_osc_compute, 4800);
    const std::vector<float> b = render(down, sp_osc_compute, 4800);
    EXPECT_NEAR(sxtest::magnitudeAt(a, 1000, 48000), 0.2, 1e-3);
    EXPECT_NEAR(sxtest::rms(a), 0.2 / std::sqrt(2.0), 1e-3);
    // Running backwards is the mirrored waveform: sin(−x) = −sin(x).
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(b[i], -a[i], 1e-4) << i;

    up->freq = 0.0f;
    const std::vector<float> still = render(up, sp_osc_compute, 64);
    // At 0 Hz the phase stays where the last render left it, so no sample may exceed the first in
    // magnitude.
    EXPECT_EQ(sxtest::peak(still) - std::fabs(still.front()), 0.0);
    sp_osc_destroy(&up);
    sp_osc_destroy(&down);
}

TEST_F(Oscillators, OscSkipMovesThePhaseOnAsComputeDoes)
{
    sp_ftbl *ft = sine();
    sp_osc *read = nullptr, *skipped = nullptr;
    sp_osc_create(&read);
    sp_osc_create(&skipped);
    sp_osc_init(sp, read, ft, 0.1f);
    sp_osc_init(sp, skipped, ft, 0.1f);
    for (int i = 0; i < 1000; ++i) {
        const float frequency = 3.0f + float(i % 7) * 113.0f; // increments that change as they go
        read->freq = skipped->freq = frequency;
        float out = 0;
        sp_osc_compute(sp, read, nullptr, &out);
        sp_osc_skip(sp, skipped);
        // The phase is compared exactly: any difference, however small, would add up over later
        // samples.
        ASSERT_EQ(skipped->phase, read->phase) << i;
    }
    float a = 0, b = 0;
    sp_osc_compute(sp, read, nullptr, &a);
    sp_osc_compute(sp, skipped, nullptr, &b);
    EXPECT_EQ(a, b);
    // Many samples at once, past many wraps of the phase, forwards and backwards.
    for (const float frequency : {441.3f, -2999.0f, 20000.0f}) {
        read->freq = skipped->freq = frequency;
        for (int i = 0; i < 100000; ++i) {
            sp_osc_compute(sp, read, nullptr, &a);
        }
        // At 20000 Hz the increment is about 7.6 million, and 100000 of them come to some 7.6 ×
        // 10^11, far beyond 32 bits. One large skip must still wrap to the phase that single steps
        // reach.
        sp_osc_skip(sp, skipped, 100000);
        ASSERT_EQ(skipped->phase, read->phase) << frequency;
        // Skipping must also refresh the increment from the new frequency, as compute does.
        EXPECT_EQ(skipped->increment, read->increment);
    }
    sp_osc_skip(sp, skipped, 0);
    EXPECT_EQ(skipped->phase, read->phase) << "no sample, no step";
    sp_osc_destroy(&read);
    sp_osc_destroy(&skipped);
}

TEST_F(Oscillators, PhaseReadersRefuseTablesTheyCannotIndex)
{
    using Init = std::function<int(sp_ftbl *)>;
    using Compute = std::function<float()>;
    sp_osc *osc = nullptr;
    sp_fosc *fosc = nullptr;
    sp_gbuzz *gbuzz = nullptr;
    sp_oscmorph *morph = nullptr;
    sp_osc_create(&osc);
    sp_fosc_create(&fosc);
    sp_gbuzz_create(&gbuzz);
    sp_oscmorph_create(&morph);
    sp_ftbl *morphTables[1] = {nullptr};
    float out = 0;
    struct Reader {
        const char *name;
        Init init;
        // Folds status and output into one number: the sample if compute reported SP_NOT_OK,
        // otherwise 1. A result of 0 thus proves both the refusal and a silent output.
        Compute compute;
    };
    const Reader readers[] = {
        {"osc", [&](sp_ftbl *ft) { return sp_osc_init(sp, osc, ft, 0); },
         [&] { return sp_osc_compute(sp, osc, nullptr, &out) == SP_NOT_OK ? out : 1.0f; }},
        {"fosc", [&](sp_ftbl *ft) { return sp_fosc_init(sp, fosc, ft); },
         [&] { return sp_fosc_compute(sp, fosc, nullptr, &out) == SP_NOT_OK ? out : 1.0f; }},
        {"gbuzz", [&](sp_ftbl *ft) { return sp_gbuzz_init(sp, gbuzz, ft, 0); },
         [&] { return sp_gbuzz_compute(sp, gbuzz, nullptr, &out) == SP_NOT_OK ? out : 1.0f; }},
        {"oscmorph",
         [&](sp_ftbl *ft) {
             // This init takes an array of tables, so the one under test goes into a one-entry
             // array.
             morphTables[0] = ft;
             return sp_oscmorph_init(sp, morph, morphTables, 1, 0);
         },
         [&] { return sp_oscmorph_compute(sp, morph, nullptr, &out) == SP_NOT_OK ? out : 1.0f; }},
    };
    // No table, an empty one, and two whose sizes are not powers of two.
    sp_ftbl *unusable[] = {nullptr, table(0), table(3), table(6)};
    for (const Reader &r : readers) {
        for (sp_ftbl *ft : unusable) {
            // Reset to a non-zero value for each table, so that the 0 expected below must have
            // been written by compute.
            out = 5.0f;
            EXPECT_EQ(r.init(ft), SP_NOT_OK) << r.name;
            EXPECT_EQ(r.compute(), 0.0f) << r.name;
        }
        // A refusal must not spoil the module: the same object accepts a usable table afterwards.
        EXPECT_EQ(r.init(sine(8)), SP_OK) << r.name;
    }
    EXPECT_EQ(sp_oscmorph_init(sp, morph, nullptr, 1, 0), SP_NOT_OK);
    // The array still holds the usable table from the loop, so the count of 0 is the reason for
    // this refusal.
    EXPECT_EQ(sp_oscmorph_init(sp, morph, morphTables, 0, 0), SP_NOT_OK);
    sp_osc_destroy(&osc);
    sp_fosc_destroy(&fosc);
    sp_gbuzz_destroy(&gbuzz);
    sp_oscmorph_destroy(&morph);
}

TEST_F(Oscillators, Posc3ReadsThePointsAtOnePointPerSample)
{
    sp->sample_rate = 32768; // a power of two: the sample period is exact
    sp_ftbl *ft = table(8);
    sp_gen_vals(sp, ft, "3 1 4 1 5 9 2 6");
    // The guard point repeats point 0, so that a read past the last point joins up with the start
    // of the cycle.
    ft->table[8] = ft->table[0];
    sp_posc3 *osc = nullptr;
    sp_posc3_create(&osc);
    ASSERT_EQ(sp_posc3_init(sp, osc, ft), SP_OK);
    EXPECT_EQ(osc->table_length, 8);
    osc->amp = 1.0f;
    // 4096 Hz × 8 points / 32768 Hz steps exactly one point per sample, so 16 samples read the
    // cycle twice with nothing to interpolate.
    osc->freq = 4096.0f;
    const std::vector<float> out = render(osc, sp_posc3_compute, 16);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], ft->table[i % 8]) << i;

    // Absurd frequencies keep the position inside the cycle.
    for (float freq : {1e30f, -1e30f, INFINITY, NAN}) {
        osc->freq = freq;
        // The module is not initialised again between frequencies, so a position spoilt by one
        // would carry into the next. A NaN position fails both comparisons.
        render(osc, sp_posc3_compute, 4);
        EXPECT_GE(osc->position, 0.0f) << freq;
        EXPECT_LT(osc->position, 8.0f) << freq;
    }
    EXPECT_EQ(sp_posc3_destroy(&osc), 0);
}

TEST_F(Oscillators, Posc3IsACleanSine)
{
    sp->sample_rate = 48000;
    sp_ftbl *ft = sine(1000); // any size serves the floating-point phase
    sp_posc3 *osc = nullptr;
    sp_posc3_create(&osc);
    sp_posc3_init(sp, osc, ft);
    osc->freq = 1000.0f;
    const std::vector<float> out = render(osc, sp_posc3_compute, 4800);
    EXPECT_NEAR(sxtest::magnitudeAt(out, 1000, 48000), 0.2, 1e-3);
    // Harmonics stay below 1e-5 against a tone of 0.2, about 86 dB down.
    EXPECT_LT(sxtest::magnitudeAt(out, 2000, 48000), 1e-5);
    EXPECT_LT(sxtest::magnitudeAt(out, 3000, 48000), 1e-5);
    sp_posc3_destroy(&osc);
}

TEST_F(Oscillators, FoscSidebandsFollowTheBesselFunctions)
{
    sp->sample_rate = 48000;
    sp_ftbl *ft = sine();
    sp_fosc *fm = nullptr;
    sp_fosc_create(&fm);
    sp_fosc_init(sp, fm, ft);
    fm->freq = 200.0f;
    // The carrier runs at 5 × 200 = 1000 Hz, while the modulator, left at its default, runs at 200
    // Hz and puts sidebands every 200 Hz around it.
    fm->carrier = 5.0f;
    fm->index = 0.0f;
    const std::vector<float> plain = render(fm, sp_fosc_compute, 4800);
    EXPECT_NEAR(sxtest::magnitudeAt(plain, 1000, 48000), 0.4, 2e-3);
    EXPECT_LT(sxtest::magnitudeAt(plain, 1200, 48000), 1e-3);

    // Starts the module afresh, which also restores the defaults; frequency and carrier must
    // therefore be set again.
    sp_fosc_init(sp, fm, ft);
    fm->freq = 200.0f;
    fm->carrier = 5.0f;
    fm->index = 1.0f;
    const std::vector<float> out = render(fm, sp_fosc_compute, 4800);
    for (int k = 0; k <= 3; ++k) {
        // Sideband k has the amplitude times |J_k(index)|, equal on both sides of the carrier. At
        // index 1, J_0 ≈ 0.765 gives 0.306 at 1000 Hz and J_1 ≈ 0.440 gives 0.176 at 800 and 1200
        // Hz.
        const double expected = 0.4 * std::fabs(std::cyl_bessel_j(double(k), 1.0));
        EXPECT_NEAR(sxtest::magnitudeAt(out, 1000 + 200 * k, 48000), expected, 3e-3) << k;
        EXPECT_NEAR(sxtest::magnitudeAt(out, 1000 - 200 * k, 48000), expected, 3e-3) << -k;
    }
    sp_fosc_destroy(&fm);
}

TEST_F(Oscillators, OscmorphPositions)
{
    sp_ftbl *tables[3] = {constant(1), constant(2), constant(3)};
    sp_oscmorph *morph = nullptr;
    sp_oscmorph_create(&morph);
    ASSERT_EQ(sp_oscmorph_init(sp, morph, tables, 3, 0), SP_OK);
    morph->amp = 1.0f;
    struct Case {
        float position;
        float out;
    };
    // Position 0 … 1 spans the tables from first to last: 0.25 × 2 = 0.5 lies halfway between the
    // first two and gives 1.5. Position 1 stays on the last table, 1.25 wraps to 0.25, and −0.5
    // stops at the first.
    const Case cases[] = {{0, 1}, {1, 3}, {0.5f, 2}, {0.25f, 1.5f}, {1.25f, 1.5f}, {-0.5f, 1}};
    for (const Case &c : cases) {
        // The phase runs on through the cases. At 440 Hz six samples move less than one of the 16
        // points, so the guard point plays no part.
        morph->position = c.position;
        float out = 0;
        sp_oscmorph_compute(sp, morph, nullptr, &out);
        EXPECT_FLOAT_EQ(out, c.out) << c.position;
    }

    sp_ftbl *mismatched[2] = {constant(1, 16), constant(1, 32)};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sp_oscmorph_init(sp, morph, mismatched, 2, 0), SP_NOT_OK);
    // The message is compared whole, so its wording and line break are part of what callers may
    // rely on.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "sp_oscmorph: size mismatch\n");
    EXPECT_EQ(morph->freq, 440.0f);
    sp_oscmorph_destroy(&morph);
}

TEST_F(Oscillators, TabreadIndexing)
{
    sp_ftbl *ft = table(4);
    sp_gen_vals(sp, ft, "0 10 20 30");
    sp_tabread *reader = nullptr;
    sp_tabread_create(&reader);
    struct Case {
        int mode;
        float index, offset, wrap;
        float out;
    };
    // Mode 0 counts the index in points and mode 1 in table lengths, so 0.5 of 4 points reads
    // point 2. Without wrap the index stops at the ends (−2 reads point 0); with it, 5 becomes 1
    // and −1 becomes 3. The offset adds to the index: 0.5 + 1 reads 15.
    const Case cases[] = {
        {0, 1.5f, 0, 0, 15}, {0, -2, 0, 0, 0},     {0, 5, 0, 1, 10},    {1, 0.5f, 0, 0, 20},
        {0, -1, 0, 1, 30},   {0, 0.5f, 1, 0, 15},  {0, 3.5f, 0, 0, 15}, // the guard point 0 follows point 3
        {1, 1e30f, 0, 1, 0}, {0, -1e30f, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The mode is passed to init, so each case initialises again, and the fields are set after
        // that.
        ASSERT_EQ(sp_tabread_init(sp, reader, ft, c.mode), SP_OK);
        reader->index = c.index;
        reader->offset = c.offset;
        reader->wrap = c.wrap;
        float out = -1;
        sp_tabread_compute(sp, reader, nullptr, &out);
        EXPECT_FLOAT_EQ(out, c.out) << c.mode << ' ' << c.index << ' ' << c.wrap;
    }
    EXPECT_EQ(sp_tabread_init(sp, reader, table(0), 0), SP_NOT_OK);
    EXPECT_EQ(sp_tabread_init(sp, reader, nullptr, 0), SP_NOT_OK);
    float out = -1;
    // After a refused init, compute must report the failure and also overwrite the output with
    // silence.
    EXPECT_EQ(sp_tabread_compute(sp, reader, nullptr, &out), SP_NOT_OK);
    EXPECT_EQ(out, 0.0f);
    sp_tabread_destroy(&reader);
}

TEST_F(Oscillators, PhasorAtAQuarterOfTheRate)
{
    sp_phasor *phasor = nullptr;
    sp_phasor_create(&phasor);
    sp_phasor_init(sp, phasor, 0);
    phasor->freq = 44100.0f / 4.0f;
    // The phase is output before it advances, so the first sample is the start phase. Steps of a
    // quarter are exact in binary, which allows exact comparison; 1 wraps to 0, and below, going
    // backwards, −0.25 wraps to 0.75.
    EXPECT_EQ(render(phasor, sp_phasor_compute, 6), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 0, 0.25f}));
    sp_phasor_init(sp, phasor, 0.5f);
    phasor->freq = -44100.0f / 4.0f;
    EXPECT_EQ(render(phasor, sp_phasor_compute, 4), (std::vector<float>{0.5f, 0.25f, 0, 0.75f}));
    sp_phasor_destroy(&phasor);
}

TEST_F(Oscillators, GbuzzHarmonicsFallByTheMultiplier)
{
    // At 32768 Hz a 256 Hz buzz steps exactly 32 points of a 4096-point table per sample,
    // so the closed form is evaluated on exact harmonics.
    const double rate = 32768;
    sp->sample_rate = int(rate);
    sp_ftbl *ft = cosine();
    sp_gbuzz *buzz = nullptr;
    sp_gbuzz_create(&buzz);
    sp_gbuzz_init(sp, buzz, ft, 0);
    buzz->freq = 256.0f;
    buzz->amp = 1.0f;
    buzz->harmonic_count = 3;
    buzz->multiplier = 0.5f;
    const std::vector<float> out = render(buzz, sp_gbuzz_compute, 4096);
    // The normaliser (1 − r) / (1 − r^n) makes the harmonics add up to the amplitude: with r = 0.5
    // and n = 3 it is 0.5714, or 1 / (1 + 0.5 + 0.25).
    const double normaliser = 0.5 / (1.0 - 0.125);
    EXPECT_FLOAT_EQ(buzz->normaliser, float(normaliser));
    EXPECT_NEAR(sxtest::magnitudeAt(out, 256, rate), normaliser, 1e-3);
    EXPECT_NEAR(sxtest::magnitudeAt(out, 512, rate), normaliser * 0.5, 1e-3);
    EXPECT_NEAR(sxtest::magnitudeAt(out, 768, rate), normaliser * 0.25, 1e-3);
    // With three harmonics asked for, the fourth must be missing.
    EXPECT_LT(sxtest::magnitudeAt(out, 1024, rate), 1e-3);

    // Equal harmonics: the normaliser is 1/n and the peak stays near the amplitude. The very
    // first sample sits where the closed form is 0/0 and repeats the initial last value.
    sp_gbuzz_init(sp, buzz, ft, 0);
    buzz->freq = 256.0f;
    buzz->multiplier = 1.0f;
    buzz->amp = 0.5f;
    const std::vector<float> equal = render(buzz, sp_gbuzz_compute, 4096);
    // The harmonic count is not set after the second init, so 1/4 also shows that init replaced
    // the earlier 3 by its default of 4.
    EXPECT_EQ(buzz->normaliser, 0.25f);
    EXPECT_EQ(equal[0], 1.0f);
    // The first sample is left out because its 1.0 is twice the amplitude and would hide the true
    // peak.
    EXPECT_NEAR(sxtest::peak(std::span(equal).subspan(1)), 0.5, 0.01);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(equal));
    sp_gbuzz_destroy(&buzz);
}

TEST_F(Oscillators, PdhalfBends)
{
    sp_pdhalf *pd = nullptr;
    sp_pdhalf_create(&pd);
    sp_pdhalf_init(sp, pd);
    struct Case {
        float amount, bipolar, fullScale, in, out;
    };
    // The amount moves the input that maps to the middle of the output. In unipolar mode it is (1
    // + amount) / 2: at 0.5, input 0.75 gives 0.5, and 0.375, halfway there, gives 0.25. In
    // bipolar mode it is the amount itself, so 0.5 gives 0 while −1 and 1 stay put. A full scale
    // of 0 passes the input through.
    const Case cases[] = {
        {0, 0, 1, 0.3f, 0.3f}, {0, 0, 1, 0.8f, 0.8f},  {0.5f, 0, 1, 0.75f, 0.5f}, {0.5f, 0, 1, 0.375f, 0.25f},
        {0.5f, 0, 1, 1, 1},    {1, 0, 1, 0.5f, 0.25f}, {1, 0, 1, 1, 0.5f},        {-1, 0, 1, 0.5f, 0.75f},
        {0, 0, 0, 0.3f, 0.3f}, {0, 0, 2, 1.5f, 1.5f},  {0, 1, 1, -0.6f, -0.6f},   {0.5f, 1, 1, 0.5f, 0},
        {0.5f, 1, 1, 1, 1},    {0.5f, 1, 1, -1, -1},   {1, 1, 1, 0.5f, -0.25f},   {-1, 1, 1, 0.5f, 0.75f},
    };
    for (const Case &c : cases) {
        pd->amount = c.amount;
        pd->bipolar = c.bipolar;
        pd->full_scale = c.fullScale;
        float in = c.in, out = -9;
        sp_pdhalf_compute(sp, pd, &in, &out);
        EXPECT_NEAR(out, c.out, 1e-6) << c.amount << ' ' << c.bipolar << ' ' << c.fullScale << ' ' << c.in;
    }
    sp_pdhalf_destroy(&pd);
}

} // namespace
