/*
 * Checks how lookup tables derive their 24-bit phase constants, how the generators fill, grow or
 * shrink them, and which arguments are refused. Every test gets a fresh context from the fixture,
 * which afterwards destroys its listed tables and then the context. Tables from the fixture's
 * helper are listed at once; those a test creates itself are destroyed there, and those a
 * generator allocates are added to the list by hand. Points are read back as a copy, with or
 * without the guard point stored after the last counted one, so that a changed size and a stray
 * write past the end both show.
 */
#include "Sonorix/DSP/FunctionTable.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Tables : ::testing::Test {
    sp_data *sp = nullptr;
    // Tables for TearDown to destroy. An entry survives a generator that grows its table, because
    // it points to the table's header and not to its points.
    std::vector<sp_ftbl *> made;
    void SetUp() override { sp_create(&sp); }
    void TearDown() override
    {
        // Taken by reference because destroy needs the address of the pointer, which it sets to
        // null. The context goes last, after everything made from it.
        for (sp_ftbl *&ft : made)
            sp_ftbl_destroy(&ft);
        sp_destroy(&sp);
    }
    sp_ftbl *table(uint64_t size)
    {
        sp_ftbl *ft = nullptr;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, so it does not compile
        // in a function that returns a pointer.
        EXPECT_EQ(sp_ftbl_create(sp, &ft, size), SP_OK);
        made.push_back(ft);
        return ft;
    }
    static std::vector<float> points(const sp_ftbl *ft, bool withGuard = false)
    {
        // Two pointers select the vector's range constructor, so this copies the points. With the
        // guard, a table of size 2 gives three floats.
        return {ft->table, ft->table + ft->size + (withGuard ? 1 : 0)};
    }
};

TEST_F(Tables, CreationDerivesThePhaseConstants)
{
    sp_ftbl *ft = nullptr;
    ASSERT_EQ(sp_ftbl_create(sp, &ft, 4096), SP_OK);
    EXPECT_EQ(ft->size, 4096u);
    // A cycle is 1 << 24 phase steps. 4096 points take 12 bits of index, which leaves 24 - 12 = 12
    // bits of fraction: mask 4095, scale 1/4096. One hertz at 44100 samples a second is 16777216 /
    // 44100 = 380.4357 steps a sample.
    EXPECT_EQ(ft->phase_shift, 12u);
    EXPECT_EQ(ft->phase_mask, 4095u);
    EXPECT_EQ(ft->fraction_scale, 1.0f / 4096.0f);
    EXPECT_NEAR(ft->increment_per_hz, 380.4357f, 1e-4f);
    EXPECT_EQ(ft->owns_table, 1);
    for (uint64_t i = 0; i <= ft->size; ++i)
        ASSERT_EQ(ft->table[i], 0.0f) << i;
    EXPECT_TRUE(sp_ftbl_is_phase_readable(ft));
    EXPECT_EQ(sp_ftbl_destroy(&ft), SP_OK);
    EXPECT_EQ(ft, nullptr);
}

TEST_F(Tables, ShiftsAtTheExtremeSizes)
{
    struct Case {
        uint64_t size;
        uint32_t shift;
        uint32_t mask;
        float scale;
        bool readable;
    };
    // The shift is 24 less the index bits, with the size rounded up to a power of two: size 3
    // counts as 4 and gives 24 - 2 = 22. The phase can then index point 3, which a table of three
    // points lacks, so it is not readable by phase. Size 1 leaves all 24 bits to the fraction,
    // size 1 << 24 none.
    const Case cases[] = {
        {1, 24, 0xffffffu, 1.0f / 16777216.0f, true},
        {1u << 24, 0, 0, 1.0f, true},
        {0, 0, 0, 1.0f, false},
        {3, 22, 0x3fffffu, 1.0f / 4194304.0f, false},
    };
    for (const Case &c : cases) {
        sp_ftbl *ft = nullptr;
        ASSERT_EQ(sp_ftbl_create(sp, &ft, c.size), SP_OK);
        EXPECT_EQ(ft->phase_shift, c.shift) << c.size;
        EXPECT_EQ(ft->phase_mask, c.mask) << c.size;
        EXPECT_EQ(ft->fraction_scale, c.scale) << c.size;
        EXPECT_EQ(sp_ftbl_is_phase_readable(ft), c.readable) << c.size;
        EXPECT_EQ(ft->table[c.size], 0.0f);
        sp_ftbl_destroy(&ft);
    }
}

