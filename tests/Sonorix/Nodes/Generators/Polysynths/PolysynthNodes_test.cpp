// The bank and filter-synth nodes: registration and classes, the setter rule, node notes on the
// shared tuning table against MIDI at equal temperament, and a chord through the engine.

#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FMOscillatorBank/SXFMOscillatorBank.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/SXFMOscillatorFilterSynth.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/SXMorphingOscillatorFilterSynth.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/SXOscillatorFilterSynth.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/SXPWMOscillatorFilterSynth.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/SXPhaseDistortionOscillatorFilterSynth.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/MorphingOscillatorBank/SXMorphingOscillatorBank.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/OscillatorBank/SXOscillatorBank.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/PWMOscillatorBank/SXPWMOscillatorBank.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/SXPhaseDistortionOscillatorBank.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double rate = 44100.0;

struct PolysynthNodes : sxtest::GraphFixture {
    // The tuning table is static and shared by all polyphonic nodes. Without this reset, the test
    // that tunes note 69 to 300 Hz would change the pitch of later ones.
    ~PolysynthNodes() override { SXPolyphonicNode::setTuningTable(nullptr); }
};

/// The left channel of `calls` render calls of 512 frames, from `time` on.
std::vector<float> renderLeft(AUAudioUnit &unit, int calls, double &time)
{
    std::vector<float> left;
    for (int c = 0; c < calls; ++c) {
        // The cycle returns both channels in one vector with the left one first, so only its first
        // 512 values are kept. `time` is a sample position that the caller owns, so a later call
        // continues where this one stopped.
        const auto both = sxtest::renderCycle(unit, 512, time);
        left.insert(left.end(), both.begin(), both.begin() + 512);
        time += 512;
    }
    return left;
}

std::span<const float> tail(const std::vector<float> &x, std::size_t from)
{
    // Only a view: `x` must outlive it, and `from` must not exceed its size, or the subtraction
    // wraps around.
    return {x.data() + from, x.size() - from};
}

struct Pair {
    const char *subtype;
    // Functions rather than finished nodes, so that every round below makes new ones and registers
    // their classes again.
    std::function<std::shared_ptr<SXNode>()> bank, filterSynth;
    std::string bankName, filterName;
};

TEST_F(PolysynthNodes, ABankAndTheFilterSynthOfOneKindShareADescriptionButEachGetsItsOwnClass)
{
    const std::vector<Pair> pairs = {
        {"oscb", [] { return SXOscillatorBank::make(); }, [] { return SXOscillatorFilterSynth::make(); },
         "SXOscillatorBank", "SXOscillatorFilterSynth"},
        {"fmob", [] { return SXFMOscillatorBank::make(); }, [] { return SXFMOscillatorFilterSynth::make(); },
         "SXFMOscillatorBank", "SXFMOscillatorFilterSynth"},
        {"pwmb", [] { return SXPWMOscillatorBank::make(); },
         [] { return SXPWMOscillatorFilterSynth::make(); }, "SXPWMOscillatorBank",
         "SXPWMOscillatorFilterSynth"},
        {"morb", [] { return SXMorphingOscillatorBank::make(); },
         [] { return SXMorphingOscillatorFilterSynth::make(); }, "SXMorphingOscillatorBank",
         "SXMorphingOscillatorFilterSynth"},
        {"phdb", [] { return SXPhaseDistortionOscillatorBank::make(); },
         [] { return SXPhaseDistortionOscillatorFilterSynth::make(); }, "SXPhaseDistortionOscillatorBank",
         "SXPhaseDistortionOscillatorFilterSynth"},
    };
    for (const auto &pair : pairs) {
        SCOPED_TRACE(pair.subtype);
        // In the first round the filter synth is made last, under the same description. The second
        // round's bank must still come out as a bank, which needs its own registration just before
        // it is created.
        for (int round = 0; round < 2; ++round) { // the latest registration decides
            const auto bank = pair.bank();
            const auto filter = pair.filterSynth();
            const auto expected = instrumentDescription(pair.subtype);
            EXPECT_EQ(bank->avAudioUnit()->audioComponentDescription(), expected);
            EXPECT_EQ(filter->avAudioUnit()->audioComponentDescription(), expected);
            // The descriptions are equal, so only the name and the class of the unit behind it can
            // tell the two apart.
            EXPECT_EQ(bank->avAudioUnit()->name(), "Local " + pair.bankName);
            EXPECT_EQ(filter->avAudioUnit()->name(), "Local " + pair.filterName);
            EXPECT_EQ(dynamic_cast<SXFilterSynthAudioUnit *>(filter->avAudioUnit()->audioUnit().get()) !=
                          nullptr,
                      true);
            EXPECT_EQ(dynamic_cast<SXBankAudioUnit *>(bank->avAudioUnit()->audioUnit().get()) != nullptr,
                      true);
            const auto *polyphonic = dynamic_cast<SXPolyphonicNode *>(bank.get());
            ASSERT_NE(polyphonic, nullptr);
            // MIDI for a bank goes to the very unit that makes its sound.
            EXPECT_EQ(polyphonic->midiInstrument(), bank->avAudioUnit());
        }
    }
}

