// The operation generator node: its registration, the texts it makes of operations, its
// restarts, stereo operators rendered on constants, and sound through the manager's output.

#include "Sonorix/DSP/Filters.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffect.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"
#include "tests/Sonorix/Nodes/Generators/OperationGenerator/OperationTesting.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using optest::Channels;
using Op = SXOperation;
using Parameters = std::vector<SXOperation>;

/// A DSP context at the test rate for reference modules.
struct Context {
    // The rate is written straight after creation, before a table or module is made from the
    // context, so none of them can work from a different rate than 44100.
    Context()
    {
        sp_create(&sp);
        sp->sample_rate = 44100;
    }
    ~Context() { sp_destroy(&sp); }
    sp_data *sp = nullptr;
};

struct OperationGeneratorNode : sxtest::GraphFixture {
    // The length test has to come first: with an ending longer than the text the unsigned
    // subtraction would wrap, and compare would throw instead of giving false.
    static bool endsWith(const std::string &text, const std::string &end)
    {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    /// The first frame of a started generator of the operation.
    static std::pair<float, float> rendered(const SXComputedParameter &value)
    {
        // The closure ignores the parameters and hands back the given value, so the operators
        // under test are the whole program of the node.
        const auto node = SXOperationGenerator::make([&](const Parameters &) { return value; });
        node->start();
        const Channels out = optest::renderUnit(*node->internalAU, 4);
        // Reads index 3 of each channel, the last of the four frames. The operations passed in are
        // built from constants, so their value does not depend on the frame chosen.
        return {out[0][3], out[1][3]};
    }
};

TEST_F(OperationGeneratorNode, IsAGeneratorUnitOfItsOwnDescription)
{
    // The patch pushes one zero and duplicates it, which leaves one value on the stack for each of
    // the two channels.
    const auto node = SXOperationGenerator::make("0 dup");
    ASSERT_NE(node->internalAU, nullptr);
    EXPECT_EQ(SXOperationGenerator::ComponentDescription,
              (AudioComponentDescription{kAudioUnitType_Generator, fourCharCode("cstg"), fourCharCode("Snrx"), 2, 0}));
    EXPECT_EQ(node->avAudioUnit()->audioComponentDescription(), SXOperationGenerator::ComponentDescription);
    EXPECT_EQ(node->avAudioUnit()->name(), "Local SXOperationGenerator");
    EXPECT_FALSE(node->isStarted()) << "stopped until started";
    EXPECT_EQ(node->internalAU->kernel().patchCode(), "0 dup");
}

TEST_F(OperationGeneratorNode, ANodeWithoutAUnitDoesNothing)
{
    // Neither a patch nor a closure is given, so the calls below have no unit to reach and must
    // return quietly. The parameter written is not kept either: the list stays empty.
    const auto node = SXOperationGenerator::make();
    node->start();
    node->trigger(0);
    node->setParameters({1.0});
    EXPECT_FALSE(node->isStarted());
    EXPECT_TRUE(node->parameters().empty());
}

TEST_F(OperationGeneratorNode, MonoResultsAreDuplicatedAndStereoOnesSwapped)
{
    // The program text of an operation ends in a blank and a line break, and " dup " is put behind
    // it. The one result then lies on the stack twice, once per channel.
    const auto mono = SXOperationGenerator::make([](const Parameters &p) { return Op::sineWave(p[1], 0.5); });
    EXPECT_TRUE(endsWith(mono->patch(), "  \n dup ")) << mono->patch();
    // The top of the stack goes to the left channel. "1 2 " leaves the right value 2 on top, so
    // the swap is what brings the left value 1 there; without it the channels would be exchanged.
    const auto stereo = SXOperationGenerator::make([](const Parameters &) { return SXStereoOperation("1 2 "); });
    EXPECT_TRUE(endsWith(stereo->patch(), " swap "));
    // The capture must exist before the node is made, because the message is logged during make.
    LogCapture log;
    // A computed parameter that holds no operation gives an empty patch and a logged message, not
    // an exception.
    const auto failed = SXOperationGenerator::make([](const Parameters &) { return SXComputedParameter(); });
    EXPECT_EQ(failed->patch(), "");
    EXPECT_NE(log.messages().at(0).find("Operation initialization failed."), std::string::npos);
}

TEST_F(OperationGeneratorNode, TwoChannelsPutTheSecondOperationFirst)
{
    // With a channel count the closure returns one operation per channel, left first. The patch is
    // written in reverse, 0.75 and then 0.25, so that 0.25 ends on top of the stack and is heard
    // on the left.
    const auto node = SXOperationGenerator::make(2, [](const Parameters &) {
        return std::vector<Op>{Op(0.25), Op(0.75)};
    });
    EXPECT_EQ(node->patch(), Op(0.75).programPatch() + " " + Op(0.25).programPatch());
    node->start();
    const Channels out = optest::renderUnit(*node->internalAU, 4);
    EXPECT_EQ(out[0][0], 0.25f);
    EXPECT_EQ(out[1][0], 0.75f);
}

TEST_F(OperationGeneratorNode, WritingThePatchRestartsAStoppedNode)
{
    // The custom generator does nothing and the patch does not call it; it is here to be counted
    // after the restarts.
    const auto word = SXCustomUgen::make("w", "", std::any(), [](auto &, auto &, auto &) {});
    const auto node = SXOperationGenerator::make("0.25 dup", {word});
    // The node was not started by hand: the write itself starts it. The second write carries the
    // same text, so a restart without a change is covered too.
    node->setPatch("0.5 dup");
    node->setPatch("0.5 dup");
    EXPECT_TRUE(node->isStarted());
    EXPECT_EQ(node->internalAU->kernel().customUgens().size(), 1u) << "restarts add no second copy";
    // The first patch gave 0.25, so 0.5 shows that the new text is the one running.
    EXPECT_EQ(optest::renderUnit(*node->internalAU, 4)[0][0], 0.5f);
}

TEST_F(OperationGeneratorNode, StereoOperatorsMixersAndScalesYieldTheirChannels)
{
    const SXStereoOperation s("0.25 0.5 "), t("1.0 2.0 ");
    struct Case {
        SXComputedParameter value;
        float left, right;
    };
    // With s = (0.25, 0.5) and t = (1, 2), stereo operators work per channel, but adding a plain
    // number first sums to mono: 0.25 + 0.5 + 1 = 1.75 on both sides. The mixer gives 0.2 * 0.75 +
    // 0.6 * 0.25 = 0.3. The scale maps -1..1 onto 10..20, so 0.5 becomes 10 + 10 * 1.5 / 2 = 17.5.
    const Case cases[] = {
        {s + t, 1.25f, 2.5f},
        {s - t, -0.75f, -1.5f},
        {-s, -0.25f, -0.5f},
        {s * 2, 0.5f, 1.0f},
        {2 * s, 0.5f, 1.0f},
        {s / 2, 0.125f, 0.25f},
        {s.left(), 0.25f, 0.25f},
        {s.right(), 0.5f, 0.5f},
        {s.toMono(), 0.75f, 0.75f},
        {s + 1, 1.75f, 1.75f},
        {mixer(Op(0.2), Op(0.6), 0.25), 0.3f, 0.3f},
        {Op(0.5).scale(10, 20), 17.5f, 17.5f},
        {max(Op(0.2), 0.3), 0.3f, 0.3f},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto [left, right] = rendered(cases[i].value);
        EXPECT_NEAR(left, cases[i].left, 1e-6);
        EXPECT_NEAR(right, cases[i].right, 1e-6);
    }
}

TEST_F(OperationGeneratorNode, ATriggeredSegmentRestartsFromItsStart)
{
    // The segment falls from 1 to 0 in 0.01 s, which is 441 frames at 44100 Hz.
    const auto node = SXOperationGenerator::make(
        [](const Parameters &) { return Op::lineSegment(Op::trigger(), 1, 0, 0.01); });
    node->start();
    auto &unit = *node->internalAU;
    // The trigger reads 1.0 through the whole call that takes it: a one-frame call starts it.
    node->trigger(0);
    EXPECT_NEAR(optest::renderUnit(unit, 1)[0][0], 1.0, 0.01);
    // One frame has already gone by, so index 219 here is 220 frames after the start, 220 / 441 =
    // 0.499 of the way, and index 440 is the end at 441 frames.
    const Channels out = optest::renderUnit(unit, 441);
    EXPECT_NEAR(out[0][219], 0.5, 0.01) << "halfway after 5 ms";
    EXPECT_NEAR(out[0][440], 0.0, 0.01);
    EXPECT_EQ(out[0], out[1]);
}

TEST_F(OperationGeneratorNode, ASineThroughTheOutputIsTheOscillatorModule)
{
    const auto node = SXOperationGenerator::make([](const Parameters &) { return Op::sineWave(440, 0.5); });
    node->start();
    // The output is set before the engine starts, so the node is part of the graph from the first
    // rendered frame.
    SXManager::setOutput(node);
    startOffline();
    const Channels out = sxtest::renderOutput(2048);

    Context context;
    sp_data *sp = context.sp;
    sp_ftbl *table = nullptr;
    sp_ftbl_create(sp, &table, 8192);
    sp_gen_sine(sp, table);
    sp_osc *osc = nullptr;
    sp_osc_create(&osc);
    sp_osc_init(sp, osc, table, 0.0f);
    // Frequency and amplitude are written after the init call, which fills in defaults and would
    // overwrite earlier values.
    osc->freq = 440;
    osc->amp = 0.5;
    double worst = 0.0;
    for (std::size_t i = 0; i < out[0].size(); ++i) {
        float in = 0.0f, expected = 0.0f;
        sp_osc_compute(sp, osc, &in, &expected);
        // Keeps the largest error over both channels, so one wrong sample on either side is enough
        // to fail.
        worst = std::max({worst, std::fabs(double(out[0][i] - expected)), std::fabs(double(out[1][i] - expected))});
    }
    sp_osc_destroy(&osc);
    sp_ftbl_destroy(&table);
    // Exact equality is asked for: the node must use the same table length, start phase and float
    // arithmetic as the module.
    EXPECT_EQ(worst, 0.0);
    // A sine of amplitude 0.5 has an RMS of 0.354. This rules out that the two agree merely
    // because both are silent.
    EXPECT_NEAR(sxtest::rms(out[0]), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(OperationGeneratorNode, AButterworthEffectThroughTheOutputIsTheFilterModuleAndDoesNotAllocate)
{
    // One partial lies above the 1000 Hz cutoff and one below, so the filter has something to
    // remove and something to pass.
    const auto tone = [](int64_t frame) {
        return float(0.5 * std::sin(2.0 * std::numbers::pi * 3000.0 * double(frame) / 44100.0) +
                     0.25 * std::sin(2.0 * std::numbers::pi * 200.0 * double(frame) / 44100.0));
    };
    // The right input is silent. The filter sums its stereo input to mono, so it sees the tone
    // alone, which is why the reference below is fed the tone and compared with both output
    // channels.
    const auto source = sxtest::signalNode([&](int64_t frame, uint32_t c) { return c == 0 ? tone(frame) : 0.0f; });
    const auto effect = SXOperationEffect::make(source, [](const SXStereoOperation &input, const auto &) {
        return SXComputedParameter(input.lowPassButterworthFilter(1000));
    });
    SXManager::setOutput(effect);
    startOffline();
    const Channels out = sxtest::renderOutput(4096);

    Context context;
    sp_data *sp = context.sp;
    sp_butlp *filter = nullptr;
    sp_butlp_create(&filter);
    sp_butlp_init(sp, filter);
    // Set after the init call for the same reason as in the oscillator: init writes a default
    // cutoff.
    filter->cutoff = 1000;
    double worst = 0.0;
    for (std::size_t i = 0; i < out[0].size(); ++i) {
        float in = tone(int64_t(i)), expected = 0.0f;
        sp_butlp_compute(sp, filter, &in, &expected);
        worst = std::max({worst, std::fabs(double(out[0][i] - expected)), std::fabs(double(out[1][i] - expected))});
    }
    sp_butlp_destroy(&filter);
    EXPECT_LT(worst, 1e-6);

    // The buffer is made outside the counted span so that its own memory is not charged to
    // rendering.
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
    // The graph has rendered 4096 frames by now, so these eight buffers measure steady running and
    // not the first calls.
    const auto allocations = sxtest::allocationsDuring([&] {
        for (int i = 0; i < 8; ++i) {
            engine()->renderOffline(512, *buffer);
        }
    });
    // Both the C++ and the C counts must be zero, as an allocation on the render path can stall
    // the audio.
    EXPECT_EQ(allocations.cpp + allocations.c, 0u);
}

} // namespace
