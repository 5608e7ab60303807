// The bank and filter-synth units and kernels: their trees, clamps, voice stages, the sound of
// each oscillator, a filter voice against the formulas computed on the same modules, ramps,
// key tracking and the mended faults (refused table writes, host reset, mono output).

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FMOscillatorBank/SXFMOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/SXFMOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/SXMorphingOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/SXOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/SXPWMOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/SXPhaseDistortionOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/MorphingOscillatorBank/SXMorphingOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/OscillatorBank/SXOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/PWMOscillatorBank/SXPWMOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/SXPhaseDistortionOscillatorBankAudioUnit.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The tests derive their expected figures from this sample rate. A 441 Hz note, for instance, has
// a cycle of exactly 100 frames.
constexpr double rate = 44100.0;
using FA = SXFilterSynthParameter;
using BA = SXBankParameter;

// The template argument picks the class, not the subtype: "oscb" makes both the bank and its
// filter synth, and the other pairs share a subtype in the same way.
template <class Unit> std::shared_ptr<Unit> makeUnit(std::string_view subtype)
{
    return AUAudioUnit::make<Unit>(instrumentDescription(subtype), kAudioComponentInstantiation_Default);
}

/// A table unit with the sine the nodes upload.
template <class Unit> std::shared_ptr<Unit> withSine(std::shared_ptr<Unit> unit, int64_t points = 4096)
{
    const SXTable sine(SXTableType::sine, 0.0f, points);
    // The table has to exist before the points are written, because a write without a table is
    // refused and only leaves a log line.
    unit->setupWaveform(int32_t(points));
    for (int64_t i = 0; i < points; ++i) {
        unit->setWaveformValue(sine[i], uint32_t(i));
    }
    // Handing the unit back lets the call wrap makeUnit in a single expression.
    return unit;
}

// The slot order is the order of the morph index: 0 triangle, 1 square, 2 sine, 3 sawtooth. The
// morph test builds its reference tables in the same order. All four share one size, as unequal
// tables leave the voices silent.
template <class Unit> std::shared_ptr<Unit> withMorphTables(std::shared_ptr<Unit> unit)
{
    const SXTableType types[] = {SXTableType::triangle, SXTableType::square, SXTableType::sine,
                                 SXTableType::sawtooth};
    for (uint32_t t = 0; t < 4; ++t) {
        const SXTable table(types[t], 0.0f, 4096);
        unit->setupWaveform(t, 4096);
        for (int64_t i = 0; i < 4096; ++i) {
            unit->setWaveform(t, table[i], uint32_t(i));
        }
    }
    return unit;
}

struct Stereo {
    std::vector<float> left, right;
};

/// Render calls one after another, into two fresh channels each. Allocating resets the
/// kernel, so the renderer allocates first and notes come after it.
struct Renderer {
    explicit Renderer(AUAudioUnit &u) : unit(u)
    {
        // A unit that is already allocated is left alone, so notes started on it survive the
        // making of a renderer.
        if (!unit.renderResourcesAllocated()) {
            unit.allocateRenderResources();
        }
    }
    // Held by reference, so the unit has to outlive the renderer.
    AUAudioUnit &unit;
    // Sample position of the next call. It advances by the frames rendered, so that calls follow
    // each other without a gap.
    double time = 0;
    Stereo operator()(AUAudioFrameCount frames)
    {
        const auto both = sxtest::renderCycle(unit, frames, time);
        time += frames;
        // Both channels come back in one sequence, left before right: with 512 frames, samples 0
        // to 511 are left and the rest are right.
        return {{both.begin(), both.begin() + frames}, {both.begin() + frames, both.end()}};
    }
    /// Many calls of `block` frames, joined.
    Stereo run(std::size_t frames, AUAudioFrameCount block = 512)
    {
        Stereo out;
        // Only whole blocks are rendered, so the result can be longer than asked: 44100 frames in
        // blocks of 512 become 87 calls and 44544 frames.
        for (std::size_t done = 0; done < frames; done += block) {
            const auto s = (*this)(block);
            out.left.insert(out.left.end(), s.left.begin(), s.left.end());
            out.right.insert(out.right.end(), s.right.begin(), s.right.end());
        }
        return out;
    }
};

// Drops the opening samples, where the envelope or filter is still settling. The span only views
// the vector, which must outlive it, and `from` must not exceed the size or the unsigned
// subtraction wraps.
std::span<const float> tail(const std::vector<float> &x, std::size_t from)
{
    return {x.data() + from, x.size() - from};
}

struct Polysynths : sxtest::GraphFixture {};

// Trees.

struct TreeRow {
    const char *identifier;
    const char *name;
    AUParameterAddress address;
    float min, max;
    AudioUnitParameterUnit unit;
    // True expects the readable, writable and logarithmic display flags together; false expects no
    // flags at all, not even readable.
    bool logarithmic;
    // The value a newly made unit must report before anything is set.
    float initial;
};

