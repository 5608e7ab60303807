/*
 * Checks the context that the DSP modules share, along with zeroed auxiliary memory and
 * note-to-frequency conversion. The fixture makes a new context for each of its tests and destroys
 * it afterwards, so the random state left by one test can't change the sequence another expects.
 */
#include "Sonorix/DSP/Base.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Context : ::testing::Test {
    sp_data *sp = nullptr;
    void SetUp() override { ASSERT_EQ(sp_create(&sp), 0); }
    void TearDown() override { EXPECT_EQ(sp_destroy(&sp), 0); }
};

TEST_F(Context, FreshContextHoldsTheDefaults)
{
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->sample_rate, 44100);
    EXPECT_EQ(sp->channel_count, 1);
    // Five seconds at the default rate: 5 × 44100.
    EXPECT_EQ(sp->length, 220500u);
    EXPECT_EQ(sp->position, 0u);
    EXPECT_STREQ(sp->file_name, "test.wav");
    EXPECT_EQ(sp->random_state, 0u);
    ASSERT_NE(sp->out, nullptr);
    EXPECT_EQ(sp->out[0], 0.0f);
}

TEST_F(Context, RandomSequenceFromStateZeroAndReseeding)
{
    // The first values of x → (1103515245 x + 12345) mod 2^31 from x = 0, so the first one is the
    // bare increment.
    const uint32_t expected[] = {12345u, 1406932606u, 654583775u, 1449466924u, 229283573u};
    for (uint32_t value : expected)
        EXPECT_EQ(sp_rand(sp), value);
    sp_srand(sp, 0);
    EXPECT_EQ(sp_rand(sp), 12345u);
    // The state stays below 2^31 whatever the seed.
    sp_srand(sp, 0xffffffffu);
    for (int i = 0; i < 64; ++i)
        EXPECT_LT(sp_rand(sp), 0x80000000u);
}

TEST_F(Context, AuxiliaryBuffersStartZeroed)
{
    sp_auxdata aux{};
    ASSERT_EQ(sp_auxdata_alloc(&aux, 1000), SP_OK);
    EXPECT_EQ(aux.size, 1000u);
    const auto *bytes = static_cast<const unsigned char *>(aux.data);
    for (uint64_t i = 0; i < aux.size; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(sp_auxdata_free(&aux), SP_OK);

    sp_auxdata empty{};
    // A request for zero bytes succeeds and may be freed like any other.
    ASSERT_EQ(sp_auxdata_alloc(&empty, 0), SP_OK);
    EXPECT_EQ(empty.size, 0u);
    sp_auxdata_free(&empty);
}

TEST(Midi2Cps, KnownNotes)
{
    struct Case {
        float note;
        float hz;
        float tolerance;
    };
    // A tolerance of 0 asks for exact octaves of note 69.
    const Case cases[] = {
        {69, 440.0f, 0}, {81, 880.0f, 0}, {57, 220.0f, 0}, {60, 261.6256f, 1e-3f}, {69.5f, 452.893f, 1e-3f}};
    for (const Case &c : cases)
        EXPECT_NEAR(sp_midi2cps(c.note), c.hz, c.tolerance) << c.note;
}

} // namespace
