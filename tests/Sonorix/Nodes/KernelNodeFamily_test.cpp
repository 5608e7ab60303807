// The kernel-backed nodes as one family: what each publishes (description, registration,
// addresses, ranges, defaults) and how its kernel takes values (clamping, ramp duration).

#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandRejectButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXDCBlock.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXFormantFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXKorgLowPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXModalResonanceFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXResonantFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXRolandTB303Filter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXStringResonator.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXThreePoleLowpassFilter.hpp"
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

// What one published parameter should look like. It has no address field, because its position in
// the case's list is the address. The tests compare the numbers exactly, as floats, so a default
// such as 0.707f has to be written in the precision the node declares.
struct ExpectedParameter {
    std::string identifier;
    std::string name;
    float minimum, maximum, defaultValue;
    AudioUnitParameterUnit unit;
};

// One row per node type. The factory returns the common base type, so the same test bodies can
// drive nodes of unrelated classes. className is also used for the registered name ("Local " in
// front) and as the suffix of the test name. kernelClamps says whether the kernel limits values to
// the published range or stores them as they come.
struct FamilyCase {
    std::string className;
    std::string subtype;
    std::function<std::shared_ptr<SXKernelNode>()> make;
    std::vector<ExpectedParameter> parameters;
    bool kernelClamps;
};

// Has to stand before the table, which copies it during initialisation: objects at namespace scope
// in one source file are initialised in the order they are defined.
const std::string panName =
    "Panning. A value of -1 is hard left, and a value of 1 is hard right, and 0 is center.";

