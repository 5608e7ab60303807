// The kernel-backed nodes as one family: what each publishes (description, registration,
// addresses, ranges, defaults) and how its kernel takes values (clamping, ramp duration).

#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXDCBlock.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

struct ExpectedParameter {
    std::string identifier;
    std::string name;
    float minimum, maximum, defaultValue;
    AudioUnitParameterUnit unit;
};

struct FamilyCase {
    std::string className;
    std::string subtype;
    std::function<std::shared_ptr<SXKernelNode>()> make;
    std::vector<ExpectedParameter> parameters;
    bool kernelClamps;
};

const std::string panName =
    "Panning. A value of -1 is hard left, and a value of 1 is hard right, and 0 is center.";

const FamilyCase familyCases[] = {
    {"SXToneFilter",
     "tone",
     [] { return SXToneFilter::make(); },
     {{"halfPowerPoint", "Half-Power Point (Hz)", 12, 20000, 1000, AudioUnitParameterUnit::Hertz}},
     true},
    {"SXToneComplementFilter",
     "aton",
     [] { return SXToneComplementFilter::make(); },
     {{"halfPowerPoint", "Half-Power Point (Hz)", 12, 20000, 1000, AudioUnitParameterUnit::Hertz}},
     true},
    {"SXDCBlock", "dcbk", [] { return SXDCBlock::make(); }, {}, true},
    {"SXBooster",
     "bstr",
     [] { return SXBooster::make(); },
     {{"leftGain", "Left Boosting Amount", 0, 2, 1, AudioUnitParameterUnit::LinearGain},
      {"rightGain", "Right Boosting Amount", 0, 2, 1, AudioUnitParameterUnit::LinearGain}},
     false},
    {"SXPanner",
     "pan2",
     [] { return SXPanner::make(); },
     {{"pan", panName, -1, 1, 0, AudioUnitParameterUnit::Generic}},
     false},
};

void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.className;
}

struct KernelNodeFamily : sxtest::GraphFixture, ::testing::WithParamInterface<FamilyCase> {
    std::shared_ptr<SXKernelNode> node = GetParam().make();
    SXDSPBase &kernel() { return *node->kernelUnit()->dsp(); }
};

TEST_P(KernelNodeFamily, IsRegisteredAndInstantiatedStartedUnderItsDescription)
{
    const FamilyCase &c = GetParam();
    ASSERT_TRUE(node->kernelUnit()) << "the unit arrives before the factory returns";
    const AudioComponentDescription &description = node->kernelUnit()->componentDescription();
    EXPECT_EQ(description.componentType, fourCharCode("aufx"));
    EXPECT_EQ(description.componentSubType, fourCharCode(c.subtype));
    EXPECT_EQ(description.componentManufacturer, fourCharCode("Snrx"));
    EXPECT_EQ(description.componentFlags, 2u);
    EXPECT_EQ(description.componentFlagsMask, 0u);
    EXPECT_EQ(node->kernelUnit()->audioUnitName(), "Local " + c.className);
    EXPECT_EQ(node->avAudioUnitOrNode(), node->avAudioUnit());
    EXPECT_EQ(node->avAudioUnit()->engine(), sxtest::GraphFixture::engine());
    EXPECT_TRUE(node->isStarted());
    EXPECT_TRUE(node->kernelUnit()->canProcessInPlace());
    EXPECT_EQ(node->rampDuration(), SXSettings::rampDuration());
}

TEST_P(KernelNodeFamily, PublishesItsParametersInAddressOrderAtTheirDefaults)
{
    const FamilyCase &c = GetParam();
    const auto tree = node->kernelUnit()->parameterTree();
    ASSERT_TRUE(tree);
    const auto parameters = tree->allParameters();
    ASSERT_EQ(parameters.size(), c.parameters.size());
    for (std::size_t k = 0; k < c.parameters.size(); ++k) {
        SCOPED_TRACE(c.parameters[k].identifier);
        const ExpectedParameter &expected = c.parameters[k];
        const auto &parameter = parameters[k];
        EXPECT_EQ(parameter->identifier(), expected.identifier);
        EXPECT_EQ(parameter->displayName(), expected.name);
        EXPECT_EQ(parameter->address(), k);
        EXPECT_EQ(parameter->minValue(), expected.minimum);
        EXPECT_EQ(parameter->maxValue(), expected.maximum);
        EXPECT_EQ(parameter->unit(), expected.unit);
        EXPECT_EQ(parameter->flags(), 0xC2000000u);
        EXPECT_EQ(parameter->value(), expected.defaultValue);
        EXPECT_EQ(kernel().getParameter(k), expected.defaultValue);
        EXPECT_EQ(node->value(k), expected.defaultValue);
        EXPECT_EQ(node->parameterHandle(k), parameter) << "the node's handle is the tree's parameter";
    }
    EXPECT_EQ(kernel().getParameter(99), 0.0f);
}

