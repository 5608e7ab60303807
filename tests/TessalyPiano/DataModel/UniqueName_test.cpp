/*
 * Checks by tables of examples how a taken name gets a new number and how an index is wrapped into
 * a count.
 */
#include "TessalyPiano/DataModel/UniqueName.hpp"

#include <gtest/gtest.h>

// A free name comes back unchanged. Otherwise counting starts at the trailing number, or at 1
// without one, until a name is free: "Keys 03" first tries "Keys 3". A number that can't be raised
// within 64 bits counts as text.
TEST(UniqueName, NumbersTakenNames)
{
    const struct {
        const char *name;
        std::vector<std::string> existing;
        const char *expected;
    } cases[] = {
        {"Keys 3", {"Keys 3"}, "Keys 4"},
        {"Keys 03", {"Keys 03"}, "Keys 3"},
        {"Keys", {"Keys"}, "Keys 1"},
        {"Keys", {"Keys 1"}, "Keys"},
        {"Keys", {"Keys", "Keys 1", "Keys 2"}, "Keys 3"},
        {"Grand -1", {"Grand -1"}, "Grand 0"},
        {"Grand +2", {"Grand +2"}, "Grand 2"},
        {"5", {"5"}, "5 1"},
        {"Bank A 2", {"Bank A 2", "Bank A 3"}, "Bank A 4"},
        {"", {""}, " 1"},
        {"  Soft   Pad 7 ", {"  Soft   Pad 7 "}, "Soft Pad 7"},
        {"Pad 7x", {"Pad 7x"}, "Pad 7x 1"},
        {"Pad 99999999999999999999", {"Pad 99999999999999999999"}, "Pad 99999999999999999999 1"},
        {"Pad 9223372036854775807", {"Pad 9223372036854775807"}, "Pad 9223372036854775807 1"},
        // Canonically equivalent texts are the same name: "é" composed and decomposed.
        {"Caf\xC3\xA9", {"Cafe\xCC\x81"}, "Caf\xC3\xA9 1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(uniqueName(c.name, c.existing), c.expected) << '"' << c.name << '"';
    }
}

// The remainder operator keeps the sign of a negative dividend: -6 % 5 is -1, and adding 5 gives
// the expected 4.
TEST(PositiveModulo, WrapsIntoTheCount)
{
    const struct {
        std::int64_t a, n, expected;
    } cases[] = {{-1, 5, 4}, {-5, 5, 0}, {-6, 5, 4}, {7, 5, 2}, {5, 5, 0}, {0, 5, 0}, {-11, 5, 4}, {3, 1, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(positiveModulo(c.a, c.n), c.expected) << c.a << " mod " << c.n;
    }
}
