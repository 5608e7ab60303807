// The effect nodes over DSP modules, kind by kind: component, tree, the clamps the kernel
// applies while the node keeps what was set, the ramp duration in whole samples and the bypass.

#include "Sonorix/Nodes/Effects/Distortion/SXClipper.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXTanhDistortion.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicRangeCompressor.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "Sonorix/Nodes/Effects/SXAmplitudeEnvelope.hpp"
#include "Sonorix/Nodes/Effects/SXAutoWah.hpp"
#include "Sonorix/Nodes/Effects/SXChowningReverb.hpp"
#include "Sonorix/Nodes/Effects/SXCombFilterReverb.hpp"
#include "Sonorix/Nodes/Effects/SXConvolution.hpp"
#include "Sonorix/Nodes/Effects/SXFlatFrequencyResponseReverb.hpp"
#include "Sonorix/Nodes/Effects/SXPhaser.hpp"
#include "Sonorix/Nodes/Effects/SXPitchShifter.hpp"
#include "Sonorix/Nodes/Effects/SXVariableDelay.hpp"
#include "Sonorix/Nodes/Effects/SXZitaReverb.hpp"
#include "support/TestSupport.hpp"
#include "tests/Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using sxtest::Channels;
using sxtest::TreeRow;

constexpr auto kGeneric = AudioUnitParameterUnit::Generic;
constexpr auto kHertz = AudioUnitParameterUnit::Hertz;
constexpr auto kSeconds = AudioUnitParameterUnit::Seconds;
constexpr AudioUnitParameterOptions kRamp = sxtest::kRampableFlags;

/// A value set through the node at a table index, and what the kernel then works with.
struct Clamp {
    // Used twice: as the index in the node's table and as the address in the unit. The two must
    // agree, so the trees below number their addresses from 0 without gaps.
    std::size_t index;
    double set;
    float kernel;
};

// All that the four tests need to know about one kind of node; a new kind takes one more entry in
// the table and no new test.
struct KindCase {
    // Serves as the end of the test name, so it must be unique and hold only letters, digits or
    // underscores. With "Local SX" in front it must also equal the name of the audio unit.
    std::string label;
    // Takes the input node, or null where a test needs no sound.
    std::function<std::shared_ptr<SXKernelNode>(std::shared_ptr<SXNode>)> make;
    AudioComponentDescription description;
    std::string subType;
    // A row holds identifier, display name, address, minimum, maximum, unit, flags and default.
    // The pitch shift, for example, has address 0, runs from −24 to 24 and starts at 0. Empty for
    // the kinds without parameters.
    std::vector<TreeRow> tree;
    // Not every row is a clamp: some show that a value outside the tree's range, or between two
    // switch positions, reaches the kernel as it is.
    std::vector<Clamp> clamps;
    /// A stopped node copies its input; the envelope instead keeps scaling it.
    bool stoppedPassesInput = true;
};

/// A short impulse response, written once for the whole program.
const std::filesystem::path &impulseResponseFile()
{
    // Static, so the folder lasts as long as the program. It is declared before the path because
    // the file is written into it, and it is destroyed after the path.
    static sxtest::ScratchFolder folder;
    // The lambda is called on the spot and its result kept, so the file is written on the first
    // call only and later calls just return the path.
    static const std::filesystem::path path = [] {
        const auto file = folder.path() / "response.wav";
        samplertest::writeAudioFile(file, {{1.0f, 0.5f, 0.25f, 0.125f}}, 44100);
        return file;
    }();
    return path;
}

