// The generator nodes as one family: what each publishes (description, registration, tree
// rows, ramp-duration address) and how each sounds from the engine's output.

#include "Sonorix/Nodes/Generators/Noise/SXNoise.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXFMOscillator.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXMorphingOscillator.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillator.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPWMOscillator.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPhaseDistortionOscillator.hpp"
#include "tests/Sonorix/Nodes/Generators/GeneratorMeasures.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <functional>
#include <string>
#include <vector>

namespace {

using sxtest::Channels;
using Unit = AudioUnitParameterUnit;

// What one published parameter must look like. The address is not stored, because a row's position
// in its list is the address.
struct Row {
    std::string identifier;
    std::string name;
    float minimum, maximum, initial;
    AudioUnitParameterUnit unit;
};

// One generator and what it must publish. The node comes from a function rather than being stored,
// so that it is built inside a running test and not during static initialisation, and no two tests
// share one.
struct GeneratorCase {
    std::string className;
    std::string subtype;
    std::function<std::shared_ptr<SXKernelNode>()> make;
    std::vector<Row> rows;
    // Decides both whether the node must sound without a start and whether its pitch is measured.
    bool isNoise;
};

// Rows shared by several generators. They must stay above the table, which copies them during its
// own initialisation.
const Row frequencyRow{"frequency", "Frequency (Hz)", 0, 20000, 440, Unit::Hertz};
const Row offsetRow{"detuningOffset", "Frequency offset (Hz)", -1000, 1000, 0, Unit::Hertz};
const Row multiplierRow{"detuningMultiplier", "Frequency detuning multiplier", 0.9f, 1.11f, 1, Unit::Generic};
const Row noiseRow{"amplitude", "Amplitude", 0, 1, 1, Unit::Generic};

// Row order matters, since it fixes the expected addresses: the morphing oscillator's index is the
// third row and so has address 2, which a later test relies on. The tonal generators all start at
// 440 Hz, which lets one pitch check serve them all.
const GeneratorCase generatorCases[] = {
    {"SXOscillator",
     "oscl",
     [] { return SXOscillator::make(); },
     {frequencyRow, {"amplitude", "Amplitude", 0, 10, 1, Unit::Generic}, offsetRow, multiplierRow},
     false},
    {"SXMorphingOscillator",
     "morf",
     [] { return SXMorphingOscillator::make(); },
     {{"frequency", "Frequency (in Hz)", 0, 22050, 440, Unit::Hertz},
      {"amplitude", "Amplitude (typically a value between 0 and 1).", 0, 1, 0.5f, Unit::Hertz},
      {"index", "Index of the wavetable to use (fractional are okay).", 0, 3, 0, Unit::Hertz},
      offsetRow,
      multiplierRow},
     false},
    {"SXFMOscillator",
     "fosc",
     [] { return SXFMOscillator::make(); },
     {{"baseFrequency", "Base Frequency (Hz)", 0, 20000, 440, Unit::Hertz},
      {"carrierMultiplier", "Carrier Multiplier", 0, 1000, 1, Unit::Generic},
      {"modulatingMultiplier", "Modulating Multiplier", 0, 1000, 1, Unit::Generic},
      {"modulationIndex", "Modulation Index", 0, 1000, 1, Unit::Generic},
      {"amplitude", "Amplitude", 0, 10, 1, Unit::Generic}},
     false},
    {"SXPWMOscillator",
     "pwmo",
     [] { return SXPWMOscillator::make(); },
     {frequencyRow,
      {"amplitude", "Amplitude", 0, 10, 1, Unit::Hertz},
      {"pulseWidth", "Pulse Width", 0, 1, 0.5f, Unit::Generic},
      offsetRow,
      multiplierRow},
     false},
    {"SXPhaseDistortionOscillator",
     "phdo",
     [] { return SXPhaseDistortionOscillator::make(); },
     {frequencyRow,
      {"amplitude", "Amplitude", 0, 10, 1, Unit::Generic},
      {"phaseDistortion", "Amount of distortion, within the range [-1, 1]. 0 is no distortion.", -1, 1, 0,
       Unit::Generic},
      offsetRow,
      multiplierRow},
     false},
    {"SXWhiteNoise", "wnoz", [] { return SXWhiteNoise::make(); }, {noiseRow}, true},
    {"SXPinkNoise", "pink", [] { return SXPinkNoise::make(); }, {noiseRow}, true},
    {"SXBrownianNoise", "bron", [] { return SXBrownianNoise::make(); }, {noiseRow}, true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GeneratorCase. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const GeneratorCase &c, std::ostream *os)
{
    *os << c.className;
}

// Runs each parameterised test once per table entry, on a node of its own.
struct GeneratorFamily : sxtest::GraphFixture, ::testing::WithParamInterface<GeneratorCase> {
    // Built as a member, after the GraphFixture base is constructed and before the test body runs.
    std::shared_ptr<SXKernelNode> node = GetParam().make();
    // Reads straight through the unit pointer, so it needs a node whose unit exists.
    SXDSPBase &kernel() { return *node->kernelUnit()->dsp(); }
};

TEST_P(GeneratorFamily, IsRegisteredUnderItsGeneratorDescriptionWithoutInput)
{
    const GeneratorCase &c = GetParam();
    // Fatal, because the checks below dereference the unit.
    ASSERT_TRUE(node->kernelUnit());
    const AudioComponentDescription &description = node->kernelUnit()->componentDescription();
    EXPECT_EQ(description.componentType, fourCharCode("augn"));
    EXPECT_EQ(description.componentSubType, fourCharCode(c.subtype));
    EXPECT_EQ(description.componentManufacturer, fourCharCode("Snrx"));
    EXPECT_EQ(description.componentFlags, 2u);
    EXPECT_EQ(description.componentFlagsMask, 0u);
    EXPECT_EQ(node->kernelUnit()->audioUnitName(), "Local " + c.className);
    EXPECT_EQ(node->kernelUnit()->inputBusses()->count(), 0u);
    EXPECT_TRUE(node->kernelUnit()->canProcessInPlace());
    // Oscillators wait for start; noise sounds from the first cycle.
    EXPECT_EQ(node->isStarted(), c.isNoise);
}

// The tree must hold exactly the listed rows. The ramp duration is reached by address alone and
// does not appear among the tree's parameters.
TEST_P(GeneratorFamily, PublishesItsRowsAndTheRampDurationAfterThem)
{
    const GeneratorCase &c = GetParam();
    const auto parameters = node->kernelUnit()->parameterTree()->allParameters();
    // Fatal, since the loop indexes both lists by the same k.
    ASSERT_EQ(parameters.size(), c.rows.size());
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
        SCOPED_TRACE(c.rows[k].identifier);
        const Row &row = c.rows[k];
        EXPECT_EQ(parameters[k]->identifier(), row.identifier);
        EXPECT_EQ(parameters[k]->displayName(), row.name);
        EXPECT_EQ(parameters[k]->address(), k);
        EXPECT_EQ(parameters[k]->minValue(), row.minimum);
        EXPECT_EQ(parameters[k]->maxValue(), row.maximum);
        EXPECT_EQ(parameters[k]->unit(), row.unit);
        EXPECT_EQ(parameters[k]->flags(), 0xC2000000u);
        EXPECT_EQ(parameters[k]->value(), row.initial);
        EXPECT_EQ(node->value(k), row.initial);
        // Compares pointers: the node must hold the tree's own parameter object, not an equal
        // copy.
        EXPECT_EQ(node->parameterHandle(k), parameters[k]);
    }
    // The ramp duration takes the first address after the rows. SXOscillator has rows 0 to 3, so
    // its ramp duration is at 4 and address 5 is unknown to the kernel, which answers 0. For a
    // noise these are 1 and 2.
    EXPECT_EQ(node->rampDurationAddress(), c.rows.size());
    node->setRampDuration(0.5);
    EXPECT_FLOAT_EQ(kernel().getParameter(c.rows.size()), 0.5f);
    EXPECT_EQ(kernel().getParameter(c.rows.size() + 1), 0.0f);
}

TEST_P(GeneratorFamily, SoundsFromTheEngineOutputOnEveryChannelAlike)
{
    const GeneratorCase &c = GetParam();
    SXManager::setOutput(node);
    startOffline();
    // Must follow startOffline, because starting the engine allocates the unit and that undoes an
    // earlier start of an oscillator.
    node->start();
    const Channels out = sxtest::renderOutput(44100);
    ASSERT_EQ(out.size(), 2u);
    // Exact equality: both channels must carry the same samples, for noise as well.
    EXPECT_EQ(out[0], out[1]);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    EXPECT_GT(sxtest::rms(out[0]), 0.01);
    // Noise has no steady pitch to measure. The others play their default 440 Hz, and the FM
    // oscillator's multipliers of 1 keep its modulator on the same period as its carrier.
    if (!c.isNoise) {
        EXPECT_NEAR(sxtest::zeroCrossingFrequency(out[0], 44100.0), 440.0, 0.5);
    }
}

// Test names may contain only letters, digits and underscores and must be unique within the suite,
// which the class names satisfy.
INSTANTIATE_TEST_SUITE_P(Nodes, GeneratorFamily, ::testing::ValuesIn(generatorCases),
                         [](const auto &info) { return info.param.className; });

// Carries no parameter, for behaviour that belongs to particular generators. These tests build
// their own nodes.
struct GeneratorNodes : sxtest::GraphFixture {};

// The same node is rendered twice, so the silence is shown to come from the lost start and not
// from a broken connection.
TEST_F(GeneratorNodes, AnOscillatorStartedBeforeTheEngineStaysSilentUntilStartedAgain)
{
    const auto oscillator = SXOscillator::make();
    SXManager::setOutput(oscillator);
    oscillator->start();
    startOffline();
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(2048)[0]), 0.0) << "the allocation undoes an early start";
    oscillator->start();
    EXPECT_GT(sxtest::peak(sxtest::renderOutput(2048)[0]), 0.5);
}