TEST_F(Tables, LaterRateChangeDoesNotReachATable)
{
    sp_ftbl *ft = nullptr;
    sp->sample_rate = 48000;
    sp_ftbl_create(sp, &ft, 1024);
    sp->sample_rate = 96000;
    // The increment is fixed at creation: 16777216 / 48000 is about 349.53, where the later rate
    // would give 174.76.
    EXPECT_EQ(ft->increment_per_hz, static_cast<float>(16777216.0 / 48000.0));
    sp_ftbl_destroy(&ft);
}

TEST_F(Tables, ValuesFromText)
{
    struct Case {
        uint64_t size;
        const char *text;
        std::vector<float> withGuard;
    };
    // The length of the expected list checks the size too: three values grow a table of 1 to 3
    // points, plus the guard. A leading space counts as a value of 0, while a doubled or trailing
    // space adds nothing. Text that is no number reads as 0, and points beyond the values given
    // are 0.
    const Case cases[] = {
        {1, "1 2 3", {1, 2, 3, 0}},
        {1, " 1 2", {0, 1, 2, 0}},
        {1, "1 2 ", {1, 2, 0}},
        {1, "1  2", {1, 2, 0}},
        {8, "5", {5, 0, 0, 0, 0, 0, 0, 0, 0}},
        {2, "", {0, 0, 0}},
        {2, "x -1.5e1", {0, -15, 0}},
    };
    for (const Case &c : cases) {
        sp_ftbl *ft = table(c.size);
        EXPECT_EQ(sp_gen_vals(sp, ft, c.text), SP_OK);
        EXPECT_EQ(points(ft, true), c.withGuard) << '"' << c.text << '"';
    }
    // A grown table has the phase constants of its new size.
    sp_ftbl *ft = table(1);
    sp_gen_vals(sp, ft, "1 2 3 4");
    // Four points take two index bits, so 24 - 2 = 22 remain. Constants left over from the initial
    // size 1 would still say 24.
    EXPECT_EQ(ft->phase_shift, 22u);
    EXPECT_EQ(ft->phase_mask, (1u << 22) - 1);
}

TEST_F(Tables, ValuesLeaveLentMemoryToItsOwner)
{
    float lent[3] = {9, 9, 0};
    sp_ftbl *ft = table(2);
    // The table's own allocation has to be freed before the pointer is replaced, since nothing
    // else refers to it. The lent array has room for two points and the guard.
    std::free(ft->table);
    ft->table = lent;
    ft->owns_table = 0;
    sp_gen_vals(sp, ft, "1");
    EXPECT_EQ(ft->owns_table, 0);
    EXPECT_EQ(lent[0], 1.0f);
    // Growing copies into memory of the table's own; the lent array keeps its points.
    sp_gen_vals(sp, ft, "4 5 6");
    EXPECT_EQ(ft->owns_table, 1);
    EXPECT_NE(ft->table, lent);
    EXPECT_EQ(points(ft, true), (std::vector<float>{4, 5, 6, 0}));
    // The first call wrote only lent[0]. A 5 here would mean that the second call had stored its
    // values in the lent array before moving to new memory.
    EXPECT_EQ(lent[1], 9.0f);
}

TEST_F(Tables, SineAndItsSums)
{
    const uint64_t n = 1024;
    sp_ftbl *sine = table(n);
    ASSERT_EQ(sp_gen_sine(sp, sine), SP_OK);
    for (uint64_t j = 0; j < n; ++j)
        ASSERT_NEAR(sine->table[j], std::sin(2 * M_PI * double(j) / n), 1e-6) << j;
    EXPECT_EQ(sine->table[n], 0.0f);

    // The first value belongs to the highest harmonic.
    sp_ftbl *sum = table(n);
    ASSERT_EQ(sp_gen_sinesum(sp, sum, "1 0.5"), SP_OK);
    const std::span<const float> cycle(sum->table, n);
    EXPECT_NEAR(sxtest::magnitudeAt(cycle, 1, n), 0.5, 1e-5);
    EXPECT_NEAR(sxtest::magnitudeAt(cycle, 2, n), 1.0, 1e-5);
    EXPECT_NEAR(sxtest::magnitudeAt(cycle, 3, n), 0.0, 1e-5);

    // Partials given by number, strength, phase and offset.
    sp_ftbl *composite = table(n);
    ASSERT_EQ(sp_gen_composite(sp, composite, "1 1 0 0"), SP_OK);
    sp_ftbl *lifted = table(n);
    // One partial of strength 1, phase 90 degrees and offset 0.5, which is a cosine lifted by 0.5.
    // The trailing 7 does not complete a second group of four and must add nothing.
    ASSERT_EQ(sp_gen_composite(sp, lifted, "1 1 90 0.5 7"), SP_OK);
    for (uint64_t j = 0; j < n; ++j) {
        // The phase accumulates in float over the cycle.
        ASSERT_NEAR(composite->table[j], sine->table[j], 1e-4) << j;
        ASSERT_NEAR(lifted->table[j], std::cos(2 * M_PI * double(j) / n) + 0.5, 1e-4) << j;
    }
}

