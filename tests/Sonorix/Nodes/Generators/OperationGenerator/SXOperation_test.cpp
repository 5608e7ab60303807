// The operation language's texts: inline and whole-program texts, numbers, dependencies kept
// once in the "sx" table, and the builders' push orders and setups.

#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperation.hpp"
#include "tests/Sonorix/Patch/PatchFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Op = SXOperation;

TEST(SXOperationText, NumbersKeepTheirKindAndArePlainDecimals)
{
    struct Case {
        SXParameter value;
        const char *text;
    };
    // Integers stay without a point and reals get one, so 440 and 440.0 differ. Floats print in
    // their own precision, 0.1 and not the digits of the nearest double, and very small or large
    // values are written out without an exponent.
    const Case cases[] = {
        {440, "440"},
        {440.0, "440.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {0.00001, "0.00001"},
        {1e20, "100000000000000000000.0"},
        {-3, "-3"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.value.description(), c.text);
    }
    EXPECT_EQ(Op(440.0).expressionPatch(), "440.0 ") << "a real operation stays apart from what follows";
}

TEST(SXOperationText, NonFiniteNumbersAreRefusedByTheParse)
{
    // The builder accepts these values and writes them as nan, inf or -inf; it is the interpreter
    // that refuses the words.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        // A new interpreter for each value, so that the messages checked belong to this parse and
        // not to the one before.
        patchtest::Interpreter in;
        EXPECT_EQ(in.parse(Op::sineWave(bad, 0.5).programPatch()), PATCH_NOTOK) << bad;
        EXPECT_FALSE(in.messages().empty());
    }
}

TEST(SXOperationText, ASineWithoutDependenciesIsTwoLines)
{
    const Op sine = Op::sineWave(440.0, 0.5);
    EXPECT_EQ(sine.expressionPatch(), "440.0 0.5 sine ");
    EXPECT_EQ(sine.description(), sine.expressionPatch());
    // The lone blank and line break at the front is the empty setup section. There is no table
    // line, since nothing has to be stored.
    EXPECT_EQ(sine.programPatch(), " \n440.0 0.5 sine  \n");
    EXPECT_EQ(Op::sineWave(440, 0.5).expressionPatch(), "440 0.5 sine ");
    // Two constants are not folded into 440.5; the sum stays an operation of the patch.
    EXPECT_EQ((SXParameter(440) + 0.5).expressionPatch(), "440 0.5 + ");
}

TEST(SXOperationText, OneObjectReadTwiceIsComputedOnceIntoTheTable)
{
    const Op s = Op::sineWave(440.0, 0.5);
    // Reading one object twice must not write its text twice, or two separate oscillators would
    // run.
    const Op t = s + s;
    EXPECT_EQ(t.flattenedDependencies().size(), 1u);
    // The first line makes the table with one "0 " for each slot. Then the sine is computed and
    // stored in slot 0 with tset, and the sum reads that slot twice with tget.
    EXPECT_EQ(t.programPatch(), "\"sx\" \"0 \" gen_vals \n"
                                " \n"
                                "440.0 0.5 sine  0 \"sx\" tset\n"
                                " \n"
                                "0 \"sx\" tget 0 \"sx\" tget +  \n");
}

TEST(SXOperationText, EqualTextsAreStoredOnceAndTheSecondObjectIsWrittenInline)
{
    // Two objects with the same text. The list keeps the first one met, while reading from the
    // table goes by object: a is fetched from slot 0, and b, which has no slot, is written out in
    // full.
    const Op a = Op::sineWave(440.0, 0.5), b = Op::sineWave(440.0, 0.5);
    const Op t = a + b;
    ASSERT_EQ(t.flattenedDependencies().size(), 1u);
    EXPECT_TRUE(t.flattenedDependencies()[0].sameObject(a));
    EXPECT_EQ(t.programPatch(), "\"sx\" \"0 \" gen_vals \n \n440.0 0.5 sine  0 \"sx\" tset\n \n"
                                "0 \"sx\" tget 440.0 0.5 sine +  \n");
}

