#include "Sonorix/DSP/ProportionalRhythm.hpp"

#include "DSPFixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace {

// Each event lasts no sample beyond its own: 60 / bpm × rate rounds down to 0.
constexpr float kEverySample = 1e9f;

struct Rhythm : sxtest::DSPFixture {
    sp_prop *prop = nullptr;

    void TearDown() override
    {
        sp_prop_destroy(&prop);
        DSPFixture::TearDown();
    }
    int parse(const std::string &text)
    {
        sp_prop_destroy(&prop);
        sp_prop_create(&prop);
        return sp_prop_init(sp, prop, text.c_str());
    }
    std::vector<std::size_t> onsets(std::size_t length)
    {
        std::vector<std::size_t> at;
        for (std::size_t n = 0; n < length; ++n)
            if (step() != 0.0f)
                at.push_back(n);
        return at;
    }
    float step()
    {
        float in = 0.0f, out = -1.0f;
        sp_prop_compute(sp, prop, &in, &out);
        return out;
    }
};

TEST_F(Rhythm, DurationsFollowSubdivisionsAndMultipliers)
{
    struct Case {
        const char *text;
        float bpm;
        std::vector<std::size_t> onsets;
    };
    // Each event holds truncate(60 / bpm / subdivision × multiplier × 44100) + 1 samples.
    const std::vector<std::size_t> beats{0, 44101, 88202, 132303, 176404};
    const std::vector<std::size_t> halfBeats{0, 22051, 44102, 66153, 88204, 110255, 132306, 154357};
    const Case cases[] = {
        {"++++", 60.0f, beats},
        {"2(++)", 60.0f, halfBeats},
        {"2[+]", 60.0f, {0, 88201, 176402}},
        {"+-", 60.0f, {0, 88202, 176404}},
        {" 0(+)\t\n", 60.0f, beats}, // "0" first counts as 1
        {"(+)", 60.0f, beats},       // no number: factor 1
        {"++", 120.0f, halfBeats},
        {"2(+2[+])+", 60.0f, {0, 22051, 66152, 110253, 132304}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(parse(c.text), SP_OK) << c.text;
        prop->bpm = c.bpm;
        EXPECT_EQ(onsets(176405), c.onsets) << c.text;
    }
    ASSERT_EQ(parse("-"), SP_OK);
    EXPECT_TRUE(onsets(200000).empty());
}

TEST_F(Rhythm, MaybeNotesFireAboutHalfTheTime)
{
    ASSERT_EQ(parse("?"), SP_OK);
    prop->bpm = kEverySample;
    const double fired = double(onsets(1000).size()) / 1000.0;
    EXPECT_GT(fired, 0.4); // binomial: the ±10 % bounds are six standard deviations
    EXPECT_LT(fired, 0.6);
}

TEST_F(Rhythm, AlternativesAreChosenByTheBarRule)
{
    struct Case {
        const char *text;
        std::array<double, 3> shares; // of subdivisions 1, 2, 4
    };
    const Case cases[] = {
        {"+|2(+)|4(+)", {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {"{+|2(+)|4(+)}", {0.5, 0.25, 0.25}},
    };
    constexpr int kChoices = 10000;
    for (const Case &c : cases) {
        ASSERT_EQ(parse(c.text), SP_OK);
        prop->bpm = kEverySample;
        std::map<uint32_t, int> seen;
        for (int i = 0; i < kChoices; ++i) {
            EXPECT_EQ(step(), 1.0f);
            ++seen[prop->event.subdivision];
        }
        EXPECT_EQ(seen.size(), 3u) << c.text;
        EXPECT_NEAR(seen[1] / double(kChoices), c.shares[0], 0.03) << c.text;
        EXPECT_NEAR(seen[2] / double(kChoices), c.shares[1], 0.03) << c.text;
        EXPECT_NEAR(seen[4] / double(kChoices), c.shares[2], 0.03) << c.text;
    }
}

TEST_F(Rhythm, AnAlternativePlaysToItsEnd)
{
    // The group moved into the first alternative continues there: note, rest, note, rest.
    ASSERT_EQ(parse("{+}-|{+}-"), SP_OK);
    prop->bpm = kEverySample;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(step(), i % 2 ? 0.0f : 1.0f) << i;
}

TEST_F(Rhythm, EmptyAlternativesNeverTrapTheWalk)
{
    // An emptied group inside the first top-level alternative: after it the walk must go on
    // to the note and the maybe-note, not back to the choice for ever.
    for (const char *text : {"{|}+?|", "{{|}|}+", "{{+|}-|}+"}) {
        ASSERT_EQ(parse(text), SP_OK) << text;
        prop->bpm = kEverySample;
        EXPECT_FALSE(onsets(1000).empty()) << text;
    }
}

TEST_F(Rhythm, AHiddenEventNeverStallsACompute)
{
    // Thirty bars in braces put the note behind a 2^−30 chance: each compute does a bounded
    // part of the search and stays silent.
    ASSERT_EQ(parse("{" + std::string(30, '|') + "+}"), SP_OK);
    prop->bpm = kEverySample;
    for (int i = 0; i < 2000; ++i) {
        const float y = step();
        EXPECT_TRUE(y == 0.0f || y == 1.0f);
    }
}

TEST_F(Rhythm, TheHighestDrawPicksTheLastAlternative)
{
    // The state whose next draw is 2^31 − 1: solve s × a + c ≡ 2^31 − 1 (mod 2^31) through
    // the inverse of the odd multiplier a.
    constexpr uint32_t a = 1103515245u, c = 12345u;
    uint32_t inverse = a;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - a * inverse;
    const uint32_t state = ((0x7fffffffu - c) * inverse) & 0x7fffffffu;
    sp_srand(sp, state);
    ASSERT_EQ(sp_rand(sp), 0x7fffffffu);

    ASSERT_EQ(parse("-|-|+"), SP_OK);
    sp_srand(sp, state);
    EXPECT_EQ(step(), 1.0f);
}

TEST_F(Rhythm, ResetLeavesTheGroupAndStartsTheNextEvent)
{
    ASSERT_EQ(parse("{+-}+"), SP_OK);
    EXPECT_EQ(step(), 1.0f);
    EXPECT_EQ(step(), 0.0f);
    EXPECT_EQ(sp_prop_reset(sp, prop), SP_OK);
    EXPECT_EQ(step(), 1.0f) << "the note after the group, at once";
}

TEST_F(Rhythm, RefusesWhatItCannotPlay)
{
    std::string deep;
    for (int i = 0; i < 17; ++i)
        deep += "2(";
    const std::string texts[] = {"+x+", "", "   ", "{}", "{|}", "2(3[ ])", deep + "+"};
    for (const std::string &text : texts) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parse(text), SP_NOT_OK) << text;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "There was an error parsing the string.\n");
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(step(), 0.0f) << text;
        EXPECT_EQ(sp_prop_reset(sp, prop), SP_NOT_OK);
    }
    ASSERT_EQ(parse(deep.substr(2) + "+"), SP_OK) << "16 levels are allowed";
    EXPECT_EQ(prop->event.subdivision, 1u);
    EXPECT_EQ(step(), 1.0f);
    EXPECT_EQ(prop->event.subdivision, 1u << 16);
}

} // namespace