// Adding a row puts a node through all the parameterised tests below. The order of a row's
// parameters matters, since it fixes their addresses. SXDCBlock has no parameters, so loops over
// them do nothing and some tests treat it separately. SXBooster and SXPanner are the two whose
// kernels do not clamp.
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
    {"SXHighPassButterworthFilter",
     "bthp",
     [] { return SXHighPassButterworthFilter::make(); },
     {{"cutoffFrequency", "Cutoff Frequency (Hz)", 12, 20000, 500, AudioUnitParameterUnit::Hertz}},
     true},
    {"SXLowPassButterworthFilter",
     "btlp",
     [] { return SXLowPassButterworthFilter::make(); },
     {{"cutoffFrequency", "Cutoff Frequency (Hz)", 12, 20000, 1000, AudioUnitParameterUnit::Hertz}},
     true},
    {"SXBandPassButterworthFilter",
     "btbp",
     [] { return SXBandPassButterworthFilter::make(); },
     {{"centerFrequency", "Center Frequency (Hz)", 12, 20000, 2000, AudioUnitParameterUnit::Hertz},
      {"bandwidth", "Bandwidth (Hz)", 0, 20000, 100, AudioUnitParameterUnit::Hertz}},
     true},
    {"SXBandRejectButterworthFilter",
     "btbr",
     [] { return SXBandRejectButterworthFilter::make(); },
     {{"centerFrequency", "Center Frequency (Hz)", 12, 20000, 3000, AudioUnitParameterUnit::Hertz},
      {"bandwidth", "Bandwidth (Hz)", 0, 20000, 2000, AudioUnitParameterUnit::Hertz}},
     true},
    {"SXEqualizerFilter",
     "eqfl",
     [] { return SXEqualizerFilter::make(); },
     {{"centerFrequency", "Center Frequency (Hz)", 12, 20000, 1000, AudioUnitParameterUnit::Hertz},
      {"bandwidth", "Bandwidth (Hz)", 0, 20000, 100, AudioUnitParameterUnit::Hertz},
      {"gain", "Gain (%)", 0, 10, 10, AudioUnitParameterUnit::Percent}},
     true},
    {"SXLowShelfParametricEqualizerFilter",
     "peq1",
     [] { return SXLowShelfParametricEqualizerFilter::make(); },
     {{"cornerFrequency", "Corner Frequency (Hz)", 12, 20000, 1000, AudioUnitParameterUnit::Hertz},
      {"gain", "Gain", 0, 10, 1, AudioUnitParameterUnit::Generic},
      {"q", "Q", 0, 2, 0.707f, AudioUnitParameterUnit::Generic}},
     true},
    {"SXHighShelfParametricEqualizerFilter",
     "peq2",
     [] { return SXHighShelfParametricEqualizerFilter::make(); },
     {{"centerFrequency", "Corner Frequency (Hz)", 12, 20000, 1000, AudioUnitParameterUnit::Hertz},
      {"gain", "Gain", 0, 10, 1, AudioUnitParameterUnit::Generic},
      {"q", "Q", 0, 2, 0.707f, AudioUnitParameterUnit::Generic}},
     true},
    {"SXPeakingParametricEqualizerFilter",
     "peq0",
     [] { return SXPeakingParametricEqualizerFilter::make(); },
     {{"centerFrequency", "Center Frequency (Hz)", 12, 20000, 1000, AudioUnitParameterUnit::Hertz},
      {"gain", "Gain", 0, 10, 1, AudioUnitParameterUnit::Generic},
      {"q", "Q", 0, 2, 0.707f, AudioUnitParameterUnit::Generic}},
     true},
    {"SXResonantFilter",
     "resn",
     [] { return SXResonantFilter::make(); },
     {{"frequency", "Center frequency of the filter, or frequency position of the peak response.", 100, 20000,
       4000, AudioUnitParameterUnit::Hertz},
      {"bandwidth", "Bandwidth of the filter.", 0, 10000, 1000, AudioUnitParameterUnit::Hertz}},
     true},
    {"SXFormantFilter",
     "fofi",
     [] { return SXFormantFilter::make(); },
     {{"centerFrequency", "Center Frequency (Hz)", 12, 20000, 1000, AudioUnitParameterUnit::Hertz},
      {"attackDuration", "Impulse response attack time (Seconds)", 0, 0.1f, 0.007f,
       AudioUnitParameterUnit::Seconds},
      {"decayDuration", "Impulse reponse decay time (Seconds)", 0, 0.1f, 0.04f,
       AudioUnitParameterUnit::Seconds}},
     true},
    {"SXMoogLadder",
     "mgld",
     [] { return SXMoogLadder::make(); },
     {{"cutoffFrequency", "Cutoff Frequency (Hz)", 12, 22050, 1000, AudioUnitParameterUnit::Hertz},
      {"resonance", "Resonance (%)", 0, 2, 0.5f, AudioUnitParameterUnit::Percent}},
     true},
    {"SXKorgLowPassFilter",
     "klpf",
     [] { return SXKorgLowPassFilter::make(); },
     {{"cutoffFrequency", "Filter cutoff", 0, 22050, 1000, AudioUnitParameterUnit::Hertz},
      {"resonance", "Filter resonance (should be between 0-2)", 0, 2, 1, AudioUnitParameterUnit::Generic},
      {"saturation", "Filter saturation.", 0, 10, 0, AudioUnitParameterUnit::Generic}},
     true},
    {"SXRolandTB303Filter",
     "tb3f",
     [] { return SXRolandTB303Filter::make(); },
     {{"cutoffFrequency", "Cutoff Frequency (Hz)", 12, 20000, 500, AudioUnitParameterUnit::Hertz},
      {"resonance", "Resonance", 0, 2, 0.5f, AudioUnitParameterUnit::Generic},
      {"distortion", "Distortion", 0, 4, 2, AudioUnitParameterUnit::Generic},
      {"resonanceAsymmetry", "Resonance Asymmetry", 0, 1, 0.5f, AudioUnitParameterUnit::Generic}},
     true},
    {"SXThreePoleLowpassFilter",
     "lp18",
     [] { return SXThreePoleLowpassFilter::make(); },
     {{"distortion", "Distortion (%)", 0, 2, 0.5f, AudioUnitParameterUnit::Percent},
      {"cutoffFrequency", "Cutoff Frequency (Hz)", 12, 20000, 1500, AudioUnitParameterUnit::Hertz},
      {"resonance", "Resonance (%)", 0, 2, 0.5f, AudioUnitParameterUnit::Percent}},
     true},
    {"SXStringResonator",
     "stre",
     [] { return SXStringResonator::make(); },
     {{"fundamentalFrequency", "Fundamental Frequency (Hz)", 12, 10000, 100, AudioUnitParameterUnit::Hertz},
      {"feedback", "Feedback (%)", 0, 1, 0.95f, AudioUnitParameterUnit::Generic}},
     true},
    {"SXModalResonanceFilter",
     "modf",
     [] { return SXModalResonanceFilter::make(); },
     {{"frequency", "Resonant Frequency (Hz)", 12, 20000, 500, AudioUnitParameterUnit::Hertz},
      {"qualityFactor", "Quality Factor", 0, 100, 50, AudioUnitParameterUnit::Generic}},
     true},
};

