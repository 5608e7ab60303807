// The operation generator's unit: registers, triggers, parameters, start and stop, stack
// errors, and live recompilation against a running render thread.

#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"
#include "tests/Sonorix/Nodes/Generators/OperationGenerator/OperationTesting.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using optest::Channels;
using optest::renderUnit;

// Runs small programs in the operation generator's own unit, calling its render block directly
// through renderUnit and comparing samples exactly where the arithmetic allows. A test calls
// generator() first, which makes and starts the node that unit() then reaches into; the first
// renderUnit allocates the unit if nothing has yet. Registers are the shared state: the host
// writes them through setParameters and trigger, the program reads them with p and changes them
// with pset, and they are written back after a render call.
struct OperationGeneratorUnit : sxtest::GraphFixture {
    std::shared_ptr<SXOperationGenerator> generator(const std::string &patch)
    {
        node = SXOperationGenerator::make(patch);
        EXPECT_NE(node->internalAU, nullptr);
        node->start();
        return node;
    }
    // Valid only after generator(), and only until it is called again, which replaces the node.
    SXOperationGeneratorAudioUnit &unit() { return *node->internalAU; }
    static bool all(const std::vector<float> &samples, float value)
    {
        // Compares exactly, so expected values must be exact in float, such as 0.25. An empty
        // vector passes.
        return std::all_of(samples.begin(), samples.end(), [&](float s) { return s == value; });
    }

    std::shared_ptr<SXOperationGenerator> node;
};

TEST_F(OperationGeneratorUnit, ATriggerReadsOneForOneCallOnBothChannelsThenResets)
{
    generator("(0 p) (0 p)");
    // The trigger has to win over this 0.5 during its call, and afterwards the register falls to
    // 0, not back to 0.5.
    node->setParameters({0.5});
    node->trigger(0);
    Channels out = renderUnit(unit(), 64);
    EXPECT_TRUE(all(out[0], 1.0f) && all(out[1], 1.0f));
    out = renderUnit(unit(), 64);
    EXPECT_TRUE(all(out[0], 0.0f) && all(out[1], 0.0f)) << "consumed, and the parameter reset";
    EXPECT_EQ(node->parameters().at(0), 0.0);
}

TEST_F(OperationGeneratorUnit, TriggersOutsideTheRegistersAreIgnored)
{
    generator("(13 p) (0 p)");
    // There are 14 registers, 0 to 13, so these lie just below, just past and well past them.
    for (int n : {-1, 14, 20}) {
        node->trigger(n);
    }
    const Channels out = renderUnit(unit(), 16);
    EXPECT_TRUE(all(out[0], 0.0f) && all(out[1], 0.0f));
    node->trigger(13);
    // The top of the stack goes to channel 0, so register 13, pushed first, is heard on channel 1.
    EXPECT_TRUE(all(renderUnit(unit(), 16)[1], 1.0f)) << "13 is the last register";
}

TEST_F(OperationGeneratorUnit, StoppedItIsSilentAndTheProgramWaits)
{
    generator("100 0 phasor dup");
    const float step = float(100.0 / SXSettings::sampleRate());
    const float last = renderUnit(unit(), 10)[0][9];
    // The phasor starts at 0, so the tenth frame is nine steps on: 9 * 100 / 44100 = 0.0204 at
    // 44100 Hz.
    EXPECT_NEAR(last, 9 * step, 1e-6);
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_TRUE(all(renderUnit(unit(), 10)[0], 0.0f));
    node->start();
    // The ten silent frames did not advance the phasor: it goes on at step 10, not at step 20.
    EXPECT_NEAR(renderUnit(unit(), 1)[0][0], last + step, 1e-6) << "it continues where it was";
}

TEST_F(OperationGeneratorUnit, SetParametersFillsTheRestWithZeros)
{
    generator("0 dup");
    // Twenty values for 14 registers: the extra ones are dropped. The shorter list after it must
    // clear the fives left in registers 3 to 13.
    node->setParameters(std::vector<double>(20, 5.0));
    node->setParameters({1.0, 2.0, 3.0});
    std::vector<double> expected(14, 0.0);
    expected[0] = 1.0, expected[1] = 2.0, expected[2] = 3.0;
    EXPECT_EQ(node->parameters(), expected);
    renderUnit(unit(), 8);
    EXPECT_EQ(node->parameters(), expected) << "the write-back keeps them";
}

TEST_F(OperationGeneratorUnit, AValueStoredWithPsetIsReadBackAfterEachCall)
{
    // Reads register 2, adds 1, stores the sum back and leaves it on the stack for both channels.
    generator("(2 p) 1 + dup 2 pset dup");
    for (int call = 1; call <= 3; ++call) {
        const Channels out = renderUnit(unit(), 32);
        // All 32 frames of a call start from the same register value, so the first call gives 1
        // and not 32. The write-back then hands 1 to the next call, which gives 2.
        EXPECT_EQ(out[0][31], float(call)) << "registers reload every frame";
        EXPECT_EQ(node->parameters().at(2), double(call));
    }
}