// Rows are matched by position, so they must stand in the order the tree publishes, which is not
// always address order: the FM filter synth lists address 18 after 25.
void expectTree(AUAudioUnit &unit, const std::vector<TreeRow> &rows)
{
    const auto parameters = unit.parameterTree()->allParameters();
    // A fatal check, because the loop indexes the parameters by row and would run past the end of
    // a shorter tree. It leaves only this helper, not the calling test.
    ASSERT_EQ(parameters.size(), rows.size());
    const AudioUnitParameterOptions logarithmic = kAudioUnitParameterFlag_IsReadable |
                                                  kAudioUnitParameterFlag_IsWritable |
                                                  kAudioUnitParameterFlag_DisplayLogarithmic;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto &p = *parameters[i];
        const auto &r = rows[i];
        SCOPED_TRACE(r.identifier);
        EXPECT_EQ(p.identifier(), r.identifier);
        EXPECT_EQ(p.displayName(), r.name);
        EXPECT_EQ(p.address(), r.address);
        EXPECT_EQ(p.minValue(), r.min);
        EXPECT_EQ(p.maxValue(), r.max);
        EXPECT_EQ(p.unit(), r.unit);
        EXPECT_EQ(p.flags(), r.logarithmic ? logarithmic : 0u);
        EXPECT_FLOAT_EQ(p.value(), r.initial);
    }
}

using U = AudioUnitParameterUnit;
// The rows up to address 6 are common to banks and filter synths. The detuning row must stay last,
// since filterRows() cuts it off by count.
const std::vector<TreeRow> bankRows = {
    {"attackDuration", "Attack", 0, 0, 1, U::Seconds, true, 0.1f},
    {"decayDuration", "Decay", 1, 0, 1, U::Seconds, true, 0.1f},
    {"sustainLevel", "Sustain Level", 2, 0, 1, U::Generic, true, 1.0f},
    {"releaseDuration", "Release", 3, 0, 1, U::Seconds, true, 0.1f},
    {"pitchBend", "Pitch Bend", 4, -48, 48, U::RelativeSemiTones, false, 0},
    {"vibratoDepth", "Vibrato Depth", 5, 0, 24, U::RelativeSemiTones, false, 0},
    {"vibratoRate", "Vibrato Rate", 6, 0, 600, U::Hertz, false, 0},
    {"detuningOffset", "Detuning Offset", 7, -100, 100, U::Cents, false, 0},
};

/// The bank's first seven, then the filter synth's own.
std::vector<TreeRow> filterRows()
{
    // Leaves out detuningOffset, because the filter synths use address 7 for the cutoff.
    std::vector<TreeRow> rows(bankRows.begin(), bankRows.begin() + 7);
    // Address 18 is left free between the LFO rate and the pitch envelope. Each derived synth puts
    // its own parameter there, such as the morph index or the FM carrier multiplier.
    rows.insert(
        rows.end(),
        {
            {"filterCutoffFrequency", "Filter Cutoff Frequency", 7, 0, 22050, U::Generic, false, 0.1f},
            {"filterResonance", "Filter Resonance", 8, 0, 0.99f, U::Generic, false, 0},
            {"filterAttackDuration", "Filter Attack Duration", 9, 0, 1, U::Generic, false, 0.1f},
            {"filterDecayDuration", "Filter Decay Duration", 10, 0, 1, U::Generic, false, 0.1f},
            {"filterSustainLevel", "Filter Sustain Level", 11, 0, 1, U::Generic, false, 1.0f},
            {"filterReleaseDuration", "Filter Release Duration", 12, 0, 1, U::Generic, false, 0.1f},
            {"filterEnvelopeStrength", "Filter Envelope Strength", 13, 0, 1, U::Generic, false, 0},
            {"filterKeyTracking", "Filter Key Tracking", 14, 0, 1, U::Generic, false, 0},
            {"filterVelocity", "Filter Velocity", 15, 0, 1, U::Generic, false, 0},
            {"filterLFODepth", "Filter LFO Depth", 16, 0, 1, U::Generic, false, 0},
            {"filterLFORate", "Filter LFO Rate", 17, 0, 600, U::Generic, false, 0},
            {"pitchADSRSemitones", "Pitch ADSR Semitones", 19, -100, 100, U::Generic, false, 0},
            {"pitchAttackDuration", "Pitch Attack Duration", 20, 0, 1, U::Generic, false, 0.002f},
            {"pitchDecayDuration", "Pitch Decay Duration", 21, 0, 1, U::Generic, false, 0.002f},
            {"pitchSustainLevel", "Pitch Sustain Level", 22, 0, 1, U::Generic, false, 0},
            {"pitchReleaseDuration", "Pitch Release Duration", 23, 0, 1, U::Generic, false, 0.002f},
            {"isMonophonic", "Is Monophonic", 24, 0, 1, U::Generic, false, 0},
            {"isLegato", "Is Legato", 25, 0, 1, U::Generic, false, 0},
        });
    return rows;
}

TEST_F(Polysynths, TheBankAndFilterSynthTreesPublishTheSharedParameters)
{
    expectTree(*makeUnit<SXOscillatorBankAudioUnit>("oscb"), bankRows);
    expectTree(*makeUnit<SXOscillatorFilterSynthAudioUnit>("oscb"), filterRows());

    // Copied so that the extra row does not leak into the shared list. The banks' own parameters
    // start at 8, right after the common 0 to 7.
    auto pulseBank = bankRows;
    pulseBank.push_back({"pulseWidth", "Pulse Width", 8, 0, 1, U::Generic, false, 0.5f});
    expectTree(*makeUnit<SXPWMOscillatorBankAudioUnit>("pwmb"), pulseBank);
    auto morph = filterRows();
    // Appended after isLegato although 18 is a lower address, because the order of publishing is
    // what expectTree compares.
    morph.push_back({"index", "Index", 18, 0, 1, U::Generic, false, 0});
    expectTree(*makeUnit<SXMorphingOscillatorFilterSynthAudioUnit>("morb"), morph);
}