TEST_F(Tables, LineSegments)
{
    struct Case {
        const char *text;
        int result;
        std::string message;
        std::vector<float> expected;
    };
    const float third = 1.0f / 3.0f;
    // Pairs of position and value. A segment includes both its end values, so from 0 to 4 it has
    // four points in steps of 1/3, and the next segment starts at point 4. A segment of one point
    // takes its start value, and a single pair fills the whole table. Positions that run backwards
    // end the work with a message but still return 1, keeping the points already written.
    const Case cases[] = {
        {"0 0 4 1", 1, "", {0, third, 2 * third, 1, 0, 0, 0, 0}},
        {"0 1", 1, "", {1, 1, 1, 1, 1, 1, 1, 1}},
        {"0 0 2 1 4 0", 1, "", {0, 1, 1, 0, 0, 0, 0, 0}},
        {"0 5 1 9", 1, "", {5, 0, 0, 0, 0, 0, 0, 0}},
        {"0 0 100 1",
         1,
         "",
         {0, 1 / 99.0f, 2 / 99.0f, 3 / 99.0f, 4 / 99.0f, 5 / 99.0f, 6 / 99.0f, 7 / 99.0f}},
        {"", 1, "", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"0 0 4", 0, "Error: not enough arguments for gen_line.\n", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"4 0 2 1", 1, "Error: x coordiates must be sequential!\n", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"0 2 2 2 1 0", 1, "Error: x coordiates must be sequential!\n", {2, 2, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        sp_ftbl *ft = table(8);
        ::testing::internal::CaptureStderr();
        const int result = sp_gen_line(sp, ft, c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
        const std::vector<float> got = points(ft);
        for (size_t j = 0; j < c.expected.size(); ++j)
            EXPECT_NEAR(got[j], c.expected[j], 1e-6) << c.text << " point " << j;
        // The guard must stay untouched even when a segment runs to position 100 in a table of 8.
        EXPECT_EQ(ft->table[8], 0.0f);
    }
}

TEST_F(Tables, RandomDistribution)
{
    sp_ftbl *halves = table(10);
    ASSERT_EQ(sp_gen_rand(sp, halves, "1 0.5 2 0.5"), SP_OK);
    EXPECT_EQ(points(halves), (std::vector<float>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));

    sp_ftbl *fifth = table(10);
    sp_gen_rand(sp, fifth, "1 0.2");
    // 0.2 of 10 points is 2. The copy is as long as the table's size, so this also shows that the
    // size shrank from 10 to 2.
    EXPECT_EQ(points(fifth), (std::vector<float>{1, 1}));

    // Probabilities summing above 1 stop at the table's end; negative ones add nothing.
    sp_ftbl *over = table(4);
    sp_gen_rand(sp, over, "3 -1 1 0.75 2 0.75");
    // 0.75 of 4 is three points for each value, so the value 1 takes three and leaves a single one
    // for the value 2.
    EXPECT_EQ(points(over), (std::vector<float>{1, 1, 1, 2}));

    sp_ftbl *none = table(4);
    sp_gen_rand(sp, none, "");
    EXPECT_EQ(none->size, 0u);
}

TEST_F(Tables, PadsynthSpreadsHarmonicsAndNormalises)
{
    const uint64_t n = 4096;
    sp_ftbl *amplitudes = table(4);
    sp_gen_vals(sp, amplitudes, "0 1 0.5 0.25");
    sp_ftbl *pad = table(n);
    ASSERT_EQ(sp_gen_padsynth(sp, pad, amplitudes, 32.0f, 40.0f), SP_OK);
    EXPECT_NEAR(sxtest::peak({pad->table, n}), 1.0 / 1.4142, 1e-6);
    EXPECT_TRUE(sxtest::allFiniteAndNormal({pad->table, n}));

    // Energy sits on the harmonics of 32 cycles per table, falling with their amplitudes.
    const std::span<const float> cycle(pad->table, n);
    // Each harmonic is spread over neighbouring frequencies, so the energy of seven of them is
    // summed instead of reading a single one.
    auto energyAround = [&](double centre) {
        double e = 0;
        for (double f = centre - 3; f <= centre + 3; f += 1)
            e += std::pow(sxtest::magnitudeAt(cycle, f, n), 2);
        return e;
    };
    // Halving an amplitude quarters its energy. The factor of 2 leaves room for the spread and the
    // random phases, and 48 lies midway between two harmonics, where hardly anything should be.
    EXPECT_GT(energyAround(32), 2.0 * energyAround(64));
    EXPECT_GT(energyAround(64), 2.0 * energyAround(96));
    EXPECT_GT(energyAround(96), 100.0 * energyAround(48));

    // It drew n/2 numbers from the context's generator.
    sp_data *other = nullptr;
    sp_create(&other);
    // A second new context is advanced by 2048 draws and must end in the same state. This holds
    // only while nothing else in this test draws from the fixture's context.
    for (uint64_t i = 0; i < n / 2; ++i)
        sp_rand(other);
    EXPECT_EQ(sp->random_state, other->random_state);
    sp_destroy(&other);
}

TEST_F(Tables, ScramblerKeepsMagnitudesAndRandomisesPhases)
{
    const uint64_t n = 1025;
    sp_ftbl *source = table(n);
    // The sines make 5 and 9 whole cycles in 1024 samples, the length of the result, so each falls
    // on a single frequency and does not leak into others such as 7.
    for (uint64_t j = 0; j < n; ++j)
        source->table[j] = float(std::sin(2 * M_PI * 5 * double(j) / 1024) +
                                 0.5 * std::sin(2 * M_PI * 9 * double(j) / 1024));
    sp_ftbl *scrambled = nullptr;
    ASSERT_EQ(sp_gen_scrambler(sp, source, &scrambled), SP_OK);
    // The generator allocated this table, so it is listed here for TearDown to destroy.
    made.push_back(scrambled);
    ASSERT_EQ(scrambled->size, 1024u);
    const std::span<const float> cycle(scrambled->table, 1024);
    EXPECT_NEAR(sxtest::peak(cycle), 1.0, 1e-6);
    const double five = sxtest::magnitudeAt(cycle, 5, 1024);
    const double nine = sxtest::magnitudeAt(cycle, 9, 1024);
    // Scaling the peak to 1 changes both strengths alike, so their ratio is still the 0.5 of the
    // source.
    EXPECT_NEAR(nine / five, 0.5, 1e-3);
    EXPECT_NEAR(sxtest::magnitudeAt(cycle, 7, 1024), 0.0, 1e-4);
    EXPECT_NE(sp->random_state, 0u);

    // Silence stays silence instead of zero divided by zero.
    sp_ftbl *silent = table(64);
    sp_ftbl *quiet = nullptr;
    ASSERT_EQ(sp_gen_scrambler(sp, silent, &quiet), SP_OK);
    made.push_back(quiet);
    EXPECT_EQ(sxtest::peak({quiet->table, 64}), 0.0);
    EXPECT_TRUE(sxtest::allFiniteAndNormal({quiet->table, 64}));
}

TEST_F(Tables, GeneratorsRefuseMissingOrUnusableTables)
{
    sp_ftbl *one = table(1);
    sp_ftbl *odd = table(7);
    // Starts out non-null so that the null found after the refusal must come from the call. The
    // table itself is still held by the fixture's list.
    sp_ftbl *out = one;
    EXPECT_EQ(sp_gen_vals(sp, nullptr, "1"), SP_NOT_OK);
    EXPECT_EQ(sp_gen_sine(sp, nullptr), SP_NOT_OK);
    EXPECT_EQ(sp_gen_sinesum(sp, nullptr, "1"), SP_NOT_OK);
    EXPECT_EQ(sp_gen_line(sp, nullptr, "0 1"), SP_NOT_OK);
    EXPECT_EQ(sp_gen_composite(sp, nullptr, "1 1 0 0"), SP_NOT_OK);
    EXPECT_EQ(sp_gen_rand(sp, nullptr, "1 1"), SP_NOT_OK);
    EXPECT_EQ(sp_gen_padsynth(sp, nullptr, one, 1, 1), SP_NOT_OK);
    EXPECT_EQ(sp_gen_padsynth(sp, odd, one, 1, 1), SP_NOT_OK);
    EXPECT_EQ(sp_gen_padsynth(sp, table(8), nullptr, 1, 1), SP_NOT_OK);
    EXPECT_EQ(sp_gen_scrambler(sp, nullptr, &out), SP_NOT_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sp_gen_scrambler(sp, one, &out), SP_NOT_OK);
    EXPECT_EQ(out, nullptr);
    // Empty tables take the generators without being written.
    sp_ftbl *empty = table(0);
    EXPECT_EQ(sp_gen_sine(sp, empty), SP_OK);
    EXPECT_EQ(sp_gen_sinesum(sp, empty, "1"), SP_OK);
    EXPECT_EQ(sp_gen_line(sp, empty, "0 1 4 2"), SP_OK);
    EXPECT_EQ(sp_gen_composite(sp, empty, "1 1 0 0"), SP_OK);
    // In a table of size 0 the first float is already the guard, so a single stray store would
    // show here.
    EXPECT_EQ(empty->table[0], 0.0f);
}

} // namespace
