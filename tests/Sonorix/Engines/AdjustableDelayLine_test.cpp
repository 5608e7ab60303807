/*
 * Sends known samples through a delay line and checks when, and how strongly, they come out. The
 * parameterised test compares a whole impulse response with a short list of taps, which covers
 * fractional delays, limits and feedback. The others check the size of the line, its behaviour
 * without a buffer, and clearing. A line is given its buffer by `init`, then its delay and
 * feedback, and then takes and returns one sample per `push`.
 */
#include "Sonorix/Engines/AdjustableDelayLine.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using SonorixCore::AdjustableDelayLine;

constexpr double kRate = 44100.0;

/// Outputs of a line fed one impulse of 1, then zeros.
std::vector<float> impulseResponse(AdjustableDelayLine &line, int calls)
{
    std::vector<float> out;
    for (int n = 0; n < calls; ++n) {
        out.push_back(line.push(n == 0 ? 1.0f : 0.0f));
    }
    return out;
}

struct ResponseCase {
    const char *name;
    double delayMs;
    float feedback;
    std::map<int, float> taps; // calls after the impulse → weight; 0 elsewhere
};

class AdjustableDelayLineResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(AdjustableDelayLineResponse, ImpulseLandsOnTheDelay)
{
    const ResponseCase c = GetParam();
    AdjustableDelayLine line;
    line.init(kRate, 24.0);
    // Some history first, so that a read of the wrong slot shows.
    for (int n = 0; n < 2000; ++n) {
        line.push(0.0f);
    }
    line.feedback = c.feedback;
    line.setDelayMs(c.delayMs);
    // 1100 calls reach past the longest tap, at 1058.
    const auto out = impulseResponse(line, 1100);
    for (int n = 0; n < int(out.size()); ++n) {
        const auto tap = c.taps.find(n);
        ASSERT_NEAR(out[n], tap == c.taps.end() ? 0.0f : tap->second, 2e-4f) << c.name << " at " << n;
    }
}

// One millisecond is 44.1 samples, so the impulse splits into 0.9 at call 44 and 0.1 at 45. 24 ms
// is 1058.4 samples, but the line holds 1058, and longer delays are held to that. With feedback
// 0.5 each echo halves; the one after call 140 would be 0.00006, below the tolerance, so the list
// can end there.
INSTANTIATE_TEST_SUITE_P(
    Delays, AdjustableDelayLineResponse,
    ::testing::Values(ResponseCase{"one millisecond", 1.0, 0.0f, {{44, 0.9f}, {45, 0.1f}}},
                      ResponseCase{"beyond the line", 30.0, 0.0f, {{1058, 1.0f}}},
                      ResponseCase{"whole line", 24.0, 0.0f, {{1058, 1.0f}}},
                      // Below one sample the input itself blends with the one before.
                      ResponseCase{"quarter sample", 0.25 * 1000.0 / kRate, 0.0f, {{0, 0.75f}, {1, 0.25f}}},
                      ResponseCase{"zero", 0.0, 0.0f, {{0, 1.0f}}},
                      ResponseCase{"negative", -5.0, 0.0f, {{0, 1.0f}}},
                      ResponseCase{"feedback", 10.0 * 1000.0 / kRate, 0.5f,
                                   {{10, 1.0f}, {20, 0.5f}, {30, 0.25f}, {40, 0.125f}, {50, 0.0625f},
                                    {60, 0.03125f}, {70, 0.015625f}, {80, 0.0078125f}, {90, 0.00390625f},
                                    {100, 0.001953125f}, {110, 0.0009765625f}, {120, 0.00048828125f},
                                    {130, 0.000244140625f}, {140, 0.0001220703125f}}}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so spaces are
        // replaced.
        std::string name = info.param.name;
        for (auto &ch : name) {
            ch = ch == ' ' ? '_' : ch;
        }
        return name;
    });

TEST(AdjustableDelayLine, SizedForTheLongestDelay)
{
    AdjustableDelayLine line;
    line.init(kRate, 24.0);
    EXPECT_EQ(line.sampleCount, 1058);
    line.init(48000.0, 10.0);
    // A second `init` on the same line must resize it: 48 samples per millisecond × 10.
    EXPECT_EQ(line.sampleCount, 480);
    EXPECT_EQ(line.writePosition, 0);
    EXPECT_EQ(line.feedback, 0.0f);
}

TEST(AdjustableDelayLine, WithoutABufferPassesThrough)
{
    AdjustableDelayLine line;
    EXPECT_EQ(line.push(0.5f), 0.5f);
    // Setting the delay, clearing and a repeated `deinit` must all be accepted while there is no
    // buffer.
    line.setDelayMs(3.0);
    line.clear();
    line.init(kRate, 10.0);
    line.deinit();
    line.deinit();
    EXPECT_EQ(line.push(-0.25f), -0.25f);
}

TEST(AdjustableDelayLine, ClearSilencesTheStoredSamples)
{
    AdjustableDelayLine line;
    line.init(kRate, 10.0);
    line.setDelayMs(2.0);
    // 2 ms is 88.2 samples, so after 100 ones the line would go on returning ones for most of the
    // next loop if `clear` left them in place.
    for (int n = 0; n < 100; ++n) {
        line.push(1.0f);
    }
    line.clear();
    for (int n = 0; n < 100; ++n) {
        ASSERT_EQ(line.push(0.0f), 0.0f) << n;
    }
}

} // namespace