// No start comes before the first render, because noise is running as soon as it is made. The stop
// must give exact silence, not just a lower level.
TEST_F(GeneratorNodes, NoiseStopsAndResumes)
{
    const auto noise = SXWhiteNoise::make();
    SXManager::setOutput(noise);
    startOffline();
    EXPECT_GT(sxtest::peak(sxtest::renderOutput(512)[0]), 0.5);
    noise->stop();
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(512)[0]), 0.0);
    noise->start();
    EXPECT_GT(sxtest::peak(sxtest::renderOutput(512)[0]), 0.5);
}

// The observer sees what reaches the parameter tree, so an empty list means the setter held the
// value back.
TEST_F(GeneratorNodes, AnUnchangedAssignmentSendsNothingAndTheNodeKeepsUnclampedValues)
{
    const auto oscillator = SXOscillator::make();
    std::vector<std::pair<AUParameterAddress, AUValue>> sent;
    oscillator->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress address, AUValue value) { sent.emplace_back(address, value); });
    // 440 is already the initial frequency, so nothing has changed.
    oscillator->setFrequency(440.0);
    EXPECT_TRUE(sent.empty());
    // Above the published maximum of 20000, yet both the node and the observer must see 30000
    // unclamped.
    oscillator->setFrequency(30000.0);
    EXPECT_EQ(oscillator->frequency(), 30000.0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(AUParameterAddress(0), 30000.0f));
}