// GoogleTest builds this list while it registers the tests, before any fixture or engine exists.
// That is why an entry carries a function that makes the node and not the node itself. The impulse
// response is also written only when the convolution's function runs.
std::vector<KindCase> kindCases()
{
    // A clamp row such as {0, 30, 24} means: set parameter 0 to 30, and the kernel works with 24.
    // Kernel limits need not match the tree. The comb reverb takes 12 s although its tree ends at
    // 10, while the flat response reverb stops at 10; the envelope takes a sustain level of 120
    // past the tree's 99. The phaser's vibrato mode of 0.4 is not rounded to 0 or 1.
    return {
        {"PitchShifter",
         [](auto in) { return SXPitchShifter::make(in); },
         SXPitchShifter::ComponentDescription,
         "pshf",
         {{"shift", "Pitch shift (in semitones)", 0, -24, 24, AudioUnitParameterUnit::RelativeSemiTones,
           kRamp, 0},
          {"windowSize", "Window size (in samples)", 1, 0, 10000, kHertz, kRamp, 1024},
          {"crossfade", "Crossfade (in samples)", 2, 0, 10000, kHertz, kRamp, 512}},
         {{0, 30, 24}, {1, -10, 0}, {2, 20000, 10000}}},
        {"DynamicRangeCompressor",
         [](auto in) { return SXDynamicRangeCompressor::make(in); },
         SXDynamicRangeCompressor::ComponentDescription,
         "cpsr",
         {{"ratio", "Ratio to compress with, a value > 1 will compress", 0, 0.01f, 100, kHertz, kRamp, 1},
          {"threshold", "Threshold (in dB) 0 = max", 1, -100, 0, kGeneric, kRamp, 0},
          {"attackDuration", "Attack duration", 2, 0, 1, kSeconds, kRamp, 0.1f},
          {"releaseDuration", "Release duration", 3, 0, 1, kSeconds, kRamp, 0.1f}},
         {{1, -120, -100}, {0, 0, 0.01f}}},
        {"TanhDistortion",
         [](auto in) { return SXTanhDistortion::make(in); },
         SXTanhDistortion::ComponentDescription,
         "dist",
         {{"pregain", "Pregain", 0, 0, 10, kGeneric, kRamp, 2},
          {"postgain", "Postgain", 1, 0, 10, kGeneric, kRamp, 0.5f},
          {"positiveShapeParameter", "Positive Shape Parameter", 2, -10, 10, kGeneric, kRamp, 0},
          {"negativeShapeParameter", "Negative Shape Parameter", 3, -10, 10, kGeneric, kRamp, 0}},
         {{2, 12, 10}, {3, -12, -10}}},
        {"Clipper",
         [](auto in) { return SXClipper::make(in); },
         SXClipper::ComponentDescription,
         "clip",
         {{"limit", "Threshold", 0, 0, 1, kGeneric, kRamp, 1}},
         {{0, 2, 1}}},
        {"AutoWah",
         [](auto in) { return SXAutoWah::make(in); },
         SXAutoWah::ComponentDescription,
         "awah",
         {{"wah", "Wah Amount", 0, 0, 1, kGeneric, kRamp, 0},
          {"mix", "Dry/Wet Mix", 1, 0, 1, AudioUnitParameterUnit::Percent, kRamp, 1},
          {"amplitude", "Overall level", 2, 0, 1, kGeneric, kRamp, 0.1f}},
         {{1, 1.5, 1}}},
        {"Phaser",
         [](auto in) { return SXPhaser::make(in); },
         SXPhaser::ComponentDescription,
         "phas",
         {{"notchMinimumFrequency", "Notch Minimum Frequency", 0, 20, 5000, kHertz, kRamp, 100},
          {"notchMaximumFrequency", "Notch Maximum Frequency", 1, 20, 10000, kHertz, kRamp, 800},
          {"notchWidth", "Between 10 and 5000", 2, 10, 5000, kHertz, kRamp, 1000},
          {"notchFrequency", "Between 1.1 and 4", 3, 1.1f, 4, kHertz, kRamp, 1.5f},
          {"vibratoMode", "Direct or Vibrato (default)", 4, 0, 1, kGeneric, kRamp, 1},
          {"depth", "Between 0 and 1", 5, 0, 1, kGeneric, kRamp, 1},
          {"feedback", "Between 0 and 1", 6, 0, 1, kGeneric, kRamp, 0},
          {"inverted", "1 or 0", 7, 0, 1, kGeneric, kRamp, 0},
          {"lfoBPM", "Between 24 and 360", 8, 24, 360, kGeneric, kRamp, 30}},
         {{1, 20000, 10000}, {8, 10, 24}, {3, 1.0, 1.1f}, {4, 0.4, 0.4f}}},
        {"VariableDelay",
         [](auto in) { return SXVariableDelay::make(in); },
         SXVariableDelay::ComponentDescription,
         "vdla",
         {{"time", "Delay time (Seconds)", 0, 0, 10, kSeconds, kRamp, 0},
          {"feedback", "Feedback (%)", 1, 0, 1, kGeneric, kRamp, 0}},
         {{0, 12, 10}, {1, 2, 1}}},
        {"ChowningReverb",
         [](auto in) { return SXChowningReverb::make(in); },
         SXChowningReverb::ComponentDescription,
         "jcrv",
         {},
         {}},
        {"CombFilterReverb",
         [](auto in) { return SXCombFilterReverb::make(in); },
         SXCombFilterReverb::ComponentDescription,
         "comb",
         {{"reverbDuration", "Reverb Duration (Seconds)", 0, 0, 10, kSeconds, kRamp, 1}},
         {{0, 12, 12}, {0, -1, 0}}},
        {"FlatFrequencyResponseReverb",
         [](auto in) { return SXFlatFrequencyResponseReverb::make(in); },
         SXFlatFrequencyResponseReverb::ComponentDescription,
         "alps",
         {{"reverbDuration", "Reverb Duration (Seconds)", 0, 0, 10, kSeconds, kRamp, 0.5f}},
         {{0, 12, 10}, {0, -1, 0}}},
        {"ZitaReverb",
         [](auto in) { return SXZitaReverb::make(in); },
         SXZitaReverb::ComponentDescription,
         "zita",
         {{"predelay", "Delay in ms before reverberation begins.", 0, 0, 200, kGeneric, kRamp, 60},
          {"crossoverFrequency", "Crossover frequency separating low and middle frequencies (Hz).", 1, 10,
           1000, kHertz, kRamp, 200},
          {"lowReleaseTime", "Time (in seconds) to decay 60db in low-frequency band.", 2, 0, 10, kSeconds,
           kRamp, 3},
          {"midReleaseTime", "Time (in seconds) to decay 60db in mid-frequency band.", 3, 0, 10, kSeconds,
           kRamp, 2},
          {"dampingFrequency",
           "Frequency (Hz) at which the high-frequency T60 is half the middle-band's T60.", 4, 10, 22050,
           kHertz, kRamp, 6000},
          {"equalizerFrequency1",
           "Center frequency of second-order Regalia Mitra peaking equalizer section 1.", 5, 10, 1000, kHertz,
           kRamp, 315},
          {"equalizerLevel1", "Peak level in dB of second-order Regalia-Mitra peaking equalizer section 1", 6,
           -100, 10, kGeneric, kRamp, 0},
          {"equalizerFrequency2",
           "Center frequency of second-order Regalia Mitra peaking equalizer section 2.", 7, 10, 22050,
           kHertz, kRamp, 1500},
          {"equalizerLevel2", "Peak level in dB of second-order Regalia-Mitra peaking equalizer section 2", 8,
           -100, 10, kGeneric, kRamp, 0},
          {"dryWetMix", "0 = all dry, 1 = all wet", 9, 0, 1, kGeneric, kRamp, 1}},
         {{0, 250, 200}, {4, 5, 10}, {6, -120, -100}}},
        {"Convolution",
         [](auto in) { return SXConvolution::make(in, impulseResponseFile(), 4); },
         SXConvolution::ComponentDescription,
         "conv",
         {},
         {}},
        {"AmplitudeEnvelope",
         [](auto in) { return SXAmplitudeEnvelope::make(in); },
         SXAmplitudeEnvelope::ComponentDescription,
         "adsr",
         {{"attackDuration", "Attack time", 0, 0, 99, kSeconds, kRamp, 0.1f},
          {"decayDuration", "Decay time", 1, 0, 99, kSeconds, kRamp, 0.1f},
          {"sustainLevel", "Sustain Level", 2, 0, 99, kGeneric, kRamp, 1},
          {"releaseDuration", "Release time", 3, 0, 99, kSeconds, kRamp, 0.1f}},
         {{2, 2, 2}, {2, 120, 120}},
         false},
    };
}

