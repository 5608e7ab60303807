#include "Sonorix/DSP/FunctionTable.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Tables : ::testing::Test {
    sp_data *sp = nullptr;
    void SetUp() override { sp_create(&sp); }
    void TearDown() override { sp_destroy(&sp); }
};

TEST_F(Tables, CreationDerivesThePhaseConstants)
{
    sp_ftbl *ft = nullptr;
    ASSERT_EQ(sp_ftbl_create(sp, &ft, 4096), SP_OK);
    EXPECT_EQ(ft->size, 4096u);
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
    EXPECT_EQ(ft->increment_per_hz, static_cast<float>(16777216.0 / 48000.0));
    sp_ftbl_destroy(&ft);
}

} // namespace
