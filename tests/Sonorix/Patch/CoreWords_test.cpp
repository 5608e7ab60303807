// Stack, arithmetic, comparison and bit words: what each leaves in create mode and what it
// computes, and that their compute passes never touch the heap.

#include "tests/Sonorix/Patch/PatchFixture.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using patchtest::Interpreter;
using Numbers = std::vector<float>;

constexpr float inf = std::numeric_limits<float>::infinity();

// Stacks are listed bottom first: "1 2 3 rot" computes {2, 3, 1}, with 1 on top. Two empty lists
// mark a text whose parse must fail.
struct Case {
    const char *text;
    Numbers created;  // the stack after the parse
    Numbers computed; // the stack after one compute pass on an empty stack
};

void expectNumbers(const Numbers &actual, const Numbers &expected, const char *what, const char *text)
{
    // A size mismatch leaves this helper only, so the loop never reads past the shorter list and
    // the caller goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size()) << what << ": " << text;
    for (std::size_t i = 0; i < actual.size(); i++) {
        // Infinities are compared with EXPECT_EQ because inf minus inf is NaN, which no tolerance
        // accepts. Elsewhere the tolerance is 2e-6 for values up to 1 and grows with the value
        // above that, to about 8.8e-4 for 440.
        if (std::isinf(expected[i]))
            EXPECT_EQ(actual[i], expected[i]) << what << ": " << text;
        else // exact words are exact; exp, log and pow carry a float's rounding
            EXPECT_NEAR(actual[i], expected[i], 2e-6 * std::max(1.0f, std::fabs(expected[i])))
                << what << ": " << text << " at " << i;
    }
}

TEST(PatchCoreWords, CreateValuesAndResults)
{
    // "4 2 +" leaves 0 after the parse and 6 after a compute pass, while "4 2 *" gives 8 in both.
    // Bit words work on unsigned 32-bit integers: -3 is clamped to 0, so "-3 1 &" is 0, and
    // 5000000000 is clamped to 4294967295. Shift counts wrap at 32: 33 shifts by 1, and 35 shifts
    // by 3 and turns 8 into 1.
    const Case cases[] = {
        {"4 2 -", {2}, {2}},
        {"4 2 /", {0}, {2}},
        {"1 0 /", {0}, {inf}},
        {"4 2 +", {0}, {6}},
        {"4 2 add", {0}, {6}},
        {"4 2 *", {8}, {8}},
        {"4 2 mul", {8}, {8}},
        {"4 2 sub", {2}, {2}},
        {"4 2 div", {0}, {2}},
        {"1 2 dup2", {2, 1, 2, 1}, {2, 1, 2, 1}},
        {"3 dup", {3, 3}, {3, 3}},
        {"3 4 drop", {3}, {3}},
        {"1 2 3 rot", {0, 0, 0}, {2, 3, 1}},
        {"1 2 swap", {1, 2}, {2, 1}},
        {"1 2 3 mix", {1}, {6}},
        {"5 mix", {5}, {5}},
        {"2 7 max", {7}, {7}},
        {"2 7 min", {2}, {2}},
        {"-2.5 abs", {2.5f}, {2.5f}},
        {"-2.5 floor", {-3}, {-3}},
        {"-2.25 frac", {0.75f}, {0.75f}},
        {"2.5 round", {3}, {3}},
        {"-2.5 round", {-3}, {-3}},
        {"0.4 round", {0}, {0}},
        {"69 mtof", {440}, {440}},
        {"0 ampdb", {0}, {1}},
        {"20 ampdb", {0}, {10}},
        {"16 sqrt", {4}, {4}},
        {"4 inv", {0.25f}, {0.25f}},
        {"0 inv", {inf}, {inf}},
        {"100 log10", {2}, {2}},
        {"1 log", {0}, {0}},
        {"5 0 1 limit", {1}, {1}},
        {"-1 0 1 limit", {0}, {0}},
        {"3 3 eq", {0}, {1}},
        {"3 4 lt", {0}, {1}},
        {"3 4 gt", {0}, {0}},
        {"3 4 ne", {0}, {1}},
        {"0 10 20 branch", {0}, {10}},
        {"1 10 20 branch", {0}, {20}},
        {"7 0 %", {7}, {7}},
        {"7 3 %", {1}, {1}},
        {"-3 1 &", {0}, {0}},
        {"6 3 &", {2}, {2}},
        {"6 3 |", {7}, {7}},
        {"6 3 ^", {5}, {5}},
        {"1 33 <<", {2}, {2}},
        {"8 35 >>", {1}, {1}},
        {"1e40 1 &", {}, {}}, // a malformed number is dropped: the word then lacks an argument
        {"5000000000 0 |", {4294967295.0f}, {4294967295.0f}},
        {"1 [ 2 ]", {1, 2}, {1, 2}},
    };
    for (const auto &c : cases) {
        Interpreter in;
        const int parsed = in.parse(c.text);
        if (c.created.empty() && c.computed.empty()) {
            EXPECT_EQ(parsed, PATCH_NOTOK) << c.text;
            continue;
        }
        ASSERT_EQ(parsed, PATCH_OK) << c.text << "\n" << in.messages();
        expectNumbers(in.numbers(), c.created, "create", c.text);
        in.init();
        // init runs the words too and leaves entries of its own, which have to go before compute
        // so that its results stand alone.
        in.clearStack();
        in.compute();
        expectNumbers(in.numbers(), c.computed, "compute", c.text);
    }
}