TEST_F(PolysynthNodes, TheNodeSendsItsValuesThroughTheUnitSettersWhenMade)
{
    auto fm = SXFMOscillatorFilterSynth::make(SXTable(), {.carrierMultiplier = 3,
                                                          .modulatingMultiplier = 2,
                                                          .modulationIndex = 5,
                                                          .envelope = {.attackDuration = 0.2},
                                                          .filter = {.filterCutoffFrequency = 900}});
    auto &unit = *fm->internalAU;
    // The values are read from the unit without allocating or rendering, so making the node has
    // already sent them.
    EXPECT_EQ(unit.carrierMultiplier(), 3.0f);
    EXPECT_EQ(unit.modulatingMultiplier(), 2.0f);
    EXPECT_EQ(unit.modulationIndex(), 5.0f);
    EXPECT_EQ(unit.attackDuration(), 0.2f);
    EXPECT_EQ(unit.filterCutoffFrequency(), 900.0f);
    // No filter release was passed in, so this is the node's default, sent like the rest.
    EXPECT_EQ(unit.filterReleaseDuration(), 1.0f);
    EXPECT_EQ(unit.pitchADSRSemitones(), 0.0f); // not the node's to send
    EXPECT_EQ(fm->modulatingMultiplier(), 2.0);
    EXPECT_NE(fm->parameter(SXFilterSynthParameter::memberSecond), nullptr);
}

TEST_F(PolysynthNodes, SettersSendNothingUnchangedThroughTheUnitBeforeAllocationAndTheParameterAfter)
{
    auto node = SXOscillatorBank::make();
    auto &unit = *node->internalAU;
    std::vector<std::pair<AUParameterAddress, AUValue>> sent; // every change the tree sees
    unit.parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress address, AUValue value) { sent.emplace_back(address, value); });

    // The node compares with its stored value first, and 0.1 is the default, so neither the tree
    // nor the unit is called.
    node->setAttackDuration(0.1); // unchanged
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(unit.attackDuration(), 0.1f);

    // The observer stays silent because the unit's setter doesn't pass through the tree. Code that
    // watches parameters misses changes made at this stage.
    node->setAttackDuration(0.3); // not set up: the unit's setter
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(unit.attackDuration(), 0.3f);

    // For this bank, allocation is what sets it up and switches the node's setters from the unit
    // to the parameter.
    unit.allocateRenderResources();
    ASSERT_TRUE(unit.isSetUp());
    node->setAttackDuration(0.5); // set up: the parameter, smoothed
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::pair<AUParameterAddress, AUValue>{0, 0.5f}));
    // The parameter route leaves the unit's own getter at the last value set directly. From here
    // on the node, not the unit, gives the current 0.5.
    EXPECT_EQ(unit.attackDuration(), 0.3f);
    EXPECT_EQ(node->attackDuration(), 0.5);
}