// EffectGraph is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ModuleEffectNodes : public sxtest::EffectGraph, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ModuleEffectNodes, ComponentAndParameterTree)
{
    const KindCase &c = GetParam();
    sxtest::expectEffectDescription(c.description, c.subType);

    auto node = c.make(nullptr);
    // Asserted and not just expected, since the following lines go through this pointer.
    ASSERT_TRUE(node->avAudioUnit());
    EXPECT_EQ(node->avAudioUnit()->audioUnitName(), "Local SX" + c.label);
    EXPECT_EQ(node->avAudioUnit()->engine(), engine());
    // Nobody has called start: a node is running as soon as it is made.
    EXPECT_TRUE(node->isStarted());
    auto tree = node->avAudioUnit()->audioUnit()->parameterTree();
    ASSERT_TRUE(tree);
    // A kind without parameters still has a tree object; its expected list is then empty.
    sxtest::expectTree(*tree, c.tree);
}

// The node keeps each value as set; the kernel, once it has rendered, works with the clamped one.
TEST_P(ModuleEffectNodes, TheKernelClampsWhatTheNodeKeeps)
{
    // A kind with an empty list, such as the convolution, has nothing to do here.
    for (const Clamp &clamp : GetParam().clamps) {
        SCOPED_TRACE(clamp.set);
        // A fresh node for every row, because some kinds set the same index twice and a value or
        // ramp left from the row before would blur the result.
        auto node = GetParam().make(nullptr);
        node->setValue(clamp.index, clamp.set);
        // Compared as the double that was set: the node neither clamps it nor rounds it to float.
        EXPECT_EQ(node->value(clamp.index), clamp.set);
        auto unit = node->kernelUnit();
        // Ramped through the tree: the kernel takes it up at its next step.
        sxtest::EventKernelRunner().run(*unit->kernel(), sxtest::makeChannels(sxtest::constant(0.0f), 2, 16));
        // Read only after the render, since the set value reaches the kernel while it processes.
        // For the compressor's ratio, 0 set on the node is 0.01 here.
        EXPECT_FLOAT_EQ(unit->parameterWithAddress(clamp.index), clamp.kernel);
    }
}