TEST(SXOperationText, DependenciesComeInnermostFirstEachInItsOwnSlot)
{
    // The plain number 440.0 gets no slot, but amplitude is an operation of its own and does, even
    // though it is just a constant.
    const Op frequency = Op::sineWave(2.0, 100.0) + 440.0;
    const Op amplitude = Op(0.5);
    const Op sine = Op::sineWave(frequency, amplitude);
    // A slot's text may read slots filled before it, so the inner sine must come ahead of the sum
    // that uses it: sine 0, frequency 1, amplitude 2.
    const auto order = sine.flattenedDependencies();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].expressionPatch(), "2.0 100.0 sine ");
    EXPECT_TRUE(order[1].sameObject(frequency));
    EXPECT_TRUE(order[2].sameObject(amplitude));
    const std::string program = sine.programPatch();
    EXPECT_EQ(program.substr(0, program.find('\n')), "\"sx\" \"0 0 0 \" gen_vals ");
    // Slot 1 is computed from slot 0, and the final sine then reads slots 1 and 2.
    EXPECT_NE(program.find("0 \"sx\" tget 440.0 +  1 \"sx\" tset\n"), std::string::npos);
    EXPECT_NE(program.find("\n1 \"sx\" tget 2 \"sx\" tget sine  \n"), std::string::npos);
}

TEST(SXOperationText, AStereoProgramAlwaysHasItsTableLine)
{
    const SXStereoOperation constant("0.1 0.2 ");
    // Unlike a mono operation, a stereo one writes the gen_vals line even with no dependencies;
    // the list of values is then empty.
    EXPECT_EQ(constant.programPatch(), "\"sx\" \"\" gen_vals \n \n0.1 0.2  \n");
    // The right channel lies on top of the stack. Left drops it, right swaps first and then drops
    // the left value, and mono adds the two.
    EXPECT_EQ(SXStereoOperation::input().left().expressionPatch(), "((14 p) (15 p)) drop ");
    EXPECT_EQ(SXStereoOperation::input().right().expressionPatch(), "((14 p) (15 p)) swap drop ");
    EXPECT_EQ(SXStereoOperation::input().toMono().expressionPatch(), "((14 p) (15 p)) add ");
}

TEST(SXOperationText, LocationsOfAnEarlierProgramDoNotLeakIntoALaterOne)
{
    const Op s = Op::sineWave(440.0, 0.5);
    // Printing the program of the panned value is what gives s and its double their slots; the
    // texts built afterwards must not see those slots.
    const SXStereoOperation panned = (s * 2).pan(0.0);
    EXPECT_NE(panned.programPatch().find("tget"), std::string::npos);
    // The panned value is read inline here, so nothing of it may come from a table.
    const Op left = panned.left();
    EXPECT_EQ(left.programPatch(), " \n440.0 0.5 sine 2 * 0.0 pan  drop  \n");
    // And reused as a dependency again it gets the slot of this program.
    const Op again = Op::whiteNoise(0.1) + s;
    EXPECT_NE(again.programPatch().find("440.0 0.5 sine  1 \"sx\" tset"), std::string::npos);
}

TEST(SXOperationText, SharedValuesReadTheRegisters)
{
    // The trigger shares register 0 with the first parameter. The fourteen parameters fill
    // registers 0 to 13, and the two inputs follow in 14 and 15.
    EXPECT_EQ(Op::trigger().expressionPatch(), "(0 p) ");
    ASSERT_EQ(Op::parameters().size(), 14u);
    EXPECT_EQ(Op::parameters()[13].expressionPatch(), "(13 p) ");
    // Repeated calls must give the same object, because reads from the table go by object
    // identity.
    EXPECT_TRUE(Op::parameters()[0].sameObject(Op::parameters()[0]));
    EXPECT_EQ(Op::leftInput().expressionPatch(), "(14 p) ");
    EXPECT_EQ(Op::rightInput().expressionPatch(), "(15 p) ");
    EXPECT_EQ(SXStereoOperation::input().expressionPatch(), "((14 p) (15 p))");
}