// Observes the tree to check which addresses a preset writes, and in what order. The amplitude
// starts at 0.3 rather than its default of 1, so a preset that reset it would be noticed.
TEST_F(GeneratorNodes, FMPresetsSendTheirFourValuesAndLeaveTheAmplitude)
{
    const auto fm = SXFMOscillator::make(std::make_shared<SXTable>(), 440, 1, 1, 1, 0.3);
    std::vector<std::pair<AUParameterAddress, AUValue>> sent;
    fm->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress address, AUValue value) { sent.emplace_back(address, value); });
    fm->presetBuzzer();
    // Addresses 0 to 3 are base frequency, carrier, modulator and index. The amplitude's address 4
    // must be absent.
    const std::vector<std::pair<AUParameterAddress, AUValue>> buzzer{{0, 400.0f}, {1, 28.0f}, {2, 0.5f}, {3, 100.0f}};
    EXPECT_EQ(sent, buzzer);
    EXPECT_EQ(fm->amplitude(), 0.3);
    sent.clear();
    fm->presetBuzzer();
    EXPECT_TRUE(sent.empty()) << "a preset equal to the current values sends nothing";

    struct Preset {
        void (SXFMOscillator::*apply)();
        double base, carrier, modulating, index;
    };
    // The presets run one after another on the same node. Each differs from the one before in all
    // four values, so a preset that forgot one would leave the old value behind and fail.
    for (const Preset &p : {Preset{&SXFMOscillator::presetStunRay, 200, 90, 10, 25},
                            Preset{&SXFMOscillator::presetFogHorn, 25, 10, 5, 10},
                            Preset{&SXFMOscillator::presetSpiral, 5, 280, 0.2, 100},
                            Preset{&SXFMOscillator::presetWobble, 20, 10, 0.9, 20}}) {
        ((*fm).*p.apply)();
        EXPECT_EQ(fm->baseFrequency(), p.base);
        EXPECT_EQ(fm->carrierMultiplier(), p.carrier);
        EXPECT_EQ(fm->modulatingMultiplier(), p.modulating);
        EXPECT_EQ(fm->modulationIndex(), p.index);
    }
}