TEST_F(Polysynths, TheFMFilterSynthKeepsItsParametersClearOfThePitchEnvelope)
{
    auto rows = filterRows();
    rows.push_back({"carrierMultiplier", "Carrier Multiplier", 18, 0, 1000, U::Generic, false, 1});
    // The gap at 18 holds one parameter only. The second and third go to 26 and 27, past isLegato,
    // since 19 and 20 belong to the pitch envelope.
    rows.push_back({"modulatingMultiplier", "Modulating Multiplier", 26, 0, 1000, U::Generic, false, 1});
    rows.push_back({"modulationIndex", "Modulation Index", 27, 0, 1000, U::Generic, false, 1});
    auto unit = makeUnit<SXFMOscillatorFilterSynthAudioUnit>("fmob");
    expectTree(*unit, rows);

    const auto tree = unit->parameterTree();
    // Writes the pitch envelope through the tree and then reads the FM members back from the
    // kernel. If they shared addresses 19 and 20, they would read 7 and 0.5 instead of their
    // initial 1.
    std::dynamic_pointer_cast<AUParameter>(tree->valueForKey("pitchADSRSemitones"))->setValue(7);
    std::dynamic_pointer_cast<AUParameter>(tree->valueForKey("pitchAttackDuration"))->setValue(0.5f);
    auto &kernel = unit->kernel();
    EXPECT_EQ(kernel.getParameter(FA::pitchADSRSemitones), 7.0f);
    EXPECT_EQ(kernel.getParameter(FA::pitchAttackDuration), 0.5f);
    EXPECT_EQ(kernel.getParameter(FA::memberSecond), 1.0f);
    EXPECT_EQ(kernel.getParameter(FA::memberThird), 1.0f);
}

// Clamps: the unit setter's and the tree's (kernel) path.

struct ClampRow {
    const char *what;
    // A factory rather than a unit, because each row needs two fresh ones.
    std::function<std::shared_ptr<SXPolysynthAudioUnit>()> make;
    AUParameterAddress address;
    float given;
    // Expected in the unit at once, and in the kernel after one render.
    float bySetter;
    // Expected in the kernel after the parameter tree was given the same value.
    float byTree;
};

