// What the mixer-wrapped nodes share: the dry/wet mixers, start and stop, detaching.

#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicsProcessor.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXExpander.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXPeakLimiter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfFilter.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"

#include <functional>

namespace {

using Make = std::function<std::shared_ptr<SXSystemEffectWrapper>(const std::shared_ptr<SXNode> &input)>;

// One wrapped effect and how to build it. The factories return different node types, which the
// function type converts to the shared wrapper base.
struct Kind {
    const char *name;
    Make make;
    // Whether detaching also takes the input mixer off the engine. It is false for the compressor
    // and the expander, whose input mixer stays attached.
    bool inputMixerLeavesOnDetach;
};

const Kind kKinds[] = {
    {"Compressor", [](const auto &input) { return SXCompressor::make(input); }, false},
    {"PeakLimiter", [](const auto &input) { return SXPeakLimiter::make(input); }, true},
    {"DynamicsProcessor", [](const auto &input) { return SXDynamicsProcessor::make(input); }, true},
    {"Expander", [](const auto &input) { return SXExpander::make(input); }, false},
    {"HighPassFilter", [](const auto &input) { return SXHighPassFilter::make(input); }, true},
    {"LowPassFilter", [](const auto &input) { return SXLowPassFilter::make(input); }, true},
    {"HighShelfFilter", [](const auto &input) { return SXHighShelfFilter::make(input); }, true},
    {"LowShelfFilter", [](const auto &input) { return SXLowShelfFilter::make(input); }, true},
};

struct WrapperCase {
    Kind kind;
    // True passes the source to the factory; false builds the node with a null input and connects
    // the source afterwards.
    bool inputAtConstruction;
};

class SystemEffectWrapper : public sxtest::SystemEffectNodeFixture,
                            public testing::WithParamInterface<WrapperCase> {};

// Each connection is made once, so the dry path is the input itself, whether the input was
// given to the node or connected to it afterwards.
TEST_P(SystemEffectWrapper, StoppedPassesItsInputAtUnityGain)
{
    const WrapperCase &c = GetParam();
    auto source = std::make_shared<sxtest::SineNode>(1000.0, 0.5);
    auto node = c.kind.make(c.inputAtConstruction ? source : nullptr);
    if (!c.inputAtConstruction) {
        source >> std::static_pointer_cast<SXInput>(node);
    }
    node->stop();
    // Stopping moves the mix fully to the dry side: input gain 1, effect gain 0.
    EXPECT_EQ(node->inputGain()->volume(), 1.0f);
    EXPECT_EQ(node->effectGain()->volume(), 0.0f);

    const auto out = renderOutputOf(node, 4096);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The output is compared with the source's own sample at the same index, so the dry path
        // may add neither delay nor gain. An input connected twice would come out doubled and
        // fail.
        ASSERT_NEAR(out[i], source->sample(std::int64_t(i)), 1e-6) << "at " << i;
    }
}

TEST_P(SystemEffectWrapper, MixSetsBothGainsAndStopRemembersIt)
{
    auto node = GetParam().kind.make(nullptr);
    EXPECT_TRUE(node->isStarted());
    EXPECT_EQ(node->dryWetMix(), 1.0);
    EXPECT_EQ(node->inputGain()->volume(), 0.0f);
    EXPECT_EQ(node->effectGain()->volume(), 1.0f);

    // Each pair is the mix given and the mix kept, limited to 0 to 1. The gains follow the limited
    // value, so 1.5 gives 0 dry and 1 wet. The last pair must lie strictly between the ends, since
    // the stop and start checks below rely on 0.3 being remembered.
    const std::pair<double, double> mixes[] = {{0.25, 0.25}, {1.5, 1.0}, {3.0, 1.0}, {-1.0, 0.0}, {0.3, 0.3}};
    for (auto [given, stored] : mixes) {
        node->setDryWetMix(given);
        EXPECT_DOUBLE_EQ(node->dryWetMix(), stored) << given;
        EXPECT_FLOAT_EQ(node->inputGain()->volume(), float(1.0 - stored)) << given;
        EXPECT_FLOAT_EQ(node->effectGain()->volume(), float(stored)) << given;
    }

    node->stop();
    // A second stop must not save the current mix of 0 over the remembered 0.3, or starting again
    // would stay silent on the effect side.
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_EQ(node->dryWetMix(), 0.0);
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.3);
    node->start();
    node->start();
    EXPECT_TRUE(node->isStarted());
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.3);
    EXPECT_FLOAT_EQ(node->effectGain()->volume(), 0.3f);

    // Unlike stop(), the bare flag leaves the mix and the gains where they are.
    node->setIsStarted(false);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.3) << "the flag alone changes nothing else";
}

TEST_P(SystemEffectWrapper, ConnectionsReachTheInputMixerAndDetachStopsFirst)
{
    const Kind &kind = GetParam().kind;
    auto node = kind.make(nullptr);
    // Sources connect to the input mixer and listeners to the output mixer. The wrapper is not
    // itself a single unit, hence the null below.
    EXPECT_EQ(node->inputNode(), node->inputMixer()->avAudioNode());
    EXPECT_EQ(node->avAudioNode(), node->mixer()->avAudioNode());
    EXPECT_EQ(node->avAudioUnit(), nullptr);
    // Establishes that the effect is attached first; otherwise the null checks after detaching
    // would prove nothing.
    ASSERT_NE(node->internalEffect()->engine(), nullptr);

    node->detach();
    EXPECT_FALSE(node->isStarted());
    EXPECT_EQ(node->internalEffect()->engine(), nullptr);
    EXPECT_EQ(node->mixer()->avAudioNode()->engine(), nullptr);
    EXPECT_EQ(node->inputGain()->avAudioNode()->engine(), nullptr);
    EXPECT_EQ(node->effectGain()->avAudioNode()->engine(), nullptr);
    // Compares two booleans, so the test fails both when a mixer that should leave stays and when
    // one that should stay leaves.
    EXPECT_EQ(node->inputMixer()->avAudioNode()->engine() == nullptr, kind.inputMixerLeavesOnDetach);
}

// Pairs each kind with both ways of connecting, 8 × 2 = 16 cases.
std::vector<WrapperCase> allCases()
{
    std::vector<WrapperCase> cases;
    for (const Kind &kind : kKinds) {
        cases.push_back({kind, true});
        cases.push_back({kind, false});
    }
    return cases;
}

// Builds names such as CompressorInputGiven. They have to be unique and free of spaces or
// punctuation, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Nodes, SystemEffectWrapper, testing::ValuesIn(allCases()), [](const auto &info) {
    return std::string(info.param.kind.name) + (info.param.inputAtConstruction ? "InputGiven" : "InputLater");
});

} // namespace