TEST_F(PolysynthNodes, ThePulseFilterSynthShowsItsPitchEnvelopeButLeavesTheUnitsOwnUntilSet)
{
    auto node = SXPWMOscillatorFilterSynth::make();
    auto &unit = *node->internalAU;
    using A = SXFilterSynthParameter;
    EXPECT_EQ(node->pitchAttackDuration(), 0.1);
    // The node shows 0.1 while the kernel still runs with 0.002: this default is not sent when the
    // node is made, so the two agree only after a set.
    EXPECT_EQ(unit.kernel().getParameter(A::pitchAttackDuration), 0.002f);
    unit.allocateRenderResources();
    node->setPitchAttackDuration(0.3);
    // A parameter change reaches the kernel while it renders, so the cycle must come between the
    // setter and the reading.
    sxtest::renderCycle(unit, 64, 0);
    EXPECT_EQ(unit.kernel().getParameter(A::pitchAttackDuration), 0.3f);
}

TEST_F(PolysynthNodes, ATreeValueSetBeforeAllocationIsHeardAfterIt)
{
    // The FM carrier, through the tree before allocation: an octave up once rendering.
    auto fm = SXFMOscillatorBank::make(SXTable(), {.modulationIndex = 0, .envelope = {}});
    // Address 8 is the carrier multiplier: 220 Hz × 2 gives the 440 Hz expected below. With a
    // modulation index of 0 the carrier is a plain sine, so its zero crossings give its pitch.
    fm->internalAU->parameter(8)->setValue(2);
    double time = 0;
    fm->internalAU->allocateRenderResources();
    fm->play(57, 127, 220.0, 0);
    const auto sound = renderLeft(*fm->internalAU, 16, time);
    // The first 2048 of the 8192 frames are left out, so the attack doesn't disturb the count of
    // zero crossings.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(tail(sound, 2048), rate), 440.0, 1.0);

    // The morphing nodes are set up from creation, so even before allocation their setters
    // go through the parameters.
    auto morph = SXMorphingOscillatorBank::make();
    ASSERT_TRUE(morph->internalAU->isSetUp());
    morph->setIndex(2);
    EXPECT_EQ(morph->internalAU->index(), 0.0f); // not the unit setter
    morph->internalAU->allocateRenderResources();
    // The index set above was only handed to the parameter; this cycle brings it into the kernel.
    sxtest::renderCycle(*morph->internalAU, 64, 0);
    EXPECT_EQ(morph->internalAU->kernel().value(8), 2.0f);
}

TEST_F(PolysynthNodes, NodeNotesFollowTheTuningTableWhileMIDIStaysAtEqualTemperament)
{
    auto table = std::make_shared<SXTuningTable>();
    table->setFrequency(300.0, 69);
    // Installed for the whole class, not for one node, so it applies to the synth made after it.
    SXPolyphonicNode::setTuningTable(table);

    auto node = SXOscillatorFilterSynth::make();
    auto &unit = *node->internalAU;
    unit.allocateRenderResources();
    double time = 0;
    // No frequency is passed here, unlike in the other tests' calls, so the node looks note 69 up
    // in the table and finds 300 Hz.
    node->play(69, 127, uint8_t(0), 0.0);
    const auto tuned = renderLeft(unit, 16, time);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(tail(tuned, 2048), rate), 300.0, 0.5);

    // Ends the held note. Otherwise it would sound together with the MIDI one, and the zero
    // crossings would belong to neither.
    node->reset();
    // A note-on for the first channel, note 69 at full velocity. It goes straight to the unit and
    // past the node, so the table isn't consulted and 69 means 440 Hz.
    const uint8_t on[] = {0x90, 69, 127};
    unit.scheduleMIDIEventBlock()(AUEventSampleTimeImmediate, 0, 3, on);
    const auto midi = renderLeft(unit, 16, time);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(tail(midi, 2048), rate), 440.0, 0.5);
}

