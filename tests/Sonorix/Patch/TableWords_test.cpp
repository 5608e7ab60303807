// Parameter registers, variables, table elements and aliases.

#include "tests/Sonorix/Patch/PatchFixture.hpp"

#include <gtest/gtest.h>

namespace {

using patchtest::Interpreter;
using Numbers = std::vector<float>;

/// Runs `text` with the registers preset and returns the stack after one compute pass.
Numbers computed(Interpreter &in, const std::string &text)
{
    EXPECT_EQ(in.parse(text), PATCH_OK) << text << "\n" << in.messages();
    // Words with side effects have already run twice when compute starts, in parse and here.
    // Clearing the stack afterwards keeps the create and init numbers out of the result.
    in.init();
    in.clearStack();
    in.compute();
    return in.numbers();
}

TEST(PatchRegisters, ReadAndWriteByTruncatedIndex)
{
    // Truncation goes toward zero: 2.9 reads register 2 and -0.5 reads register 0. The indices 16
    // and -1 fall outside the sixteen registers and read 0. 99999999999 doesn't fit an int, so its
    // range must be checked before the conversion.
    struct Case {
        const char *text;
        Numbers expected;
    } cases[] = {
        {"3 p", {0.25f}}, {"16 p", {0}}, {"2.9 p", {0.5f}}, {"-0.5 p", {0.125f}}, {"-1 p", {0}},
        {"99999999999 p", {0}},
    };
    for (const auto &c : cases) {
        Interpreter in;
        in.pd()->p[0] = 0.125f;
        in.pd()->p[2] = 0.5f;
        in.pd()->p[3] = 0.25f;
        EXPECT_EQ(computed(in, c.text), c.expected) << c.text;
    }
}

TEST(PatchRegisters, PsetStoresInCreateAndComputeButNotInInit)
{
    Interpreter in;
    // The value comes before the index. Index 16 and index -1 are dropped without an error, so
    // parsing still succeeds.
    ASSERT_EQ(in.parse("0.5 3 pset 1 16 pset 1 -1 pset"), PATCH_OK);
    EXPECT_EQ(in.pd()->p[3], 0.5f);
    // Zeroed so that a store made in init would show; the next pass must bring the 0.5 back.
    in.pd()->p[3] = 0.0f;
    in.init();
    EXPECT_EQ(in.pd()->p[3], 0.0f);
    in.compute();
    EXPECT_EQ(in.pd()->p[3], 0.5f);
    // The stores to 16 and -1 must not have landed in another register.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(in.pd()->p[i], i == 3 ? 0.5f : 0.0f);
}

TEST(PatchRegisters, AnAliasReadsAndWritesItsRegister)
{
    Interpreter in;
    in.pd()->p[4] = 2.0f;
    // 4.7 is truncated to register 4. The alias points at the register itself, so the 3 written
    // below shows in the next pass without another init.
    EXPECT_EQ(computed(in, "_r 4.7 palias _r get"), Numbers{2.0f});
    in.pd()->p[4] = 3.0f;
    in.clearStack();
    in.compute();
    EXPECT_EQ(in.numbers(), Numbers{3.0f});
    in.clean(); // the map frees nothing that belongs to the registers

    Interpreter writer;
    // "set" takes both its arguments, so the stack is empty and the 9 is found in the register.
    EXPECT_EQ(computed(writer, "_r 4 palias 9 _r set"), Numbers{});
    EXPECT_EQ(writer.pd()->p[4], 9.0f);
}

TEST(PatchRegisters, AnAliasOutsideTheRegistersIsRefused)
{
    // Stricter than "p": -0.5 is refused here although reading "-0.5 p" gives register 0.
    for (const char *text : {"_r 16 palias", "_r -0.5 palias"}) {
        Interpreter in;
        EXPECT_EQ(in.parse(text), PATCH_NOTOK) << text;
        EXPECT_NE(in.messages().find("out of range"), std::string::npos) << text;
    }
}

TEST(PatchVariables, VarsetGetAndSet)
{
    Interpreter in;
    EXPECT_EQ(computed(in, "_v 7 varset _v get"), Numbers{7});
    in.clearStack();
    in.compute();
    EXPECT_EQ(in.numbers(), Numbers{7});

    // Doubled by "set" in create (14), init (28) and every compute pass.
    Interpreter changed;
    // This works only because "varset" stores its 7 in create mode alone; if it ran again in init
    // or compute, each pass would start from 7 and give 14.
    EXPECT_EQ(computed(changed, "_v 7 varset _v get 2 * _v set _v get"), Numbers{56});
    changed.clearStack();
    changed.compute();
    EXPECT_EQ(changed.numbers(), Numbers{112});

    Interpreter twice;
    EXPECT_EQ(computed(twice, "_v 1 varset _v 2 varset _v get"), Numbers{1}); // the first definition wins
    Interpreter plain;
    EXPECT_EQ(computed(plain, "_v var _v get"), Numbers{0});
}

TEST(PatchVariables, NamesOfTheWrongKindAreRefused)
{
    // A name can be missing or of the wrong kind, since variables and tables share one name space.
    // The lookup prints the first line and the word adds the second.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"_nothing get", "Could not find an ftable match for nothing.\nget: could not find table 'nothing'\n"},
        {"_t 4 '1' gen_eval _t get", "Error: value 't' is not of type userdata\nget: could not find table 't'\n"},
        {"_v var 0 _v tget", "Error: value 'v' is not of type ftable\ntget: could not find table 'v'\n"},
        {"_v var _v 0 _v talias", "Error: value 'v' is not of type ftable\ntalias: could not find table 'v'\n"},
        {"1 _nothing set", "Could not find an ftable match for nothing.\nset: could not find table 'nothing'\n"},
        {"_nothing tblsize", "Could not find an ftable match for nothing.\ntblsize: could not find table 'nothing'\n"},
    };
    for (const auto &c : cases) {
        Interpreter in;
        EXPECT_EQ(in.parse(c.text), PATCH_NOTOK) << c.text;
        // The failing word stands last in each program, so the text after the last space is the
        // name the final message uses.
        const std::string word = std::string(c.text).substr(std::string(c.text).rfind(' ') + 1);
        EXPECT_EQ(in.messages(), std::string(c.message) + word + " returned an error.\n") << c.text;
    }
}