TEST_P(KernelNodeFamily, KernelClampsToTheRangeOnlyWhereItsKindDoes)
{
    const FamilyCase &c = GetParam();
    for (std::size_t k = 0; k < c.parameters.size(); ++k) {
        SCOPED_TRACE(c.parameters[k].identifier);
        const ExpectedParameter &p = c.parameters[k];
        for (const float outside : {p.minimum - 5.0f, p.maximum + 10000.0f}) {
            node->kernelUnit()->setParameterImmediatelyWithAddress(k, outside);
            const float kept = c.kernelClamps ? std::clamp(outside, p.minimum, p.maximum) : outside;
            EXPECT_EQ(node->kernelUnit()->parameterWithAddress(k), kept);
        }
        // The node keeps the value as set, whatever the kernel makes of it.
        node->setValue(k, p.maximum + 1.0);
        EXPECT_EQ(node->value(k), p.maximum + 1.0);
    }
}

TEST_P(KernelNodeFamily, ClampingKernelsIgnoreNaNAndClampInfinities)
{
    const FamilyCase &c = GetParam();
    if (!c.kernelClamps) {
        return;
    }
    for (std::size_t k = 0; k < c.parameters.size(); ++k) {
        SCOPED_TRACE(c.parameters[k].identifier);
        const ExpectedParameter &p = c.parameters[k];
        const float inside = (p.minimum + p.maximum) / 2;
        node->kernelUnit()->setParameterImmediatelyWithAddress(k, inside);
        node->kernelUnit()->setParameterImmediatelyWithAddress(k, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(node->kernelUnit()->parameterWithAddress(k), inside);
        node->kernelUnit()->setParameterImmediatelyWithAddress(k, std::numeric_limits<float>::infinity());
        EXPECT_EQ(node->kernelUnit()->parameterWithAddress(k), p.maximum);
        node->kernelUnit()->setParameterImmediatelyWithAddress(k, -std::numeric_limits<float>::infinity());
        EXPECT_EQ(node->kernelUnit()->parameterWithAddress(k), p.minimum);
    }
}

TEST_P(KernelNodeFamily, RampDurationReadsBackAsSet)
{
    const AUParameterAddress address = node->rampDurationAddress();
    if (GetParam().parameters.empty()) {
        node->setRampDuration(0.5);
        EXPECT_EQ(kernel().getParameter(address), 0.0f) << "a kernel without ramps ignores every address";
        return;
    }
    for (const double seconds : {0.5, 2.0, 0.0002, 0.0}) {
        node->setRampDuration(seconds);
        EXPECT_EQ(node->rampDuration(), seconds);
        EXPECT_FLOAT_EQ(kernel().getParameter(address), float(seconds));
    }
}

TEST_P(KernelNodeFamily, AnUnchangedValueSendsNothing)
{
    const FamilyCase &c = GetParam();
    if (c.parameters.empty()) {
        return;
    }
    std::vector<AUParameterAddress> sent;
    const auto tree = node->kernelUnit()->parameterTree();
    tree->tokenByAddingParameterObserver(
        [&](AUParameterAddress address, AUValue) { sent.push_back(address); });
    node->setValue(0, node->value(0));
    EXPECT_TRUE(sent.empty());
    node->setValue(0, node->value(0) + 0.25);
    EXPECT_EQ(sent, std::vector<AUParameterAddress>{0});
}

TEST_P(KernelNodeFamily, StopBypassesAndStartResumes)
{
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_TRUE(node->isBypassed());
    node->start();
    EXPECT_TRUE(node->isStarted());
}

TEST_P(KernelNodeFamily, MakingOneLogsNothing)
{
    SXSettings::setEnableLogging(true);
    LogCapture capture;
    const auto another = GetParam().make();
    EXPECT_TRUE(capture.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Nodes, KernelNodeFamily, ::testing::ValuesIn(familyCases),
                         [](const auto &info) { return info.param.className; });

// A kind whose unit cannot be made: the node keeps its plain engine node and its values.
class RefusingAudioUnit final : public SXKernelAudioUnit {
  protected:
    void initWithComponentDescription(const AudioComponentDescription &,
                                      AudioComponentInstantiationOptions) override
    {
        throwOSStatusError(kAudioUnitErr_FailedInitialization, "refused");
    }
};

constexpr SXParameterInfo refusedParameters[] = {
    {"level", "Level", 0, 0.0, 1.0, 0.5, AudioUnitParameterUnit::Generic}};

class SXRefusedNode final : public SXKernelBackedNode<SXRefusedNode, RefusingAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("rfsd");
    static std::shared_ptr<SXRefusedNode> make() { return create(nullptr, {0.25}); }
    explicit SXRefusedNode(Key key) : SXKernelBackedNode(key, refusedParameters) {}
};

struct KernelNodeWithoutUnit : sxtest::GraphFixture {};

TEST_F(KernelNodeWithoutUnit, LogsTheTreeFailureAndOnlyStoresValues)
{
    SXSettings::setEnableLogging(true);
    LogCapture capture;
    const auto node = SXRefusedNode::make();
    const auto messages = capture.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &m) {
        return m.find("Parameter Tree Failed") != std::string::npos;
    }));
    EXPECT_FALSE(node->internalAU());
    EXPECT_FALSE(node->avAudioUnit());
    EXPECT_EQ(node->value(0), 0.25);
    node->setValue(0, 0.75);
    EXPECT_EQ(node->value(0), 0.75);
    node->setRampDuration(0.5);
    EXPECT_EQ(node->rampDuration(), 0.5);
    node->start();
    EXPECT_FALSE(node->isStarted());
    EXPECT_FALSE(node->parameterHandle(0));
}

} // namespace
