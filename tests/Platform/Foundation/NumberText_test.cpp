/*
 * Prints doubles and floats from tables and compares the text: short digits, .0 on whole numbers,
 * an exponent for very small or large values.
 */
#include "Platform/Foundation/NumberText.hpp"

#include <gtest/gtest.h>
#include <limits>

TEST(NumberText, PrintsAsThePlatformDoes)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {440.0, "440.0"},
        {261.5, "261.5"},
        {0.0, "0.0"},
        {-3.0, "-3.0"},
        {0.1, "0.1"},
        {44100.0, "44100.0"},
        {261.6255653006, "261.6255653006"},
        {1e-05, "1e-05"},
        {1e16, "1e+16"},
        {0.0001, "0.0001"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Foundation::describe(c.value), c.text) << c.text;
    }
}

TEST(NumberText, PrintsFloatsInTheirOwnShortestForm)
{
    // A float keeps its own digits, so 0.1f is not printed with the longer digits it has as a
    // double. Exponents also begin earlier: at 16777216, 2 to the 24th.
    const struct {
        float value;
        const char *text;
    } cases[] = {
        {0.1f, "0.1"},
        {2.0f, "2.0"},
        {-1.0f, "-1.0"},
        {1e-6f, "1e-06"},
        {16777215.0f, "16777215.0"},
        {16777216.0f, "1.6777216e+07"},
        {0.33333334f, "0.33333334"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Foundation::describeFloat(c.value), c.text) << c.text;
    }
}