TEST_F(PolysynthNodes, AReplacedWaveformSoundsAtOnceALongerOneIsRefused)
{
    auto node = SXOscillatorBank::make(SXTable(SXTableType::sine, 0.0f, 1024), {});
    auto &unit = *node->internalAU;
    LogCapture log;
    // The node was made with 1024 samples, so 2048 are refused: one message is logged and the old
    // table stays in place.
    node->setWaveform(SXTable(SXTableType::sine, 0.0f, 2048));
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(node->waveform()->count(), 1024);

    node->setWaveform(SXTable(SXTableType::square, 0.0f, 1024));
    EXPECT_EQ(node->waveform()->type(), SXTableType::square);
    // The kernel already holds the square's first sample although nothing has been rendered, so
    // the swap doesn't wait for a cycle.
    EXPECT_EQ(unit.kernel().waveform.current()->table[0], -1.0f);
}

TEST_F(PolysynthNodes, TheHostsResetOfTheEngineNodeReachesAnFMBanksKernel)
{
    auto fm = SXFMOscillatorBank::make();
    auto &unit = *fm->internalAU;
    unit.allocateRenderResources();
    double time = 0;
    fm->play(60, 127, 261.63, 0);
    EXPECT_GT(sxtest::peak(renderLeft(unit, 4, time)), 0.1);
    // The reset goes through the engine's node rather than `fm->reset()`, the path a host takes.
    // The next cycle is exactly zero, so the note is cut off without a release.
    fm->avAudioUnit()->reset();
    EXPECT_EQ(sxtest::peak(renderLeft(unit, 1, time)), 0.0);
    EXPECT_EQ(unit.kernel().playingNotesCount, 0);
}

TEST_F(PolysynthNodes, AChordThroughTheEngineShowsItsThreeFundamentalsAndEndsInExactSilence)
{
    // The release is one-pole: 0.05 s falls below the end level (11.5 time constants) well
    // within the second.
    auto synth = SXOscillatorFilterSynth::make(SXTable(), {.envelope = {.releaseDuration = 0.05}, .filter = {}});
    SXManager::setOutput(synth);
    startOffline(512);
    const double frequencies[] = {261.63, 329.63, 392.0};
    const uint8_t notes[] = {60, 64, 67};
    for (int i = 0; i < 3; ++i) {
        synth->play(notes[i], 100, frequencies[i], 0);
    }
    const auto held = sxtest::renderOutput(22050);
    // Starts 8192 frames in, past the attacks. At this length the analysis resolves about 5.4 Hz,
    // far less than the distance between the notes.
    const std::span<const float> steady(held[0].data() + 8192, 8192);
    // The reference lies between the highest fundamental, 392 Hz, and the lowest octave, 523 Hz,
    // so it measures what leaks in from the notes.
    const double between = sxtest::magnitudeAt(steady, 480.0, rate); // no note there
    for (const double f : frequencies) {
        EXPECT_GT(sxtest::magnitudeAt(steady, f, rate), 10.0 * between) << f;
    }
    EXPECT_EQ(held[0], held[1]);
    for (const uint8_t note : notes) {
        // Notes are stopped by number; the frequency given to `play` plays no part in finding the
        // voice.
        synth->stop(note);
    }
    // 11.5 × 0.05 s is 0.575 s, so one second leaves more than 0.4 s to spare. A longer release
    // would need a longer wait here.
    sxtest::renderOutput(44100); // a second after the release
    const auto after = sxtest::renderOutput(4096);
    // Compared with zero exactly, not with a threshold: a finished voice has to be removed, since
    // one that went on decaying would leave tiny values. The count of playing notes confirms it.
    EXPECT_TRUE(std::all_of(after[0].begin(), after[0].end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(synth->internalAU->kernel().playingNotesCount, 0);
}

} // namespace