TEST(SXOperationText, BuildersPushInTheirOrder)
{
    // Operations made from bare text, so the rows below show what a builder pushes around its
    // operand.
    const Op x("x ");
    const Op t("t ");
    struct Case {
        Op op;
        const char *text;
    };
    // Argument order and push order often differ: the fm amplitude is passed last but pushed
    // second, and a segment pushes its duration between start and end. Operators that take the top
    // of the stack second need a swap: "x 0 swap -" computes 0 - x. The mixer pushes "0.25 1 swap
    // -", which is 1 - 0.25 = 0.75, as the crossfade position. The looping flag of count is
    // inverted, so true pushes 0.
    const Case cases[] = {
        {Op::fmOscillator(440, 1, 2, 3, 0.5), "440 0.5 1 2 3 fm "},
        {x.threePoleLowPassFilter(0.5, 1000.0, 0.8), "x 1000.0 0.8 0.5 lpf18 "},
        {x.delay(0.25, 0.5), "x 0.5 0.25 delay "},
        {x.autoWah(0.1, 0.9), "x 0.9 0.1 100 autowah "},
        {x.smoothDelay(0.1, 0.2, 512, 1.0), "x 0.2 0.1 1.0 512 smoothdelay "},
        {x.trackedAmplitude(5), "x rms "},
        {x.pitchShift(7), "x 7 1000 100 pshift "},
        {Op::lineSegment(t, 1, 0, 0.3), "t 1 0.3 0 line "},
        {Op::exponentialSegment(t, 1, 0, 0.3), "t 1 0.3 0 expon "},
        {t.count(4, false), "t 4 1 count "},
        {t.count(4, true), "t 4 0 count "},
        {x.increment(t, 1, 0, 10), "t 1 0 10 x incr "},
        {x.save(3), "x dup 3 pset "},
        {x.triggeredWithEnvelope(t, 0.1, 0.2, 0.3), "x t 0.1 0.2 0.3 tenv * "},
        {-SXParameter(x), "x 0 swap - "},
        {x.plus(1), "x 1 + "},
        {x.offsetBy(1), "x 1 + "},
        {x.scaledBy(2), "x 2 * "},
        {max(2.0, x), "x 2.0 max "},
        {min(x, t), "x t min "},
        {mixer(x, t, 0.25), "x t 0.25 1 swap - cf "},
        {x.scale(10, 20), "x 10 20 biscale "},
        {x.midiNoteToFrequency(), "x mtof "},
        {fract(x), "x frac "},
        {SXStereoOperation("l r ").lowPassFilter(100), "l r  add 100 tone "},
        {Op::brownianNoise(0.5), "0.5 brown * "},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.op.expressionPatch(), c.text);
    }
    // The mono input is written twice because the reverb takes a left and a right signal.
    EXPECT_EQ(x.reverberateWithCostello(0.6, 4000).expressionPatch(), "x  x   0.6 4000 revsc ");
    EXPECT_EQ(SXStereoOperation("l r ").stereoPan(0.5).expressionPatch(), "l r  0.5 panst ");
    // Traced on the stack: a b 2 2, rot gives a 2 2 b, mul a 2 2b, two rots 2b a 2, mul 2b 2a, and
    // the swap restores left below right: 2a 2b.
    EXPECT_EQ((SXStereoOperation("a b ") * 2).expressionPatch(), "a b  2 dup rot mul rot rot mul swap ");
}

TEST(SXOperationText, TableOscillatorsCarryTheirSetups)
{
    // The square's table stays at -1 up to point 2047 and is 1 from point 2048, so the step falls
    // between two neighbouring points.
    const Op square = Op::square(440, 0.5, 0);
    EXPECT_EQ(square.setupPatch(), "\"square\" 4096 \"0 -1 2047 -1 2048 1 4095 1\" gen_line");
    // The setup stands ahead of the expression, as the oscillator looks its table up by name and
    // the table has to exist by then.
    EXPECT_EQ(square.programPatch(), square.setupPatch() + " \n440 0.5 0 \"square\" osc  \n");
    EXPECT_EQ(Op::triangle(1, 1, 0).setupPatch(), "\"triangle\" 4096 \"0 -1 2048 1 4096 -1\" gen_line");
    EXPECT_EQ(Op::reverseSawtooth(1, 1, 0).setupPatch(), "\"revsaw\" 4096 \"0 1 4095 -1\" gen_line");
    const Op morph = Op::morphingOscillator(440, 0.5, 1.5);
    EXPECT_EQ(morph.setupPatch(), "\"sine\"     4096  gen_sine \n"
                                  " \"square\"   4096 \"0 1 2047 1 2048 -1 4095 -1\" gen_line \n"
                                  " \"sawtooth\" 4096 \"0 -1 4095 1\" gen_line \n"
                                  " \"revsaw\"   4096 \"0 1 4095 -1\" gen_line \n");
    // The index runs over four tables, from 0 to 3, while the patch divides it by 3 to get 0 to 1:
    // 1.5 becomes 0.5, halfway between square and sawtooth.
    EXPECT_EQ(morph.expressionPatch(), "440 0.5 1.5 3 / 0 \"sine\" \"square\" \"sawtooth\" \"revsaw\" oscmorph4 ");
    // Comparing texts does not show that the interpreter accepts this spacing and these line
    // breaks, so the whole program is parsed as well.
    patchtest::Interpreter in;
    EXPECT_EQ(in.parse(morph.programPatch()), PATCH_OK) << in.messages();
}

} // namespace