TEST_F(Polysynths, ValuesAreClampedNeverRefused)
{
    const auto bank = [] { return makeUnit<SXOscillatorBankAudioUnit>("oscb"); };
    const auto filter = [] { return makeUnit<SXOscillatorFilterSynthAudioUnit>("oscb"); };
    // The two paths can have different limits. A bank bend of 40 stays 40 by the setter, which
    // stops at 48, but becomes 24 by the tree; -60 becomes -48 and -24. The filter synths stop at
    // 127 either way.
    const std::vector<ClampRow> rows = {
        {"bank bend", bank, BA::pitchBend, 40, 40, 24},
        {"bank bend down", bank, BA::pitchBend, -60, -48, -24},
        {"filter bend", filter, FA::pitchBend, 127, 127, 127},
        {"filter bend beyond", filter, FA::pitchBend, -200, -127, -127},
        {"FM high", [] { return makeUnit<SXFMOscillatorBankAudioUnit>("fmob"); }, 9, 1500, 1000, 1000},
        {"FM low", [] { return makeUnit<SXFMOscillatorFilterSynthAudioUnit>("fmob"); }, 27, -3, 0, 0},
        {"pulse high", [] { return makeUnit<SXPWMOscillatorBankAudioUnit>("pwmb"); }, 8, 1.5f, 1, 1},
        {"pulse low", [] { return makeUnit<SXPWMOscillatorFilterSynthAudioUnit>("pwmb"); }, 18, -0.2f, 0, 0},
        {"distortion below the range",
         [] { return makeUnit<SXPhaseDistortionOscillatorBankAudioUnit>("phdb"); }, 8, -0.5f, -0.5f, -0.5f},
        {"index", [] { return makeUnit<SXMorphingOscillatorBankAudioUnit>("morb"); }, 8, 4, 3, 3},
        {"filter velocity", filter, FA::filterVelocity, 2.5f, 2, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        auto unit = row.make();
        unit->setValue(row.address, row.given);
        EXPECT_EQ(unit->value(row.address), row.bySetter);
        // One short render comes before the kernel is read. The full value must be there after it,
        // where a ramp would still show the old one.
        sxtest::renderCycle(*unit, 16, 0);
        EXPECT_EQ(unit->kernelPtr()->value(row.address), row.bySetter); // at once, no ramp

        // A second unit, so that the value left by the setter cannot pass for the tree's result.
        auto viaTree = row.make();
        viaTree->parameter(row.address)->setValue(row.given);
        EXPECT_EQ(viaTree->kernelPtr()->getParameter(row.address), row.byTree);
    }
}

TEST_F(Polysynths, TheBankSetterBendsFortySemitonesTheTreeTwentyFour)
{
    for (const bool viaTree : {false, true}) {
        auto unit = withSine(makeUnit<SXOscillatorBankAudioUnit>("oscb"));
        // The bend is set before the renderer allocates, because a tree change after allocation
        // arrives as a ramp over several calls.
        if (viaTree) {
            unit->parameter(BA::pitchBend)->setValue(40);
        } else {
            unit->setPitchBend(40);
        }
        Renderer render{*unit};
        unit->startNote(45, 127, 110.0f);
        const auto sound = render.run(8192);
        // From 110 Hz the setter's 40 semitones give about 1108.7 Hz and the tree's 24 give 440
        // Hz. The cap at 22050 is not reached in either case.
        const double expected = std::min(110.0 * std::exp2((viaTree ? 24.0 : 40.0) / 12.0), 22050.0);
        EXPECT_NEAR(sxtest::zeroCrossingFrequency(tail(sound.left, 2048), rate) / expected, 1.0, 0.01)
            << viaTree;
    }
}

// Voices.

TEST_F(Polysynths, VoicesMoveThroughTheirStagesAndTheListEmptiesToExactSilence)
{
    auto unit = withSine(makeUnit<SXOscillatorBankAudioUnit>("oscb"));
    Renderer render{*unit};
    render(64); // allocated: note calls from here on wait for the next render
    // Calls made directly on the kernel act at once, so stages and list links can be checked
    // without a render in between. Calls through the unit are queued now that it is allocated.
    auto &k = unit->kernel();
    using S = SXPolysynthDSPKernel;
    // Builds a raw event. Passing a length of 2 still fills the third byte, so the kernel has to
    // go by the length to turn it down.
    const auto midi = [&](uint8_t a, uint8_t b, uint8_t c, uint16_t length = 3) {
        AUMIDIEvent event{};
        event.length = length;
        event.data[0] = a, event.data[1] = b, event.data[2] = c;
        k.handleMIDIEvent(event);
    };
    const auto stage = [&](int note) { return k.noteStates[note]->stage; };

    k.startNote(60, 100);
    k.startNote(62, 100);
    EXPECT_EQ(k.playingNotesCount, 2);
    EXPECT_EQ(k.playingNotes, k.noteStates[62].get()); // newest first
    render(256);
    // Bound before the retrigger, so the checks below look at the very same voice. The cast is
    // unchecked and holds because this kernel is the oscillator bank's.
    const auto &osc = static_cast<SXOscillatorBankDSPKernel::NoteState &>(*k.noteStates[60]).osc;
    const int32_t phase = osc.osc->phase;
    k.startNote(60, 50); // retrigger: one voice, phase kept
    EXPECT_EQ(k.playingNotesCount, 2);
    EXPECT_EQ(osc.osc->phase, phase);
    // Amplitude is the square of velocity over 127: for 50 that is 0.394 squared, about 0.155.
    EXPECT_FLOAT_EQ(osc.osc->amp, float((50.0 / 127.0) * (50.0 / 127.0)));

    k.stopNote(60);
    EXPECT_EQ(stage(60), S::stageRelease);
    // Note 60 is still in the list while it releases. Starting it again only turns its stage back,
    // so 62 stays at the head and 60 behind it, although 60 was started last.
    k.startNote(60, 100); // back on without a new start: it keeps its place
    EXPECT_EQ(stage(60), S::stageOn);
    EXPECT_EQ(k.playingNotes, k.noteStates[62].get());
    EXPECT_EQ(k.noteStates[62]->next, k.noteStates[60].get());

    k.stopNote(64); // not held
    EXPECT_EQ(stage(64), S::stageOff);
    midi(0x90, 128, 100);   // data byte out of range
    midi(0x91, 64, 100, 2); // two bytes
    unit->startNote(128, 100);
    // The start of note 128 went through the unit and is only looked at in a render, so the count
    // would prove nothing without this call.
    render(16);
    EXPECT_EQ(k.playingNotesCount, 2);

    // The high half of the status byte, 8, means note-off; the low half is the channel, here 3.
    midi(0x83, 60, 99); // note-off, any channel and release velocity
    EXPECT_EQ(stage(60), S::stageRelease);
    // A released voice leaves the list only when its tail has ended. Note 62 is still held, which
    // is why the count falls to 1 and not to 0.
    render.run(44100); // the 0.1 s release ends well within a second
    EXPECT_EQ(k.playingNotesCount, 1);
    EXPECT_EQ(stage(60), S::stageOff);

    midi(0xB0, 123, 0); // all notes off: at once, no tail
    EXPECT_EQ(k.playingNotesCount, 0);
    EXPECT_EQ(k.playingNotes, nullptr);
    EXPECT_EQ(stage(62), S::stageOff);
    const auto after = render(512);
    // Compared with exact zero, without a tolerance: even the faint end of a release tail would
    // fail here.
    EXPECT_TRUE(std::all_of(after.left.begin(), after.left.end(), [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(std::all_of(after.right.begin(), after.right.end(), [](float s) { return s == 0.0f; }));
}

// Sound.

/// Instant envelope: the voice sits at its sustain of 1 after a few frames.
template <class Unit> void flatEnvelope(Unit &unit)
{
    // The release time keeps its initial value, which is enough because the tests using this
    // helper never stop their notes.
    unit.setAttackDuration(0);
    unit.setDecayDuration(0);
    unit.setSustainLevel(1);
}

TEST_F(Polysynths, AFullVelocityNoteIsHalfTheTableOnBothChannelsAndVelocityScalesBySquare)
{
    auto unit = withSine(makeUnit<SXOscillatorBankAudioUnit>("oscb"));
    flatEnvelope(*unit);
    Renderer render{*unit};
    unit->startNote(69, 127, 441.0f);
    const auto loud = render.run(8192);
    EXPECT_EQ(loud.left, loud.right);
    // Velocity 127 gives an amplitude of 1, and the output is scaled by 0.5, so a sine of peak 1
    // comes out at 0.5.
    EXPECT_NEAR(sxtest::peak(tail(loud.left, 1024)), 0.5, 1e-3);
    EXPECT_NEAR(sxtest::rms(tail(loud.left, 1024)), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(tail(loud.left, 1024), rate), 441.0, 0.5);

    // No stop is needed first, as starting the same note number again reuses its voice.
    unit->startNote(69, 64, 441.0f); // same voice, new amplitude
    const auto soft = render.run(8192);
    const double ratio = sxtest::rms(tail(soft.left, 1024)) / sxtest::rms(tail(loud.left, 1024));
    // 64/127 is about 0.504 and its square about 0.254, far enough from the linear ratio to tell
    // the two laws apart.
    EXPECT_NEAR(ratio, (64.0 / 127.0) * (64.0 / 127.0), 1e-3);
}

TEST_F(Polysynths, ThePulseFilterSynthScalesLinearlyWithVelocity)
{
    std::vector<double> levels;
    // Each velocity gets its own unit, so the second level is not coloured by filter or envelope
    // state left from the first.
    for (const uint8_t velocity : {127, 64}) {
        auto unit = makeUnit<SXPWMOscillatorFilterSynthAudioUnit>("pwmb");
        flatEnvelope(*unit);
        // The cutoff is opened fully so that the filter takes as little as possible from the level
        // being measured.
        unit->setFilterCutoffFrequency(22050);
        Renderer render{*unit};
        unit->startNote(57, velocity, 220.0f);
        levels.push_back(sxtest::rms(tail(render.run(8192).left, 2048)));
    }
    // Guards the ratio below, which would mean nothing if the louder note were almost silent.
    EXPECT_GT(levels[0], 0.1);
    // Linear scaling expects about 0.504 here, where the sine bank above gives about 0.254 for the
    // same velocities.
    EXPECT_NEAR(levels[1] / levels[0], 64.0 / 127.0, 2e-3);
}

TEST_F(Polysynths, FMWithIndexZeroAndCarrierTwoSoundsAnOctaveUp)
{
    auto unit = withSine(makeUnit<SXFMOscillatorBankAudioUnit>("fmob"));
    flatEnvelope(*unit);
    // With no modulation only the carrier is left, a plain sine at 220 × 2 = 440 Hz, so frequency
    // and peak can be checked as for a simple oscillator.
    unit->setModulationIndex(0);
    unit->setCarrierMultiplier(2);
    Renderer render{*unit};
    unit->startNote(57, 127, 220.0f);
    const auto sound = render.run(8192);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(tail(sound.left, 1024), rate), 440.0, 0.5);
    EXPECT_NEAR(sxtest::peak(tail(sound.left, 1024)), 0.5, 2e-3);
}

TEST_F(Polysynths, TheMorphIndexPlaysEachTableAloneAndHalfwayAnEvenMix)
{
    const SXTable tables[] = {SXTable(SXTableType::triangle), SXTable(SXTableType::square),
                              SXTable(SXTableType::sine), SXTable(SXTableType::sawtooth)};
    // 441 Hz: a cycle of exactly 100 frames, read from phase 0 at the note's start.
    const auto expected = [&](float index, std::size_t n) {
        // Each frame moves 0.01 of a cycle, or 40.96 table points. Frame 1025 is 10.25 cycles in,
        // which leaves 0.25 and reads point 1024.
        const double phase = std::fmod(double(n) * 441.0 / rate, 1.0) * 4096.0;
        const auto point = [&](const SXTable &t) { return t[int64_t(phase) % 4096]; };
        // The whole part of the index picks the lower table and the fraction is the share of the
        // next. Index 0.5 gives k = 0 and f = 0.5, half triangle and half square.
        const int k = std::min(int(index), 3);
        const float f = index - float(k);
        const float a = point(tables[k]);
        // At index 3 there is no next table, so the last one stands in for both sides and nothing
        // is read past the array.
        const float b = k < 3 ? point(tables[k + 1]) : a;
        return 0.5 * ((1.0f - f) * a + f * b);
    };
    for (const float index : {0.0f, 1.0f, 2.0f, 3.0f, 0.5f}) {
        SCOPED_TRACE(index);
        auto unit = withMorphTables(makeUnit<SXMorphingOscillatorBankAudioUnit>("morb"));
        flatEnvelope(*unit);
        unit->setIndex(index);
        Renderer render{*unit};
        unit->startNote(69, 127, 441.0f);
        const auto sound = render.run(4096);
        double error = 0;
        std::size_t compared = 0;
        // The opening frames are skipped, but n still counts from the note's start, so the
        // expected phase stays in step with the sound.
        for (std::size_t n = 1024; n < sound.left.size(); ++n) {
            error += std::pow(sound.left[n] - expected(index, n), 2.0);
            ++compared;
        }
        // Table points are read between the exact phases; square edges cost the most.
        EXPECT_LT(std::sqrt(error / double(compared)), 0.03);
    }
}

TEST_F(Polysynths, FullPhaseDistortionReadsTheFirstHalfOfTheTableMinusOneTheSecond)
{
    for (const float amount : {1.0f, -1.0f}) {
        auto unit = withSine(makeUnit<SXPhaseDistortionOscillatorBankAudioUnit>("phdb"));
        flatEnvelope(*unit);
        unit->setPhaseDistortion(amount);
        Renderer render{*unit};
        unit->startNote(57, 127, 220.0f);
        // Kept in a named variable because the span below views its samples for the rest of the
        // loop; a temporary would be gone by then.
        const auto rendered = render.run(8192);
        const auto sound = tail(rendered.left, 1024);
        const auto [low, high] = std::minmax_element(sound.begin(), sound.end());
        if (amount > 0) { // the sine's first half: never below 0
            EXPECT_GE(*low, -1e-6f);
            EXPECT_NEAR(*high, 0.5, 1e-3);
        } else {
            EXPECT_LE(*high, 1e-6f);
            EXPECT_NEAR(*low, -0.5, 1e-3);
        }
    }
}

// The filter voice against its formulas, computed on separate instances of the same modules.

TEST_F(Polysynths, TwoFilterSynthRendersWithVibratoAndLFOMatchTheFormulasBitForBit)
{
    auto unit = withSine(makeUnit<SXOscillatorFilterSynthAudioUnit>("oscb"));
    unit->setVibratoDepth(0.7f);
    unit->setVibratoRate(13);
    unit->setPitchBend(3);
    unit->setFilterCutoffFrequency(1800);
    unit->setFilterResonance(0.4f);
    unit->setFilterEnvelopeStrength(0.6f);
    unit->setFilterLFODepth(0.8f);
    unit->setFilterLFORate(9);
    unit->setFilterAttackDuration(0.002f);
    Renderer render{*unit};
    // Allocates the unit before the note is queued and moves the modulation counter on, so the
    // formulas are tested from a start other than zero.
    render(8);
    unit->startNote(60, 100, 261.0f);
    std::vector<float> rendered;
    // Two calls are needed to cover the step of the modulation counter between calls, which one
    // call would not show.
    for (int call = 0; call < 2; ++call) {
        const auto s = render(64);
        rendered.insert(rendered.end(), s.left.begin(), s.left.end());
    }

    sp_data *sp = nullptr;
    sp_create(&sp);
    // The reference must run at the unit's rate, since envelope times, oscillator steps and the
    // filter all depend on it. It is set before the modules are initialised.
    sp->sample_rate = int32_t(rate);
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, 4096);
    const SXTable sine(SXTableType::sine, 0.0f, 4096);
    std::copy(sine.begin(), sine.end(), ft->table);
    sp_adsr *adsr = nullptr, *filterAdsr = nullptr;
    sp_osc *osc = nullptr;
    sp_moogladder *ladder = nullptr;
    sp_adsr_create(&adsr), sp_adsr_create(&filterAdsr), sp_osc_create(&osc), sp_moogladder_create(&ladder);
    // Initialising writes each module's default settings, so the values below have to be assigned
    // afterwards.
    sp_adsr_init(sp, adsr), sp_adsr_init(sp, filterAdsr), sp_osc_init(sp, osc, ft, 0),
        sp_moogladder_init(sp, ladder);
    // The unit's amplitude envelope was not touched above, so these are the initial values its
    // tree publishes.
    adsr->attack = 0.1f, adsr->decay = 0.1f, adsr->sustain = 1.0f, adsr->release = 0.1f;
    filterAdsr->attack = 0.002f, filterAdsr->decay = 0.1f, filterAdsr->sustain = 1.0f,
    filterAdsr->release = 0.1f;
    ladder->res = 0.4f;
    // Velocity 100 gives (100/127) squared, about 0.62.
    osc->amp = float((100.0 / 127.0) * (100.0 / 127.0));
    float gate = 1.0f;
    // The three semitone bend is applied once, 261 × 2^(3/12), about 310.4 Hz. The vibrato then
    // varies around that.
    const float fb = 261.0f * std::exp2f(3.0f / 12.0f);
    std::vector<float> reference;
    uint64_t running = 4; // the first 8-frame call moved it by 4
    for (int call = 0; call < 2; ++call) {
        for (uint64_t i = 0; i < 64; ++i) {
            // Within a call the counter rises by one per frame, but between calls it moves by half
            // the frames. The first call therefore covers 4 to 67 and the second starts at 36.
            const uint64_t n = running + i;
            const float theta = float(double(4 * n) * M_PI * 13.0 / 44100.0);
            // The depth is in semitones, so 0.7/12 is the largest swing in octaves. The frequency
            // has to be set before the oscillator computes this frame's sample.
            osc->freq = fb * std::exp2f(0.7f / 12.0f * std::sin(theta));
            float amp = 0, s = 0, env = 0, y = 0;
            sp_adsr_compute(sp, adsr, &gate, &amp);
            sp_osc_compute(sp, osc, nullptr, &s);
            const float lfoTheta = float(double(4 * n) * M_PI * 9.0 / 44100.0);
            // The LFO depth is in octaves: 0.8 sweeps the 1800 Hz cutoff between about 1034 and
            // 3134 Hz, well inside the clamp.
            const float c =
                std::min(std::max(1800.0f * std::exp2f(0.8f * std::sin(lfoTheta)), 0.0f), 22050.0f);
            sp_adsr_compute(sp, filterAdsr, &gate, &env);
            env = env * 0.6f;
            // The envelope opens the filter through the room left above the cutoff. With c at 1800
            // and the envelope full at 0.6, that is 1800 + 20250 × 0.6 = 13950 Hz.
            ladder->freq = std::min(std::max(c + (22050.0f - c) * env, 0.0f), 22050.0f);
            sp_moogladder_compute(sp, ladder, &s, &y);
            // The frames are compared exactly, so the float types and the order of operations
            // matter: regrouping a product or computing in double can change the last bit.
            reference.push_back((0.0f + amp * y) * 0.5f);
        }
        running += 32;
    }
    // Everything is freed before the fatal checks below, which return from the test at once and
    // would otherwise leak the modules.
    sp_adsr_destroy(&adsr), sp_adsr_destroy(&filterAdsr), sp_osc_destroy(&osc),
        sp_moogladder_destroy(&ladder);
    sp_ftbl_destroy(&ft);
    sp_destroy(&sp);

    ASSERT_EQ(rendered.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        // Fatal on purpose: the modules carry state from frame to frame, so the earliest mismatch
        // is the useful one and later ones tend to follow from it.
        ASSERT_EQ(rendered[i], reference[i]) << "frame " << i;
    }
    // Two silent buffers would also match bit for bit, so some sound is required as well.
    EXPECT_GT(sxtest::peak(rendered), 0.0);
}

// Ramps: one step per render call.

TEST_F(Polysynths, ATreeChangeAfterAllocationTakesEightCallsOfAnyLengthAndTheNinthIsTheNewValue)
{
    auto unit = makeUnit<SXPWMOscillatorBankAudioUnit>("pwmb");
    Renderer render{*unit};
    // Allocates the unit, because the ramp under test applies to tree changes made after that.
    render(32);
    const float before = unit->kernel().value(8);
    unit->parameter(8)->setValue(0.9f); // 0.0002 s at 44.1 kHz: 8 frames, so 8 steps
    // The lengths are mixed, with 300 frames early on, to show that calls are counted and not
    // frames: 300 frames alone are far more than the 8 of the ramp.
    const AUAudioFrameCount lengths[] = {1, 300, 7, 64, 512, 2, 33, 100, 5};
    float last = before;
    for (int call = 0; call < 9; ++call) {
        render(lengths[call]);
        const float now = unit->kernel().value(8);
        // Call 0 still reads the old width, calls 1 to 7 must rise strictly and stay below 0.9,
        // and call 8, the ninth, must hit 0.9 exactly.
        if (call == 0) {
            EXPECT_EQ(now, before) << "a ramp starts from the old value";
        } else if (call < 8) {
            EXPECT_GT(now, last) << call;
            EXPECT_LT(now, 0.9f) << call;
        } else {
            EXPECT_EQ(now, 0.9f);
        }
        last = now;
    }
}

// Key tracking.

TEST(PolysynthKeyTracking, RaisesTheCutoffAboveTheLowCOnly)
{
    struct Row {
        float bent, cutoff, tracking, expected, tolerance;
    };
    // The offset is the room above the cutoff times a curve of the pitch's ratio to the low C,
    // times the tracking. The last row halves both the room and the tracking, so 430.7 becomes a
    // quarter, 107.7.
    const Row rows[] = {
        {261.62f, 0, 1, 430.7f, 0.5f},        // r = 2: 22050 / 3.33 × (2^(1/11) − 1)
        {130.81f, 0, 1, 0, 0},                // at the low C
        {100.0f, 0, 1, 0, 0},                 // below it
        {1000.0f, 22050, 1, 0, 0},            // an open filter has nowhere to go
        {261.62f, 0, 0, 0, 0},                // no tracking
        {261.62f, 11025, 0.5f, 107.7f, 0.2f}, // half the room, half the tracking
    };
    for (const auto &r : rows) {
        EXPECT_NEAR(SXPolysynth::keyTrackingOffset(r.bent, r.cutoff, r.tracking), r.expected, r.tolerance)
            << r.bent << " " << r.cutoff << " " << r.tracking;
    }
}

// Mended faults.

TEST_F(Polysynths, TableWritesOutsideTheTablesAreRefusedWithALogLine)
{
    // Made before the units, so that it catches their log lines from the start.
    LogCapture log;
    auto unit = makeUnit<SXOscillatorBankAudioUnit>("oscb");
    unit->setWaveformValue(1.0f, 0); // no table yet
    unit->setupWaveform(16);
    // A table of 16 has the points 0 to 15. Index 16 is the extra guard point, which exists in
    // memory but is not open to writes.
    unit->setWaveformValue(1.0f, 16);
    unit->setWaveformValue(0.25f, 15);
    const sp_ftbl *table = unit->kernel().waveform.current();
    EXPECT_EQ(table->table[16], 0.0f); // the guard point is untouched
    EXPECT_EQ(table->table[15], 0.25f);

    auto morph = makeUnit<SXMorphingOscillatorBankAudioUnit>("morb");
    morph->setupWaveform(4, 16);
    morph->setWaveform(7, 1.0f, 0);
    morph->setWaveform(0, 1.0f, 0); // slot 0 not set up
    // Two lines come from the bank, for the write without a table and for index 16. Three come
    // from the morph unit, for setting up slot 4, writing slot 7 and writing the empty slot 0.
    EXPECT_EQ(log.messages().size(), 5u);
}

TEST_F(Polysynths, MorphTablesOfUnequalSizeOrMissingLeaveTheVoicesSilent)
{
    LogCapture log;
    for (const bool missing : {false, true}) {
        auto unit = makeUnit<SXMorphingOscillatorBankAudioUnit>("morb");
        // One round sets up four tables with the last at half size, the other leaves the last slot
        // out.
        for (uint32_t t = 0; t < (missing ? 3u : 4u); ++t) {
            const int32_t size = t == 3 ? 2048 : 4096;
            unit->setupWaveform(t, size);
            for (int32_t i = 0; i < size; ++i) {
                // Filled with ones, so that a voice reading any of these tables would be heard.
                unit->setWaveform(t, 1.0f, uint32_t(i));
            }
        }
        Renderer render{*unit};
        unit->startNote(60, 127);
        const auto sound = render.run(2048);
        EXPECT_EQ(sxtest::peak(sound.left), 0.0) << missing;
    }
    EXPECT_EQ(log.messages().size(), 1u); // the unequal size is logged when it happens
}

TEST_F(Polysynths, AHostResetSilencesAnFMBankAtTheNextRender)
{
    auto unit = withSine(makeUnit<SXFMOscillatorBankAudioUnit>("fmob"));
    Renderer render{*unit};
    unit->startNote(60, 127);
    unit->startNote(64, 127);
    // The bank must be heard before the reset, or the silence afterwards would prove nothing.
    EXPECT_GT(sxtest::peak(render.run(2048).left), 0.1);
    unit->reset();
    // The reset is carried out in this render, so the voice count is read only after it.
    const auto after = render(512);
    EXPECT_EQ(unit->kernel().playingNotesCount, 0);
    EXPECT_EQ(sxtest::peak(after.left), 0.0);
}

TEST_F(Polysynths, AMonoOutputRendersWithoutTouchingASecondBuffer)
{
    auto unit = withSine(makeUnit<SXOscillatorBankAudioUnit>("oscb"));
    (*unit->outputBusses())[0]->setFormat(AVAudioFormat(rate, 1));
    // The mono format is set before allocation. The shared renderer is not used here because it
    // expects two channels.
    unit->allocateRenderResources();
    unit->startNote(60, 127);
    // The prefilled values work as markers: ones left in the mono buffer or a changed seven in the
    // stray one give a wrong write away.
    std::vector<float> mono(256, 1.0f), stray(256, 7.0f);
    AudioBufferList list;
    // The list declares one buffer, although a second entry is filled in below. A kernel that
    // wrote two channels regardless of the count would overwrite the sevens there.
    list.mNumberBuffers = 1;
    list.mBuffers[0] = {1, 256 * sizeof(float), mono.data()};
    list.mBuffers[1] = {1, 256 * sizeof(float), stray.data()};
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = 0;
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(unit->renderBlock()(&flags, &timestamp, 256, 0, &list, nullptr), noErr);
    EXPECT_GT(sxtest::peak(mono), 0.0);
    // Shows that the ones were replaced and not added to. After 256 frames, about 5.8 ms, the 0.1
    // s attack is also still far from full level.
    EXPECT_LT(sxtest::peak(mono), 0.5);
    EXPECT_TRUE(std::all_of(stray.begin(), stray.end(), [](float s) { return s == 7.0f; }));
}

TEST_F(Polysynths, RenderingNotesAllocatesNothingAlsoWhenPulseVoicesStartAfresh)
{
    auto filter = makeUnit<SXPWMOscillatorFilterSynthAudioUnit>("pwmb");
    auto morph = withMorphTables(makeUnit<SXMorphingOscillatorFilterSynthAudioUnit>("morb"));
    // Tables, render resources and sample buffers are all prepared before the counting starts,
    // since those steps may allocate.
    filter->allocateRenderResources();
    morph->allocateRenderResources();
    std::vector<float> samples(512);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    AudioTimeStamp timestamp;
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    const auto render = [&](AUAudioUnit &unit, double time) {
        // The buffer entries are filled in again for every call, so each render starts from the
        // same pointers and sizes.
        list.mBuffers[0] = {1, 256 * sizeof(float), samples.data()};
        list.mBuffers[1] = {1, 256 * sizeof(float), samples.data() + 256};
        timestamp.mSampleTime = time;
        unit.renderBlock()(&flags, &timestamp, 256, 0, &list, nullptr);
    };
    AUMIDIEvent off{};
    off.length = 3;
    // All notes off ends the voices at once, so the next round starts each note afresh instead of
    // retriggering a held one.
    off.data[0] = 0xB0, off.data[1] = 123;
    const auto allocations = sxtest::allocationsDuring([&] {
        for (int round = 0; round < 3; ++round) {
            // Fourteen notes, 40 to 79 in steps of three, are started on each unit before its
            // render, so the queued starts are counted too.
            for (uint8_t note = 40; note < 80; note += 3) {
                filter->startNote(note, 100);
                morph->startNote(note, 100);
            }
            render(*filter, 256.0 * round);
            render(*morph, 256.0 * round);
            filter->kernel().handleMIDIEvent(off);
            morph->kernel().handleMIDIEvent(off);
        }
    });
    EXPECT_EQ(allocations.cpp, 0u);
    EXPECT_EQ(allocations.c, 0u);
}

} // namespace
