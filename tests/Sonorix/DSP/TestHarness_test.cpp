/*
 * Checks that the sample recorder hashes just the samples it was sized for and reports the digest
 * as text. Each test creates the handle, may add samples, then compares; the fixture destroys the
 * handle afterwards.
 */
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/TestHarness.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Harness : ::testing::Test {
    sp_test *t = nullptr;
    // Runs after a failed ASSERT too, so tests never destroy the handle themselves.
    void TearDown() override { EXPECT_EQ(sp_test_destroy(&t), SP_OK); }
};

TEST_F(Harness, NoSamplesDigestsTheEmptyString)
{
    ASSERT_EQ(sp_test_create(&t, 0), SP_OK);
    EXPECT_EQ(sp_test_compare(t, "d41d8cd98f00b204e9800998ecf8427e"), SP_OK);
    EXPECT_STREQ(t->digest_text, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(Harness, DigestsTheSampleBytesAndIgnoresExtraSamples)
{
    // MD5 of the little-endian floats 1.0, −0.5, 0.25.
    const char *expected = "4125f557d4bf7218f553e50335f9b89c";
    ASSERT_EQ(sp_test_create(&t, 3), SP_OK);
    // Three samples, 12 bytes, fill the record; 7.0 and 8.0 still return SP_OK but are not stored.
    for (float s : {1.0f, -0.5f, 0.25f, 7.0f, 8.0f})
        EXPECT_EQ(sp_test_add_sample(t, s), SP_OK);
    EXPECT_EQ(t->position, 3u);
    EXPECT_EQ(t->samples[2], 0.25f);
    EXPECT_EQ(sp_test_compare(t, expected), SP_OK);
    // A second comparison digests afresh and agrees.
    EXPECT_EQ(sp_test_compare(t, expected), SP_OK);
}

TEST_F(Harness, FailedComparisonStillReportsTheDigest)
{
    ASSERT_EQ(sp_test_create(&t, 0), SP_OK);
    // The match is exact: upper case, one changed digit and a mere prefix all fail.
    const char *wrong[] = {"D41D8CD98F00B204E9800998ECF8427E", "d41d8cd98f00b204e9800998ecf8427f", "d41d", "",
                           nullptr};
    for (const char *text : wrong) {
        EXPECT_EQ(sp_test_compare(t, text), SP_NOT_OK) << (text ? text : "null");
        EXPECT_STREQ(t->digest_text, "d41d8cd98f00b204e9800998ecf8427e");
    }
}

} // namespace
