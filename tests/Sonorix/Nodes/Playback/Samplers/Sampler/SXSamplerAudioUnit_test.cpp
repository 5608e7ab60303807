/*
 * Checks the sampler unit from two sides: the parameter tree it publishes, and the kernel that has
 * to receive what is set through the tree or the unit's own methods. Each test builds a fresh
 * unit, so no state passes from one to the next. Changes go in by identifier and are read back
 * from the kernel by address or from its atomic fields, which ties the two numberings together.
 * One test also renders, because some values reach the engine no earlier than the first processed
 * chunk.
 */
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerAudioUnit.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include "Platform/AudioToolbox/AudioBufferList.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

std::shared_ptr<SXSamplerAudioUnit> makeUnit()
{
    return AUAudioUnit::make<SXSamplerAudioUnit>(instrumentDescription("SXss"));
}

// The cast is unchecked and relies on the unit having been built around this kernel type. Callers
// keep the unit in a local variable for as long as they use the reference.
SXSamplerDSP &kernelOf(const SXSamplerAudioUnit &unit)
{
    return *static_cast<SXSamplerDSP *>(unit.dsp());
}

TEST(SXSamplerAudioUnit, PublishesThirtyNineParametersInItsOrder)
{
    const auto unit = makeUnit();
    const auto parameters = unit->parameterTree()->allParameters();
    // An ASSERT, because the loop below indexes two tables of 39 entries by the same counter and
    // would run past them if the tree held more.
    ASSERT_EQ(parameters.size(), 39u);
    const char *identifiers[] = {"masterVolume",
                                 "pitchBend",
                                 "vibratoDepth",
                                 "vibratoFrequency",
                                 "voiceVibratoDepth",
                                 "voiceVibratoFrequency",
                                 "filterCutoff",
                                 "filterStrength",
                                 "filterResonance",
                                 "glideRate",
                                 "attackDuration",
                                 "holdDuration",
                                 "decayDuration",
                                 "sustainLevel",
                                 "releaseHoldDuration",
                                 "releaseDuration",
                                 "filterAttackDuration",
                                 "filterDecayDuration",
                                 "filterSustainLevel",
                                 "filterReleaseDuration",
                                 "filterEnable",
                                 "restartVoiceLFO",
                                 "pitchAttackDuration",
                                 "pitchDecayDuration",
                                 "pitchSustainLevel",
                                 "pitchReleaseDuration",
                                 "pitchADSRSemitones",
                                 "loopThruRelease",
                                 "monophonic",
                                 "legato",
                                 "isOSC",
                                 "oscWidth",
                                 "keyTracking",
                                 "filterEnvelopeVelocityScaling",
                                 "isVintageFilterADSR",
                                 "isJunoFilter",
                                 "isGlideOn",
                                 "keyATuning",
                                 "userCutoff"};
    // Position and address agree up to 31 and then part: keyTracking is 33rd in the tree but has
    // address 37, and keyATuning (36) comes before userCutoff (35). Code that uses a position as
    // an address would therefore go wrong from the 33rd parameter on.
    const AUParameterAddress addresses[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                            26, 27, 28, 29, 30, 31, 37, 38, 32, 33, 34, 36, 35};
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(parameters[i]->identifier(), identifiers[i]) << i;
        EXPECT_EQ(parameters[i]->address(), addresses[i]) << identifiers[i];
        const bool ramps = (parameters[i]->flags() & kAudioUnitParameterFlag_CanRamp) != 0;
        // Addresses 0 to 9, masterVolume to glideRate, carry the ramp flag, and the rest must not.
        EXPECT_EQ(ramps, addresses[i] <= 9) << identifiers[i];
        EXPECT_NE(parameters[i]->flags() & kAudioUnitParameterFlag_IsWritable, 0u);
    }
    // The highest address in use is 38, so 39 is the first free one, and looking it up must give
    // null rather than a neighbour.
    EXPECT_EQ(unit->parameterTree()->parameterWithAddress(39), nullptr);
}

struct LiteralCase {
    const char *identifier;
    const char *name;
    float min, max;
    AudioUnitParameterUnit unit;
};

// Runs the test body below once for each LiteralCase, so a wrong literal is reported under its own
// parameter.
class SamplerTreeLiterals : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(SamplerTreeLiterals, NamesRangesAndUnitsAreAsPublished)
{
    const LiteralCase c = GetParam();
    // The test's hold on the unit ends with this statement; the checks that follow work on the
    // parameter alone.
    const auto parameter = parameterForKey(*makeUnit()->parameterTree(), c.identifier);
    ASSERT_TRUE(parameter);
    // Compared character for character, so any change to a displayed name has to be made in the
    // table below too.
    EXPECT_EQ(parameter->displayName(), c.name);
    EXPECT_EQ(parameter->minValue(), c.min);
    EXPECT_EQ(parameter->maxValue(), c.max);
    EXPECT_EQ(parameter->unit(), c.unit);
}