// At 44100 / 4096 Hz one cycle lasts exactly 4096 frames, so a render of that length holds one
// whole period to compare with the table.
TEST_F(GeneratorNodes, MorphingIndexFromTheNodeAndFromTheTreeSelectTheSameTable)
{
    // A host setting the tree's index 2 hears the third table, the sine, as the node's 2 does.
    const auto morph = SXMorphingOscillator::make(SXMorphingOscillator::defaultWaveforms(), 44100.0 / 4096.0, 1.0);
    SXManager::setOutput(morph);
    startOffline();
    morph->start();
    const SXTable sine(SXTableType::sine);
    morph->internalAU()->parameterTree()->parameterWithAddress(2)->setValue(2.0f);
    // These frames are thrown away, to let the index finish ramping before the period that is
    // measured.
    sxtest::renderOutput(20000);
    const Channels fromTree = sxtest::renderOutput(4096);
    EXPECT_LT(sxtest::distanceToTable(fromTree[0], sine), 0.01);
    // Moves off the sine first. Otherwise the index left by the tree would satisfy the last check
    // even if the node's own setter did nothing.
    morph->setIndex(0.0);
    sxtest::renderOutput(20000);
    morph->setIndex(2.0);
    sxtest::renderOutput(20000);
    EXPECT_LT(sxtest::distanceToTable(sxtest::renderOutput(4096)[0], sine), 0.01);
}

// A rejected array still gives a usable node: it can be connected and started, but it renders
// exact silence.
TEST_F(GeneratorNodes, MorphingArraysOtherThanFourTablesOfOneSizeAreLoggedAndSilent)
{
    SXSettings::setEnableLogging(true);
    const auto table = [](int64_t size) { return std::make_shared<SXTable>(SXTableType::sine, 0.0f, size); };
    // In turn: too few tables, one of another size, a null among four, and none at all.
    const std::vector<std::vector<std::shared_ptr<SXTable>>> arrays{
        {table(4096), table(4096), table(4096)},
        {table(4096), table(2048), table(4096), table(4096)},
        {table(4096), nullptr, table(4096), table(4096)},
        {},
    };
    for (const auto &array : arrays) {
        SCOPED_TRACE(array.size());
        // A fresh engine for each array keeps the previous node and its connection out of this
        // render. The engine is stopped at the end of the pass, before it is replaced.
        SXManager::setEngine(AVAudioEngine::make());
        // Must exist before the node is made, since the message is logged during make.
        LogCapture capture;
        const auto morph = SXMorphingOscillator::make(array);
        const auto messages = capture.messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &m) {
            return m.find("SXMorphingOscillator needs four tables of one size") != std::string::npos;
        }));
        SXManager::setOutput(morph);
        startOffline();
        morph->start();
        EXPECT_EQ(sxtest::peak(sxtest::renderOutput(1024)[0]), 0.0);
        SXManager::engine()->stop();
    }
}

} // namespace
