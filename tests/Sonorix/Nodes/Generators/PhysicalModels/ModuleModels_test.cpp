// The physical models over DSP modules (metal bar, drip, plucked string, vocal tract) by their
// sound: strikes, bursts, plucks and voice, clamps, ramps, triggers and restarts.

#include "Sonorix/Nodes/Generators/PhysicalModels/Drip/SXDrip.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/MetalBar/SXMetalBar.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/PluckedString/SXPluckedString.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/VocalTract/SXVocalTract.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace {

using sxtest::Channels;
// The tests write frame counts as plain numbers at this rate: 4410 frames are 0.1 s and 22050 are
// half a second. Changing the rate alone would shift every window that is measured below.
constexpr double rate = 44100.0;

/// A kernel as its unit has it after allocation.
std::unique_ptr<SXDSPBase> allocated(std::unique_ptr<SXDSPBase> kernel)
{
    kernel->init(2, rate);
    kernel->reset();
    return kernel;
}

// Renders on from the kernel's current state, so two calls in a row hear one continuous sound. The
// channels handed in are full of 7, not zeros, so a test that expects a peak of exactly 0 doesn't
// start from silence.
Channels render(SXDSPBase &kernel, std::size_t frames, uint32_t block = 512)
{
    sxtest::KernelRunner runner(kernel, block);
    return runner.run(sxtest::constant(2, frames, 7.0f));
}

// Reads the left channel only; the tests that care about the right one compare the two channels
// directly. The window must lie inside the render, because `subspan` doesn't check its bounds.
double rmsOf(const Channels &out, std::size_t from, std::size_t count)
{
    return sxtest::rms(std::span<const float>(out[0]).subspan(from, count));
}

/// A bar heard at a fixed point, so that its level shows its decay alone.
std::unique_ptr<SXDSPBase> fixedPickupBar()
{
    auto bar = allocated(createMetalBarDSP(2, rate));
    // With `true` the value applies at once. With `false` it would go through the ramp that the
    // stair test below exercises.
    bar->setParameter(SXMetalBarDSP::scanSpeed, 0.0f, true);
    return bar;
}

/// Level change in decibels from the first 0.1 s to the 0.1 s starting `seconds` later.
double dropAfter(const Channels &out, double seconds)
{
    // The render must hold at least `seconds` plus 0.1 s. For 1.0 the later window is frames 44100
    // to 48509, and a decaying sound gives a negative result.
    return sxtest::decibels(rmsOf(out, std::size_t(seconds * rate), 4410)) - sxtest::decibels(rmsOf(out, 0, 4410));
}

TEST(MetalBarKernel, StrikesOnceWhenFreshAndAgainOnATrigger)
{
    auto bar = fixedPickupBar();
    const Channels first = render(*bar, 2 * 44100);
    EXPECT_EQ(first[0], first[1]);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(first[0]));
    const double struck = rmsOf(first, 0, 4410);
    EXPECT_GT(struck, 1e-3);
    // The module's decay time is the time to fall 60 dB: 3 s by default.
    EXPECT_NEAR(dropAfter(first, 1.0), -20.0, 4.0);
    // By now the first strike has rung for 2 s and lost about 40 dB, which leaves a hundredth of
    // its level. Reaching half of `struck` therefore takes a new strike, not the remains of the
    // old one.
    bar->trigger();
    bar->trigger();
    const Channels again = render(*bar, 4410);
    EXPECT_GT(rmsOf(again, 0, 4410), 0.5 * struck) << "one strike, however many triggers";
}

TEST(MetalBarKernel, ClampsEveryValueToItsRange)
{
    auto bar = allocated(createMetalBarDSP(2, rate));
    struct Case {
        AUParameterAddress address;
        float value, kept;
    };
    // The cases cover both ends: 5000 and 20 come down to upper bounds, -1 and 0 come up to lower
    // ones. Setting with `true` matters, since a ramped value would still read back as the old
    // one.
    for (const Case c : {Case{SXMetalBarDSP::strikeVelocity, 5000, 1000}, Case{SXMetalBarDSP::scanSpeed, -1, 0},
                         Case{SXMetalBarDSP::leftBoundaryCondition, 0, 1},
                         Case{SXMetalBarDSP::decayDuration, 20, 10}}) {
        bar->setParameter(c.address, c.value, true);
        EXPECT_EQ(bar->getParameter(c.address), c.kept);
    }
}

TEST(MetalBarKernel, ABarMadeWithALongDecayDecaysAsInitialisedUntilTriggered)
{
    auto bar = fixedPickupBar();
    // The bar was initialised inside `fixedPickupBar()`, before this line, so its first strike
    // still decays by the default of 3 s. The 8 s apply from the next strike on.
    bar->setParameter(SXMetalBarDSP::decayDuration, 8.0f, true);
    // The length is exactly what `dropAfter` reads for 2.0: 88200 frames up to the later window
    // plus the 4410 frames of the window itself.
    const double freshDrop = dropAfter(render(*bar, 2 * 44100 + 4410), 2.0);
    bar->trigger();
    const double struckDrop = dropAfter(render(*bar, 2 * 44100 + 4410), 2.0);
    // 60 dB in 3 s falls 40 dB in 2 s; in 8 s, 15 dB.
    EXPECT_NEAR(freshDrop, -40.0, 5.0);
    EXPECT_NEAR(struckDrop, -15.0, 4.0);
}

