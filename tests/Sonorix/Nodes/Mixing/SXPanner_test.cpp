// The panner's equal-power law, its ramp, and what it does with streams that are not stereo.

#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <numbers>

namespace {

using sxtest::Channels;
using sxtest::KernelRunner;

constexpr double rate = 44100.0;

// The two sides carry different frequencies, so swapped or mixed channels could not pass for the
// right ones.
const Channels stereo = {sxtest::sine(1024, 500.0, rate), sxtest::sine(1024, 700.0, rate, 0.5)};

struct LawCase {
    const char *name;
    float pan;
    // With the angle a = (pan + 1) · π/4 the left gain is cos a and the right gain sin a. A pan of
    // 0.5 gives 3π/8; a pan of 2 gives 3π/4, where the cosine is -0.7071 and the left side is
    // inverted.
    double left, right; // gains of each side
};

const LawCase lawCases[] = {
    {"HardLeft", -1.0f, 1.0, 0.0},
    {"Centre", 0.0f, std::sqrt(0.5), std::sqrt(0.5)},
    {"HardRight", 1.0f, 0.0, 1.0},
    {"HalfRight", 0.5f, std::cos(3 * std::numbers::pi / 8), std::sin(3 * std::numbers::pi / 8)},
    {"BeyondRightInvertsLeft", 2.0f, std::cos(3 * std::numbers::pi / 4),
     std::sin(3 * std::numbers::pi / 4)}, // not clamped
};

struct SXPannerLaw : ::testing::TestWithParam<LawCase> {};

TEST_P(SXPannerLaw, KeepsEachSideAndAttenuatesItByEqualPower)
{
    const LawCase &c = GetParam();
    auto kernel = createPannerDSP(2, rate);
    // Set at once, without a ramp, so the law must hold from the first sample on.
    kernel->setParameter(SXPannerDSP::pan, c.pan, true);
    const Channels out = KernelRunner(*kernel).run(stereo);
    for (std::size_t i = 0; i < stereo[0].size(); ++i) {
        // Each output is compared with its own input only, so any leak from the other side fails.
        // The assertion ends the test at the first bad sample instead of reporting up to a
        // thousand.
        ASSERT_NEAR(out[0][i], c.left * stereo[0][i], 1e-6) << i;
        ASSERT_NEAR(out[1][i], c.right * stereo[1][i], 1e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Pans, SXPannerLaw, ::testing::ValuesIn(lawCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SXPannerDSP, RampsFromCentreToRightOverItsConstructedDuration)
{
    // No ramp duration is set here; the kernel starts with one that reaches the target within
    // 10,000 frames and is halfway at 5,000.
    auto kernel = createPannerDSP(2, rate);
    KernelRunner runner(*kernel);
    kernel->setParameter(SXPannerDSP::pan, 1.0f, false);
    const Channels out = runner.run(sxtest::constant(2, 12000, 1.0f));
    EXPECT_NEAR(out[0][0], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(out[0][5000], std::cos(3 * std::numbers::pi / 8), 1e-4) << "pan 0.5 halfway";
    EXPECT_NEAR(out[1][5000], std::sin(3 * std::numbers::pi / 8), 1e-4);
    // The left gain ends at the cosine of π/2, which rounding may leave slightly off 0, hence the
    // tolerance.
    EXPECT_NEAR(out[0][10000], 0.0, 1e-6);
    EXPECT_EQ(out[1][10000], 1.0f);
}

TEST(SXPannerDSP, StoppedCopiesEveryChannelAndExtraChannelsPassThrough)
{
    // The third channel has a frequency of its own, to show that it is neither panned nor mixed
    // into the pair.
    const Channels three = {stereo[0], stereo[1], sxtest::sine(1024, 900.0, rate)};
    auto kernel = createPannerDSP(3, rate);
    kernel->setParameter(SXPannerDSP::pan, -1.0f, true);
    KernelRunner runner(*kernel);
    kernel->stop();
    // Hard left is already set, so an equal output shows that a stopped kernel skips the law and
    // copies all three channels.
    EXPECT_EQ(runner.run(three), three);
    kernel->start();
    const Channels out = runner.run(three);
    EXPECT_EQ(out[0], three[0]);
    EXPECT_EQ(sxtest::peak(out[1]), 0.0);
    EXPECT_EQ(out[2], three[2]);
}

TEST(SXPannerDSP, AMonoStreamPassesThroughWithoutTouchingASecondChannel)
{
    // The kernel is made for two channels but gets one. Hard right would silence the left side if
    // the law were applied, so an unchanged output shows it was not.
    auto kernel = createPannerDSP(2, rate);
    kernel->setParameter(SXPannerDSP::pan, 1.0f, true);
    const Channels mono = {stereo[0]};
    EXPECT_EQ(KernelRunner(*kernel).run(mono), mono);
}

struct SXPannerNode : sxtest::GraphFixture {};

TEST_F(SXPannerNode, RefusesAMonoStreamWhenAllocating)
{
    const auto panner = SXPanner::make(nullptr, 0.5);
    EXPECT_EQ(panner->pan(), 0.5);
    const auto unit = panner->internalAU();
    (*unit->outputBusses())[0]->setFormat(AVAudioFormat(rate, 1));
    (*unit->inputBusses())[0]->setFormat(AVAudioFormat(rate, 1));
    // The refusal comes as an exception with a code. FAIL() is reached only when a mono format is
    // accepted.
    try {
        unit->allocateRenderResources();
        FAIL() << "a mono stream has no pair to pan";
    } catch (const NSError &error) {
        EXPECT_EQ(error.code(), kAudioUnitErr_FormatNotSupported);
    }
    EXPECT_FALSE(unit->renderResourcesAllocated());

    (*unit->outputBusses())[0]->setFormat(AVAudioFormat(rate, 2));
    (*unit->inputBusses())[0]->setFormat(AVAudioFormat(rate, 2));
    // The same unit is used again once its formats are stereo: a refused allocation must not keep
    // a later one from succeeding.
    unit->allocateRenderResources();
    EXPECT_TRUE(unit->renderResourcesAllocated());
    EXPECT_EQ(unit->parameterWithAddress(0), 0.5f) << "the node's pan survives allocation";
    unit->deallocateRenderResources();
}

} // namespace