// With 8 points, index 10 wraps to 2 and reads 13, and 7.9 is floored to 7 and reads 18. -1
// saturates at 0 and reads 11, where wrapping would give 18. 1000000000 is a multiple of 8, so it
// reads 11 too.
TEST(PatchTables, ElementsAreIndexedByFloorSaturatedAndWrapped)
{
    // A table of 8 points holding 11 … 18 (the nested init pass counts once).
    struct Case {
        const char *text;
        Numbers expected;
    } cases[] = {
        {"10 _t tget", {13}}, {"-1 _t tget", {11}}, {"7.9 _t tget", {18}}, {"1000000000 _t tget", {11}},
        {"_t tblsize", {8}}, {"99 5 _t tset 5 _t tget", {99}},
    };
    for (const auto &c : cases) {
        Interpreter in;
        // Fill through the nested program: each pass pushes 10 + the pass number.
        ASSERT_EQ(in.parse("_t 8 '_n 0 varset _n get 10 + _n get 1 + _n set' gen_eval"), PATCH_OK) << in.messages();
        // A second program in the same interpreter, which finds the table the first one made under
        // "t".
        EXPECT_EQ(computed(in, c.text), c.expected) << c.text;
    }
}

TEST(PatchTables, DurationSizeAndEmptyTables)
{
    Interpreter in;
    // 44100 points at 44100 Hz last exactly one second.
    EXPECT_EQ(computed(in, "_t 44100 '1' gen_eval _t tbldur"), Numbers{1.0f});
    Interpreter empty;
    // With no points there is nothing to wrap around: the read gives 0, the write is dropped and
    // the size is 0.
    EXPECT_EQ(computed(empty, "_t 0 '1' gen_eval 3 _t tget 1 2 _t tset _t tblsize"), (Numbers{0, 0}));
}

TEST(PatchTables, TableAliasesStayInsideTheTable)
{
    Interpreter in;
    EXPECT_EQ(computed(in, "_t 4 '5' gen_eval _a 3 _t talias _a get"), (Numbers{5}));
    Interpreter writer;
    // Index 3 is the last of the four points. The write through the alias must show in the table
    // there and leave its neighbour at 5.
    EXPECT_EQ(computed(writer, "_t 4 '5' gen_eval _a 3 _t talias 8 _a set 3 _t tget 2 _t tget"), (Numbers{8, 5}));
    Interpreter past;
    // Index 4 is one past the last point and is refused while parsing; an alias doesn't wrap its
    // index as "tget" does.
    EXPECT_EQ(past.parse("_t 4 '5' gen_eval _a 4 _t talias"), PATCH_NOTOK);
    EXPECT_NE(past.messages().find("out of range"), std::string::npos);
}

TEST(PatchRef, ANameForTheNextStepsRecordOrARefusalWhenNothingFollows)
{
    Interpreter in;
    // "inv" is the last step of the program, so main.last below is the step the name must lead to.
    ASSERT_EQ(in.parse("4 _r ref inv"), PATCH_OK);
    in.init();
    patcher_ftbl *entry = nullptr;
    ASSERT_EQ(patcher_search(in.pd(), "r", &entry), PATCH_OK);
    EXPECT_EQ(entry->ud, in.pd()->main.last->ud);
    // The step owns its record. If the map were to delete it as well, it would be freed twice.
    EXPECT_EQ(entry->to_delete, 0);

    Interpreter last;
    // Parsing can't tell yet whether a step will follow, so the refusal comes in init.
    ASSERT_EQ(last.parse("_r ref"), PATCH_OK);
    last.init();
    EXPECT_EQ(last.messages(), "ref: no step follows 'r'\n");
}

} // namespace