// Ramps last whole samples at the truncated rate: 0.50001 s at 44,100 Hz is 22,050 samples,
// which reads back as exactly 0.5 s.
TEST_P(ModuleEffectNodes, RampDurationInWholeSamples)
{
    auto node = GetParam().make(nullptr);
    node->setRampDuration(0.50001);
    EXPECT_EQ(node->rampDuration(), 0.50001);
    auto unit = node->kernelUnit();
    // Node and unit both keep the exact duration; only the value read from the kernel shows the
    // cut to whole samples.
    EXPECT_EQ(unit->rampDuration(), 0.50001);
    // A kernel without parameters keeps no ramp length and answers 0, so the check below cannot
    // apply to it.
    if (GetParam().tree.empty()) {
        EXPECT_EQ(unit->parameterWithAddress(node->rampDurationAddress()), 0.0f) << "nothing ramps";
        return;
    }
    // 0.50001 × 44,100 is 22,050.441, and the fraction is dropped.
    EXPECT_FLOAT_EQ(unit->parameterWithAddress(node->rampDurationAddress()), 22050.0f / 44100.0f);
}

TEST_P(ModuleEffectNodes, StoppedPassesTheInputThrough)
{
    auto node = GetParam().make(source(sxtest::sine(441.0, 0.5)));
    // Stopped before the graph starts, so not one frame is rendered with the node running. The
    // envelope depends on this: had its gate been open, a release would sound instead of silence.
    node->stop();
    EXPECT_FALSE(node->isStarted());
    // Starts the graph with this node as its output; the node itself stays stopped.
    start(node);
    const Channels out = render(2);
    // The same sine generated again from frame 0, for the two cycles that were rendered.
    const Channels in = sxtest::makeChannels(sxtest::sine(441.0, 0.5), 2, 2 * kCycle);
    if (GetParam().stoppedPassesInput) {
        // Exact equality, because a stopped node copies samples and does no arithmetic on them.
        EXPECT_EQ(out, in);
    } else {
        // The envelope scales its input even when stopped, and a level of 0 leaves silence.
        EXPECT_EQ(sxtest::peak(out[0]), 0.0) << "the gate never opened";
    }
}

// The empty prefix and the label give names such as
// ModuleEffectNodes.ComponentAndParameterTree/PitchShifter, so a single kind can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(, ModuleEffectNodes, ::testing::ValuesIn(kindCases()),
                         [](const auto &info) { return info.param.label; });

} // namespace