TEST(MetalBarKernel, BoundaryConditionsRoundHalvesToEven)
{
    // 1.5 and 2.5 both pivot (2); 2.6 is free (3): the pivoting renders agree, the free one differs.
    auto renderWith = [](float condition) {
        // A new bar for each condition makes the renders comparable sample by sample, as nothing
        // rings over from an earlier one. Rounding halves away from zero would turn 2.5 into 3 and
        // break the second comparison.
        auto bar = allocated(createMetalBarDSP(2, rate));
        bar->setParameter(SXMetalBarDSP::leftBoundaryCondition, condition, true);
        return render(*bar, 8192)[0];
    };
    EXPECT_EQ(renderWith(1.5f), renderWith(2.0f));
    EXPECT_EQ(renderWith(2.5f), renderWith(2.0f));
    EXPECT_NE(renderWith(2.6f), renderWith(2.0f));
    EXPECT_EQ(renderWith(2.6f), renderWith(3.0f));
}

TEST(ModuleModelKernels, RampInEightFrameStairsOverTheirDuration)
{
    auto bar = allocated(createMetalBarDSP(2, rate));
    // 0.0002 s at 44100 Hz is 8.82 frames, cut to 8, which is the length of a single stair.
    bar->setParameter(SXMetalBarDSP::rampDuration, 0.0002f, true);
    bar->setParameter(SXMetalBarDSP::position, 0.6f, false);
    EXPECT_FLOAT_EQ(bar->getParameter(SXMetalBarDSP::position), 0.2f) << "read back after the next step";
    // One frame in a block of one is enough for the ramp to take its first step. The parameter
    // then reads 0.6 although only one of the ramp's 8 frames has been rendered, so polling it
    // doesn't tell when a ramp ends.
    render(*bar, 1, 1);
    EXPECT_FLOAT_EQ(bar->getParameter(SXMetalBarDSP::position), 0.6f);
    // 0.0002 s is 8 frames: the ramp moves at frames 0 and 8 of the next cycles and is there.
    render(*bar, 16, 16);
    EXPECT_FLOAT_EQ(bar->getParameter(SXMetalBarDSP::position), 0.6f);
    // Before any duration is set a ramp glides over 10,000 frames.
    auto drip = allocated(createDripDSP(2, rate));
    // 10000 / 44100 is about 0.227 s.
    EXPECT_FLOAT_EQ(drip->getParameter(SXDripDSP::rampDuration), float(10000.0 / rate));
}

TEST(DripKernel, PlaysABurstWhenFreshAndOneMorePerTrigger)
{
    auto drip = allocated(createDripDSP(2, rate));
    const Channels burst = render(*drip, 3 * 44100);
    EXPECT_EQ(burst[0], burst[1]);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(burst[0]));
    EXPECT_GT(rmsOf(burst, 0, 44100 / 2), 1e-4);
    EXPECT_LT(rmsOf(burst, 2 * 44100, 44100), 1e-5) << "its energy lasts 0.9 s";
    // The last second was below 1e-5, so a level above 1e-4 after this can only come from a new
    // burst.
    drip->trigger();
    EXPECT_GT(rmsOf(render(*drip, 44100 / 2), 0, 44100 / 2), 1e-4);
}

TEST(PluckedStringKernel, IsSilentUntilPluckedThenRingsAtItsFrequency)
{
    auto string = allocated(createPluckedStringDSP(2, rate));
    EXPECT_EQ(sxtest::peak(render(*string, 4096)[0]), 0.0);
    // Sets the pitch and plucks in one call. The frequency reads back as 220 before a frame is
    // rendered, so it bypasses the ramp.
    string->triggerFrequencyAmplitude(220.0f, 1.0f);
    EXPECT_EQ(string->getParameter(SXPluckedStringDSP::frequency), 220.0f) << "no glide";
    const Channels out = render(*string, 22050);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    // Skips the first 4096 frames, about 0.09 s, to leave out the attack. 330 Hz is no multiple of
    // 220 Hz, so it serves as the floor to compare the fundamental with.
    const std::span<const float> ringing = std::span<const float>(out[0]).subspan(4096, 8192);
    EXPECT_GT(sxtest::magnitudeAt(ringing, 220.0, rate), 4.0 * sxtest::magnitudeAt(ringing, 330.0, rate));
}