// GoogleTest finds this function through the argument's namespace and uses it to show a case by
// its class name in messages, instead of dumping the bytes of the struct.
void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.className;
}

// The node is built in a member initialiser, which runs after the GraphFixture base is complete,
// so the engine exists by then. GoogleTest creates a new fixture object for each test and sets the
// parameter before constructing it, so GetParam() already works here and no test sees values left
// by another. kernel() dereferences the unit without a check, so it may be called only where the
// unit exists.
struct KernelNodeFamily : sxtest::GraphFixture, ::testing::WithParamInterface<FamilyCase> {
    std::shared_ptr<SXKernelNode> node = GetParam().make();
    SXDSPBase &kernel() { return *node->kernelUnit()->dsp(); }
};

TEST_P(KernelNodeFamily, IsRegisteredAndInstantiatedStartedUnderItsDescription)
{
    const FamilyCase &c = GetParam();
    // An assertion rather than an expectation, because the lines that follow dereference the unit
    // and would crash the whole test program if it were null.
    ASSERT_TRUE(node->kernelUnit()) << "the unit arrives before the factory returns";
    const AudioComponentDescription &description = node->kernelUnit()->componentDescription();
    EXPECT_EQ(description.componentType, fourCharCode("aufx"));
    EXPECT_EQ(description.componentSubType, fourCharCode(c.subtype));
    EXPECT_EQ(description.componentManufacturer, fourCharCode("Snrx"));
    EXPECT_EQ(description.componentFlags, 2u);
    EXPECT_EQ(description.componentFlagsMask, 0u);
    EXPECT_EQ(node->kernelUnit()->audioUnitName(), "Local " + c.className);
    // With a unit present, the node offers that unit itself as its place in the graph, and the
    // next line checks that it is already attached to the fixture's engine.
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
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // k.
    ASSERT_EQ(parameters.size(), c.parameters.size());
    for (std::size_t k = 0; k < c.parameters.size(); ++k) {
        SCOPED_TRACE(c.parameters[k].identifier);
        const ExpectedParameter &expected = c.parameters[k];
        const auto &parameter = parameters[k];
        EXPECT_EQ(parameter->identifier(), expected.identifier);
        EXPECT_EQ(parameter->displayName(), expected.name);
        // The index is the address: for SXEqualizerFilter, centerFrequency is 0, bandwidth 1 and
        // gain 2.
        EXPECT_EQ(parameter->address(), k);
        EXPECT_EQ(parameter->minValue(), expected.minimum);
        EXPECT_EQ(parameter->maxValue(), expected.maximum);
        EXPECT_EQ(parameter->unit(), expected.unit);
        EXPECT_EQ(parameter->flags(), 0xC2000000u);
        // The default has to agree in three places: the published parameter, the kernel and the
        // node. No cycle is rendered in between, so the kernel must hold it from construction on.
        // The node stores doubles, so its value is narrowed to float before it is compared.
        EXPECT_EQ(parameter->value(), expected.defaultValue);
        EXPECT_EQ(kernel().getParameter(k), expected.defaultValue);
        EXPECT_EQ(float(node->value(k)), expected.defaultValue) << "the node holds the double of the default";
        EXPECT_EQ(node->parameterHandle(k), parameter) << "the node's handle is the tree's parameter";
    }
    // No node in the table has that many parameters, and an unknown address reads as zero instead
    // of failing.
    EXPECT_EQ(kernel().getParameter(99), 0.0f);
}

