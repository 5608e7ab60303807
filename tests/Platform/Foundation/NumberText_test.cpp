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