TEST(PatchCoreWords, InitModeValuesDifferWhereTheWordsSaySo)
{
    // Here `computed` holds the stack expected after init, and `created` stays empty. swap leaves
    // 0, 0 in this mode, not the 2, 1 of a compute pass, and "1 2 3 mix" leaves 1, not 6.
    const Case cases[] = {
        {"1 2 swap", {}, {0, 0}},
        {"3 4 lt", {}, {0}},
        {"1 10 20 branch", {}, {0}},
        {"1 2 3 mix", {}, {1}},
        {"4 2 +", {}, {6}},
    };
    for (const auto &c : cases) {
        Interpreter in;
        ASSERT_EQ(in.parse(c.text), PATCH_OK) << c.text;
        in.clearStack();
        in.init();
        expectNumbers(in.numbers(), c.computed, "init", c.text);
    }
}

TEST(PatchCoreWords, AShortStackFailsWithTheWordsOwnMessage)
{
    // The step count shows how far a word got before it failed. "1 +" leaves 2, one for the number
    // and one for the word, so `+` appends its step before it finds an argument missing.
    struct Failure {
        const char *text;
        const char *message;
        uint32_t steps; // the steps left in the program
    } cases[] = {
        {"1 +", "", 2},
        {"1 -", "", 2},
        {"1 swap", "", 2},
        {"1 2 rot", "", 3},
        {"1 &", "", 2},
        {"inv", "inv: not enough args\n", 1},
        {"ampdb", "ampdb: not enough args\n", 0}, // "ampdb" appends only after its check
        {"1 limit", "limit: not enough args\n", 2},
        {"1 eq", "Not enough args for eq\n", 2},
        {"1 lt", "Not enough args for lt\n", 2},
        {"1 gt", "Not enough args for gt\n", 2},
        {"1 ne", "Not enough args for ne\n", 2},
        {"1 2 branch", "Not enough args for branch\n", 3},
        {"'s' dup", "Value is not a float.\n", 2},
    };
    for (const auto &c : cases) {
        Interpreter in;
        EXPECT_EQ(in.parse(c.text), PATCH_NOTOK) << c.text;
        // Takes the text after the last space. With no space rfind gives npos, and npos + 1 wraps
        // to 0, so "inv" is kept whole.
        const std::string word = std::string(c.text).substr(std::string(c.text).rfind(' ') + 1);
        EXPECT_EQ(in.messages(), std::string(c.message) + word + " returned an error.\n") << c.text;
        EXPECT_NE(in.stack().error, 0u) << c.text;
        EXPECT_EQ(in.pd()->main.npipes, c.steps) << c.text;
    }
}

TEST(PatchCoreWords, ErrFirstWordsChangeNothingOnceTheFlagIsRaised)
{
    Interpreter in;
    // The flag is raised by hand, with an empty program. `+` returns before it appends a step,
    // while `min` appends one and then fails, which moves the count from 0 to 1.
    in.stack().error = 1;
    EXPECT_EQ(patch_exec(&in.pd()->patch, "+"), PATCH_NOTOK);
    EXPECT_EQ(in.pd()->main.npipes, 0u);
    EXPECT_EQ(patch_exec(&in.pd()->patch, "min"), PATCH_NOTOK); // not err-first: its step is appended
    EXPECT_EQ(in.pd()->main.npipes, 1u);
}

TEST(PatchCoreWords, ComputePassesAllocateNothing)
{
    Interpreter in;
    // 32 word steps between the numbers they use.
    ASSERT_EQ(in.parse("1 2 + 3 * 4 - 5 / abs floor 2 max 1 min sqrt 0.5 + round "
                       "6 3 & 1 << 2 >> 3 % dup + 2 inv * 3 4 lt 0 1 branch 0 1 limit 60 mtof 0 ampdb "
                       "1 2 swap 1 2 3 rot mix 1 2 dup2 mix frac log10 abs"),
              PATCH_OK)
        << in.messages();
    // init stays outside the measured part, since the claim is about compute passes alone.
    in.init();
    const auto seen = sxtest::allocationsDuring([&] {
        for (int i = 0; i < 64; i++) {
            in.clearStack();
            in.compute();
        }
    });
    EXPECT_EQ(seen.cpp, 0u);
    EXPECT_EQ(seen.c, 0u);
    // A raised flag would mean that words had bailed out early, and the zero counts would then
    // prove little.
    EXPECT_EQ(in.stack().error, 0u);
}

} // namespace
