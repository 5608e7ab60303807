// The operation effect: the input in registers 14 and 15, parameters carried from frame to
// frame, pass-through while stopped, channel-count refusal, pull errors, and the node.

#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffect.hpp"
#include "tests/Sonorix/Nodes/Generators/OperationGenerator/OperationTesting.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

namespace {

using optest::Channels;
using optest::renderUnit;

// `node` is the fixture's own hold on the effect. Tests reach the unit through the reference from
// `make` and the node's state (started flag, parameters) through `node`.
struct OperationEffectUnit : sxtest::GraphFixture {
    // The returned reference belongs to the unit inside `node`. Calling `make` again replaces
    // `node`, so an earlier reference must not be used after that.
    SXOperationEffectAudioUnit &make(const std::string &patch)
    {
        node = SXOperationEffect::make(nullptr, patch);
        EXPECT_NE(node->internalAU, nullptr);
        return *node->internalAU;
    }
    // Each sample tells its frame and channel: frame 3 of channel 1 is 0.03 + 0.5 = 0.53. A
    // shifted frame or a swapped channel therefore breaks an exact comparison.
    static Channels ramp(uint32_t channels, uint32_t frames)
    {
        Channels in(channels, std::vector<float>(frames));
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t i = 0; i < frames; ++i) {
                in[c][i] = float(i) * 0.01f + float(c) * 0.5f;
            }
        }
        return in;
    }

    std::shared_ptr<SXOperationEffect> node;
};

TEST_F(OperationEffectUnit, IsAnEffectUnitOfItsOwnDescription)
{
    auto &unit = make("(15 p) (14 p)");
    EXPECT_EQ(node->avAudioUnit()->audioComponentDescription(),
              (AudioComponentDescription{kAudioUnitType_Effect, fourCharCode("cstm"), fourCharCode("Snrx"), 2, 0}));
    EXPECT_EQ(node->avAudioUnit()->name(), "Local SXOperationEffect");
    EXPECT_TRUE(node->isStarted()) << "an effect runs once it has a program";
    EXPECT_EQ(unit.inputBusses()->count(), 1u);
}

TEST_F(OperationEffectUnit, RegistersFifteenAndFourteenPassTheStereoInput)
{
    auto &unit = make("(15 p) (14 p)");
    const Channels in = ramp(2, 64);
    EXPECT_EQ(renderUnit(unit, 64, &in), in);
}

TEST_F(OperationEffectUnit, StoppedTheInputPassesAlsoInMono)
{
    for (uint32_t channels : {2u, 1u}) {
        SCOPED_TRACE(channels);
        // The program would give a constant 0.5, so output equal to the ramp shows that it did not
        // run. Both busses get the same channel count, because unequal counts are refused at
        // allocation.
        auto &unit = make("0.5 0.5");
        (*unit.outputBusses())[0]->setFormat(AVAudioFormat(SXSettings::sampleRate(), channels));
        (*unit.inputBusses())[0]->setFormat(AVAudioFormat(SXSettings::sampleRate(), channels));
        node->stop();
        const Channels in = ramp(channels, 32);
        EXPECT_EQ(renderUnit(unit, 32, &in, nullptr, noErr, channels), in);
    }
}

TEST_F(OperationEffectUnit, ParametersCarryFromFrameToFrame)
{
    // Register 3 starts at 0. Each frame adds 0.5, stores one copy back with `pset` and duplicates
    // the other for the two channels, so four frames give 0.5, 1.0, 1.5 and 2.0, and the last
    // stays readable on the node.
    auto &unit = make("(3 p) 0.5 + dup 3 pset dup");
    const Channels in = ramp(2, 4);
    const Channels out = renderUnit(unit, 4, &in);
    EXPECT_EQ(out[0], (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(node->parameters().at(3), 2.0);
}

TEST_F(OperationEffectUnit, ANewTextWaitsForTheNextAllocation)
{
    auto &unit = make("0.25 dup");
    const Channels in = ramp(2, 8);
    renderUnit(unit, 8, &in);
    unit.setPatch("0.75 dup");
    // The unit is still allocated from the first render, so the old program goes on giving 0.25
    // until the explicit deallocation below.
    EXPECT_EQ(renderUnit(unit, 8, &in)[0][0], 0.25f);
    unit.deallocateRenderResources();
    EXPECT_EQ(renderUnit(unit, 8, &in)[0][0], 0.75f);
}

TEST_F(OperationEffectUnit, AnOutputOfAnotherChannelCountIsRefused)
{
    // Only the input becomes mono; the output keeps its format. The program reads register 14
    // alone, so the refusal comes from the bus formats and not from a register without input.
    auto &unit = make("(14 p) dup");
    (*unit.inputBusses())[0]->setFormat(AVAudioFormat(SXSettings::sampleRate(), 1));
    try {
        unit.allocateRenderResources();
        FAIL() << "allocated";
    } catch (const NSError &error) {
        EXPECT_EQ(error.code(), -10875);
    }
    EXPECT_FALSE(unit.renderResourcesAllocated());
}

TEST_F(OperationEffectUnit, APullErrorIsReturnedAndNothingRuns)
{
    // Each frame that ran would add 1 to register 3, leaving 8 after this block. Finding 0 there
    // proves that not a single frame was computed.
    auto &unit = make("(3 p) 1 + dup 3 pset dup");
    const Channels in = ramp(2, 8);
    OSStatus status = noErr;
    renderUnit(unit, 8, &in, &status, -50);
    EXPECT_EQ(status, -50);
    EXPECT_EQ(node->parameters().at(3), 0.0);
}

TEST_F(OperationEffectUnit, ASourceConnectedLaterFeedsRegistersFourteenAndFifteen)
{
    const auto effect = SXOperationEffect::make(nullptr, [](const SXStereoOperation &input, const auto &) {
        return SXComputedParameter(input);
    });
    EXPECT_TRUE(effect->connectionPoints().empty());
    // Left and right carry different constants, so a mono or swapped path would show. The effect
    // was made without a source, hence the empty connection points just before.
    sxtest::constantNode(0.3f, 0.6f)->connect(std::static_pointer_cast<SXInput>(effect));
    SXManager::setOutput(effect);
    startOffline();
    const Channels out = sxtest::renderOutput(512);
    EXPECT_EQ(out[0][100], 0.3f);
    EXPECT_EQ(out[1][100], 0.6f);
    effect->stop();
    EXPECT_EQ(sxtest::renderOutput(512)[1][100], 0.6f);
}

} // namespace