// Eight of the 39 parameters, covering several units and both signed and unsigned ranges. The last
// argument names each case after its identifier, which works because test names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Tree, SamplerTreeLiterals,
    ::testing::Values(
        LiteralCase{"filterCutoff", "Filter cutoff (harmonic))", 1, 1000, AudioUnitParameterUnit::Ratio},
        LiteralCase{"filterResonance", "Filter resonance (dB))", -20, 20, AudioUnitParameterUnit::Decibels},
        LiteralCase{"glideRate", "Glide rate (sec/octave))", 0, 10, AudioUnitParameterUnit::Seconds},
        LiteralCase{"pitchBend", "Pitch Offset (semitones)", -1000, 1000,
                    AudioUnitParameterUnit::RelativeSemiTones},
        LiteralCase{"releaseHoldDuration", "Amplitude Release-Hold duration (seconds)", 0, 1000,
                    AudioUnitParameterUnit::Seconds},
        LiteralCase{"monophonic", "Monophonic Mode", 0, 1, AudioUnitParameterUnit::Boolean},
        LiteralCase{"keyTracking", "Key Tracking", -2, 2, AudioUnitParameterUnit::Generic},
        LiteralCase{"userCutoff", "User Cutoff", 0, 22050, AudioUnitParameterUnit::Generic}),
    [](const auto &info) { return std::string(info.param.identifier); });

TEST(SXSamplerAudioUnit, StartingValuesReachTheKernel)
{
    const auto unit = makeUnit();
    SXSamplerDSP &kernel = kernelOf(*unit);
    EXPECT_EQ(parameterForKey(*unit->parameterTree(), "filterResonance")->value(), 0.0f);
    // The numbers are addresses, not positions in the tree: 0 is masterVolume, 13 sustainLevel, 24
    // pitchSustainLevel, 34 isGlideOn, 35 userCutoff, 36 keyATuning and 31 oscWidth.
    EXPECT_EQ(kernel.getParameter(0), 1.0f);
    EXPECT_EQ(kernel.getParameter(13), 1.0f);
    EXPECT_EQ(kernel.getParameter(24), 0.0f);
    EXPECT_EQ(kernel.getParameter(34), 1.0f);
    EXPECT_EQ(kernel.getParameter(35), 22050.0f);
    EXPECT_EQ(kernel.getParameter(36), 440.0f);
    EXPECT_EQ(kernel.getParameter(31), 10.0f) << "no starting value: the kernel's own";
    // The engine takes the ramped values up at the first chunk.
    unit->allocateRenderResources();
    float left[16] = {}, right[16] = {};
    AudioBufferList out;
    out.mNumberBuffers = 2;
    // One buffer per channel, each of 16 floats or 64 bytes. sizeof gives the byte count because
    // left and right are arrays; on pointers it would give the size of the pointer.
    out.mBuffers[0] = {1, sizeof left, left};
    out.mBuffers[1] = {1, sizeof right, right};
    // The kernel is handed the address of a local, so the list and both arrays have to stay in
    // scope until process has returned.
    kernel.setBuffer(&out);
    kernel.process(16, 0);
    // The parameter is in decibels and the kernel's value is a linear factor: 0 dB is 10^(0/20) =
    // 1. Before the chunk was processed this could not be relied on.
    EXPECT_EQ(kernel.linearResonance.load(), 1.0f);
    unit->deallocateRenderResources();
}

TEST(SXSamplerAudioUnit, TreeChangesGoToTheKernelOnly)
{
    const auto unit = makeUnit();
    parameterForKey(*unit->parameterTree(), "keyATuning")->setValue(432);
    parameterForKey(*unit->parameterTree(), "userCutoff")->setValue(5000);
    // The kernel keeps these two as whole numbers, hence the unsigned literals, while the tree
    // reports a float.
    EXPECT_EQ(kernelOf(*unit).keyATuning.load(), 432u);
    EXPECT_EQ(kernelOf(*unit).userCutoff.load(), 5000u);
    // Setting the parameter leaves the unit's own field at 440, so after a change through the tree
    // that field must not be read as the current tuning.
    EXPECT_EQ(unit->keyATuning, 440.0) << "the stored copy is the node's business";
    EXPECT_EQ(parameterForKey(*unit->parameterTree(), "keyATuning")->value(), 432.0f);
}

TEST(SXSamplerAudioUnit, HasNoInputAndClearsItsOutput)
{
    const auto unit = makeUnit();
    EXPECT_EQ(unit->inputBusses()->count(), 0u);
    EXPECT_TRUE(unit->canProcessInPlace());
    EXPECT_TRUE(unit->shouldClearOutputBuffer());
}

TEST(SXSamplerAudioUnit, NoteAndSampleOperationsReachTheKernel)
{
    const auto unit = makeUnit();
    std::vector<float> values(100, 0.25f);
    SXSampleDescriptor d;
    d.noteNumber = 60;
    d.maximumNoteNumber = 127;
    // The descriptor carries a bare pointer to the samples, so the vector has to outlive the load,
    // and the 100 given here must match its length.
    SXSampleDataDescriptor data{d, 44100, false, 1, 100, values.data()};
    unit->loadSampleData(data);
    EXPECT_EQ(kernelOf(*unit).loadedSampleCount(), 1u);
    // The map is built after the sample is loaded, as it is made from the samples the kernel holds
    // at that moment.
    unit->buildKeyMap();
    EXPECT_TRUE(kernelOf(*unit).keyMapReady());
    unit->setLoop(true);
    // 27 is the address of loopThruRelease, so the effect of setLoop is read through that
    // parameter.
    EXPECT_EQ(kernelOf(*unit).getParameter(27), 1.0f);
    unit->unloadAllSamples();
    EXPECT_EQ(kernelOf(*unit).loadedSampleCount(), 0u);
}

} // namespace