TEST(PluckedStringKernel, PassesValuesOutsideItsRangeUnchanged)
{
    auto string = allocated(createPluckedStringDSP(2, rate));
    // Unlike the bar, the string doesn't clamp: 30000 Hz is kept although it lies above half the
    // sample rate, 22050 Hz.
    string->setParameter(SXPluckedStringDSP::frequency, 30000.0f, true);
    EXPECT_EQ(string->getParameter(SXPluckedStringDSP::frequency), 30000.0f);
}

TEST(VocalTractKernel, IsStoppedAfterEveryInitAndVoicesOnceStarted)
{
    auto tract = allocated(createVocalTractDSP(2, rate));
    EXPECT_FALSE(tract->isPlaying());
    EXPECT_EQ(sxtest::peak(render(*tract, 2048)[0]), 0.0);
    tract->start();
    const Channels out = render(*tract, 22050);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    EXPECT_GT(sxtest::rms(std::span<const float>(out[0]).subspan(11025)), 1e-3);
    // The tract was started and sounding, so the silence that follows shows that `init` itself
    // stops it. A caller has to start it again after each one.
    tract->init(2, rate);
    EXPECT_EQ(sxtest::peak(render(*tract, 2048)[0]), 0.0);
}

TEST(ModuleModelKernels, SurviveInitAndDeinitCycles)
{
    for (auto make : {createMetalBarDSP, createDripDSP, createPluckedStringDSP, createVocalTractDSP}) {
        auto kernel = make(2, rate);
        for (int i = 0; i < 3; ++i) {
            // The first pass calls `deinit` before this test has called `init`, so the kernels
            // have to accept that order too.
            kernel->deinit();
            kernel->init(2, rate);
            // The vocal tract needs `start` after every `init`, and the string needs a trigger to
            // sound. Calling both lets one loop serve all four kernels.
            kernel->start();
            kernel->trigger();
            EXPECT_TRUE(sxtest::allFiniteAndNormal(render(*kernel, 1024)[0]));
        }
    }
}

struct ModuleModelNodes : sxtest::GraphFixture {};

TEST_F(ModuleModelNodes, PublishTheirTablesUnderTheirDescriptions)
{
    struct Case {
        std::shared_ptr<SXKernelNode> node;
        const char *subtype, *name;
        std::size_t rows;
    };
    for (const Case &c : {Case{SXMetalBar::make(), "mbar", "Local SXMetalBar", 7},
                          Case{SXDrip::make(), "drip", "Local SXDrip", 7},
                          Case{SXPluckedString::make(), "pluk", "Local SXPluckedString", 2},
                          Case{SXVocalTract::make(), "vocw", "Local SXVocalTract", 5}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.node->kernelUnit());
        const auto &description = c.node->kernelUnit()->componentDescription();
        EXPECT_EQ(description.componentType, fourCharCode("augn"));
        EXPECT_EQ(description.componentSubType, fourCharCode(c.subtype));
        EXPECT_EQ(c.node->kernelUnit()->audioUnitName(), c.name);
        const auto parameters = c.node->kernelUnit()->parameterTree()->allParameters();
        ASSERT_EQ(parameters.size(), c.rows);
        EXPECT_EQ(parameters[0]->flags(), 0xC2000000u);
        // The ramp duration's address equals the number of published parameters: 7 for the bar, 2
        // for the string. Adding a parameter to a table moves it.
        EXPECT_EQ(c.node->rampDurationAddress(), c.rows);
    }
    EXPECT_EQ(SXPluckedString::make()->kernelUnit()->parameterTree()->allParameters()[0]->displayName(),
              "Variable frequency. Values less than the initial frequency  will be doubled until it is greater "
              "than that.");
}

TEST_F(ModuleModelNodes, AMetalBarAndAStringPlayOfflineInTheEngine)
{
    const auto bar = SXMetalBar::make();
    const auto string = SXPluckedString::make();
    SXManager::setOutput(SXMixer::make({bar, string}));
    startOffline();
    // The pluck comes after `startOffline`, once the engine is running. The bar needs no call, as
    // it strikes by itself when fresh.
    string->trigger(440.0, 1.0);
    const Channels out = sxtest::renderOutput(22050);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    EXPECT_GT(sxtest::rms(out[0]), 1e-3);
    // The level check above could be met by the bar alone; energy at 440 Hz shows that the string
    // is in the mix as well.
    EXPECT_GT(sxtest::magnitudeAt(std::span<const float>(out[0]).subspan(4096, 8192), 440.0, rate), 1e-3);
}

TEST_F(ModuleModelNodes, AVocalTractStartedBeforeAllocationIsSilentUntilStartedAgain)
{
    const auto tract = SXVocalTract::make();
    SXManager::setOutput(tract);
    // This start is lost: allocation initialises the kernel when the engine starts, and that
    // leaves the tract stopped. Only the second start, after allocation, is heard.
    tract->start();
    startOffline();
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(2048)[0]), 0.0);
    tract->start();
    EXPECT_GT(sxtest::peak(sxtest::renderOutput(8192)[0]), 1e-3);
}

} // namespace