TEST_P(KernelNodeFamily, KernelClampsToTheRangeOnlyWhereItsKindDoes)
{
    const FamilyCase &c = GetParam();
    for (std::size_t k = 0; k < c.parameters.size(); ++k) {
        SCOPED_TRACE(c.parameters[k].identifier);
        const ExpectedParameter &p = c.parameters[k];
        // One value below the range and one above it. For SXToneFilter these are 7 and 30000,
        // which the kernel turns into 12 and 20000; SXBooster's -5 and 10002 come back unchanged.
        // They are set immediately, so they can be read without rendering a ramp.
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
    // Kernels that store values as they come have no limit to test here, so their cases pass
    // without checking anything.
    if (!c.kernelClamps) {
        return;
    }
    for (std::size_t k = 0; k < c.parameters.size(); ++k) {
        SCOPED_TRACE(c.parameters[k].identifier);
        const ExpectedParameter &p = c.parameters[k];
        // The midpoint, 10006 for a range of 12 to 20000, puts the kernel on a known value inside
        // the range. If the NaN sent next is ignored, that value is still there. Comparisons with
        // NaN are false, so a plain minimum and maximum test would let it through, and it needs
        // handling of its own.
        const float inside = (p.minimum + p.maximum) / 2;
        node->kernelUnit()->setParameterImmediatelyWithAddress(k, inside);
        node->kernelUnit()->setParameterImmediatelyWithAddress(k, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(node->kernelUnit()->parameterWithAddress(k), inside);
        // Infinities do compare normally, so they end on the limits like other values outside the
        // range.
        node->kernelUnit()->setParameterImmediatelyWithAddress(k, std::numeric_limits<float>::infinity());
        EXPECT_EQ(node->kernelUnit()->parameterWithAddress(k), p.maximum);
        node->kernelUnit()->setParameterImmediatelyWithAddress(k, -std::numeric_limits<float>::infinity());
        EXPECT_EQ(node->kernelUnit()->parameterWithAddress(k), p.minimum);
    }
}

TEST_P(KernelNodeFamily, RampDurationReadsBackAsSet)
{
    // The address comes from the node because it differs between nodes with different numbers of
    // parameters.
    const AUParameterAddress address = node->rampDurationAddress();
    // The case without parameters is SXDCBlock: its kernel takes no ramp time, so the 0.5 set here
    // reads back as zero.
    if (GetParam().parameters.empty()) {
        node->setRampDuration(0.5);
        EXPECT_EQ(kernel().getParameter(address), 0.0f) << "a kernel without ramps ignores every address";
        return;
    }
    // The very short time matters: 0.0002 s is 8.82 frames at 44100 Hz, and a duration rebuilt
    // from 8 whole frames would read about 0.00018. The zero comes last, so it has to replace a
    // duration that was set before it.
    for (const double seconds : {0.5, 2.0, 0.0002, 0.0}) {
        node->setRampDuration(seconds);
        EXPECT_EQ(node->rampDuration(), seconds);
        EXPECT_FLOAT_EQ(kernel().getParameter(address), float(seconds));
    }
}

TEST_P(KernelNodeFamily, AnUnchangedValueSendsNothing)
{
    const FamilyCase &c = GetParam();
    // Without parameters there is no address 0 to set or observe.
    if (c.parameters.empty()) {
        return;
    }
    std::vector<AUParameterAddress> sent;
    const auto tree = node->kernelUnit()->parameterTree();
    // The observer writes into `sent` by reference, so the vector has to outlive the value changes
    // made below.
    tree->tokenByAddingParameterObserver(
        [&](AUParameterAddress address, AUValue) { sent.push_back(address); });
    // Setting the value the node already holds must not reach the tree at all.
    node->setValue(0, node->value(0));
    EXPECT_TRUE(sent.empty());
    // The second half shows that the observer works, since an observer that never fired would also
    // leave the list empty. Comparing with a list of one element also checks that a single change
    // is reported just once.
    node->setValue(0, node->value(0) + 0.25);
    EXPECT_EQ(sent, std::vector<AUParameterAddress>{0});
}

TEST_P(KernelNodeFamily, StopBypassesAndStartResumes)
{
    // A new node is already started, as the registration test checks, so stopping it is a real
    // change of state.
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_TRUE(node->isBypassed());
    node->start();
    EXPECT_TRUE(node->isStarted());
}

TEST_P(KernelNodeFamily, MakingOneLogsNothing)
{
    // Logging has to be on before the node is made; with it off, the capture would be empty
    // whatever happened.
    SXSettings::setEnableLogging(true);
    LogCapture capture;
    // The fixture's own node was made before the capture began, so a second one is created while
    // the capture is listening.
    const auto another = GetParam().make();
    EXPECT_TRUE(capture.messages().empty());
}

// The last argument names the tests by class name instead of by index, which makes a single node
// easy to select. GoogleTest requires these names to be unique and made of letters, digits and
// underscores, so className has to keep to that.
INSTANTIATE_TEST_SUITE_P(Nodes, KernelNodeFamily, ::testing::ValuesIn(familyCases),
                         [](const auto &info) { return info.param.className; });

// A kind whose unit cannot be made: the node keeps its plain engine node and its values.
class RefusingAudioUnit final : public SXKernelAudioUnit {
  protected:
    // Throws instead of initialising, so no unit of this class can ever be completed. That takes
    // the node below through the path where instantiation fails.
    void initWithComponentDescription(const AudioComponentDescription &,
                                      AudioComponentInstantiationOptions) override
    {
        throwOSStatusError(kAudioUnitErr_FailedInitialization, "refused");
    }
};

// The default of 0.5 deliberately differs from the 0.25 that make() passes, so the test can tell
// which of the two the node kept.
constexpr SXParameterInfo refusedParameters[] = {
    {"level", "Level", 0, 0.0f, 1.0f, 0.5f, AudioUnitParameterUnit::Generic}};

// A minimal node on the same base template as a working one, differing only in a unit that refuses
// to start. The constructor asks for a Key from the base class, so objects are made through
// create(), which also brings in the starting value of 0.25.
class SXRefusedNode final : public SXKernelBackedNode<SXRefusedNode, RefusingAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("rfsd");
    static std::shared_ptr<SXRefusedNode> make() { return create(nullptr, {0.25}); }
    explicit SXRefusedNode(Key key) : SXKernelBackedNode(key, refusedParameters) {}
};

// A separate fixture without a parameter, because KernelNodeFamily gets its node from a table row
// and these checks need the refused one.
struct KernelNodeWithoutUnit : sxtest::GraphFixture {};

TEST_F(KernelNodeWithoutUnit, LogsTheTreeFailureAndOnlyStoresValues)
{
    SXSettings::setEnableLogging(true);
    // The capture starts before make(), since the failure is logged while the node is being
    // created.
    LogCapture capture;
    const auto node = SXRefusedNode::make();
    const auto messages = capture.messages();
    // Looks for the text anywhere in any message, so other messages logged along the way do not
    // matter.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &m) {
        return m.find("Parameter Tree Failed") != std::string::npos;
    }));
    EXPECT_FALSE(node->internalAU());
    EXPECT_FALSE(node->avAudioUnit());
    // The values live in the node itself, so reading and setting them goes on working without a
    // unit, as does the ramp duration.
    EXPECT_EQ(node->value(0), 0.25);
    node->setValue(0, 0.75);
    EXPECT_EQ(node->value(0), 0.75);
    node->setRampDuration(0.5);
    EXPECT_EQ(node->rampDuration(), 0.5);
    node->start();
    // With no unit there is nothing to start, so start() returns quietly and the node goes on
    // reporting that it is stopped.
    EXPECT_FALSE(node->isStarted());
    // A handle belongs to a unit's parameter tree, and there is no tree here, so asking for one
    // gives null.
    EXPECT_FALSE(node->parameterHandle(0));
}

} // namespace