TEST_F(OperationGeneratorUnit, OneNumberOnTwoChannelsEmptiesTheStackOnceThenOutputsZeros)
{
    generator("0.5");
    Channels out;
    const std::string messages = optest::standardErrorOf([&] {
        out = renderUnit(unit(), 64);
        out = renderUnit(unit(), 64);
    });
    // Two render calls of 64 frames print the message once in all, not once a frame or a call.
    EXPECT_EQ(optest::occurrences(messages, "Stack is empty.\n"), 1u);
    // Channel 0 is silent too, although the one number would have been enough for it.
    EXPECT_TRUE(all(out[0], 0.0f) && all(out[1], 0.0f));
}

TEST_F(OperationGeneratorUnit, AStereoProgramPutsTheTopOnChannelZero)
{
    generator("0.25 0.75 swap");
    const Channels out = renderUnit(unit(), 8);
    EXPECT_TRUE(all(out[0], 0.25f) && all(out[1], 0.75f));
}

TEST_F(OperationGeneratorUnit, ABadTextKeepsTheOldProgram)
{
    generator("0.25 dup");
    // Allocates and runs the old program first, so there is one to keep when the new text fails.
    renderUnit(unit(), 8);
    const std::string messages = optest::standardErrorOf([&] { unit().setPatch("0.5 nosuchword dup"); });
    EXPECT_NE(messages.find("Did not recompile...\n"), std::string::npos);
    EXPECT_TRUE(all(renderUnit(unit(), 8)[0], 0.25f));
}

TEST_F(OperationGeneratorUnit, EveryAllocationBuildsTheProgramAnew)
{
    generator("100 0 phasor dup");
    renderUnit(unit(), 100);
    // The next renderUnit allocates again. A phasor kept from before would go on at 100 steps,
    // about 0.23 at 44100 Hz.
    unit().deallocateRenderResources();
    EXPECT_EQ(renderUnit(unit(), 1)[0][0], 0.0f) << "a fresh phasor";
}

TEST_F(OperationGeneratorUnit, RecompilingWhileRenderingGivesOnlyOldNewOrZeroOutput)
{
    generator("(1 p) 0.25 + dup");
    // Allocates on this thread, so that the render thread finds the unit ready and only renders.
    unit().allocateRenderResources();
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    std::atomic<int> strange{0};
    std::thread render([&] {
        while (!done.load()) {
            const Channels out = renderUnit(unit(), 64);
            for (std::size_t c = 0; c < 2; ++c) {
                for (float s : out[c]) {
                    // Register 1 stays 0 throughout, so the two programs can give only 0.25 or
                    // 0.75; 0 is also allowed during a change. A mixture of the two would show as
                    // another value.
                    if (s != 0.0f && s != 0.25f && s != 0.75f) {
                        ++strange;
                    }
                }
            }
            ++calls;
        }
    });
    for (int i = 0; i < 200; ++i) {
        unit().setPatch(i % 2 ? "(1 p) 0.25 + dup" : "(1 p) 0.75 + dup");
        // Writes register 0 while calls are running, so host writes and write-backs meet.
        node->setParameters({double(i), 0.0});
    }
    node->setParameters({7.0, 0.0, 3.0});
    // The first call to finish may have begun before the last write, so waiting for three means
    // that later ones began after it.
    for (const int seen = calls.load(); calls.load() < seen + 3;) {
        std::this_thread::yield();
    }
    done = true;
    // Must come before the checks: the thread uses locals of this test by reference and may still
    // be in a render call.
    render.join();
    EXPECT_EQ(strange.load(), 0);
    const auto values = node->parameters();
    // An old value written back by a call in progress would leave one of the loop's numbers here.
    EXPECT_EQ(values.at(0), 7.0);
    EXPECT_EQ(values.at(2), 3.0) << "host values written during the calls arrive";
}

TEST_F(OperationGeneratorUnit, AHostWriteDuringACallIsAdoptedNotOverwritten)
{
    // A program that reads its parameter back: a write-back may not restore the old value.
    generator("(3 p) dup");
    node->setParameters({0, 0, 0, 1.0});
    renderUnit(unit(), 8);
    // The call before has just written back 1.0; the new 2.0 must hold before, during and after
    // the next one.
    node->setParameters({0, 0, 0, 2.0});
    EXPECT_EQ(node->parameters().at(3), 2.0);
    EXPECT_EQ(renderUnit(unit(), 8)[0][0], 2.0f);
    EXPECT_EQ(node->parameters().at(3), 2.0);
}

} // namespace
