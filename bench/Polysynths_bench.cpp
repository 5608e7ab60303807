// Cost of the oscillator banks and filter synths: 32 held voices rendered through each unit's
// render block in 512-frame buffers at 44.1 kHz, reported as ns per voice-frame. To meet: the
// oscillator bank within 60 ns, the morphing filter synth within 200 ns.

#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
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

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string_view>

namespace {

// Compares polyphonic synth units by the cost of one voice for one frame. Each benchmark names a
// unit type, a component subtype and a function that uploads its waveforms, and renderVoices does
// the rest. It configures the unit, allocates render resources, starts the notes and then calls
// the render block repeatedly with an advancing timestamp. The result counts only if every note is
// still playing at the end, because the figure is divided by the full voice count.
constexpr AUAudioFrameCount kFrames = 512;
constexpr int kVoices = 32;

template <class Unit> void uploadSine(Unit &unit)
{
    const SXTable sine(SXTableType::sine);
    // The table is sized before it is filled, since the values below are written by index into it.
    unit.setupWaveform(int32_t(sine.count()));
    for (int64_t i = 0; i < sine.count(); ++i) {
        unit.setWaveformValue(sine[i], uint32_t(i));
    }
}

template <class Unit> void uploadMorph(Unit &unit)
{
    const SXTableType types[] = {SXTableType::triangle, SXTableType::square, SXTableType::sine,
                                 SXTableType::sawtooth};
    // Morphing units take four tables, each sized and filled under its own index, from triangle at
    // 0 to sawtooth at 3.
    for (uint32_t t = 0; t < 4; ++t) {
        const SXTable table(types[t]);
        unit.setupWaveform(t, int32_t(table.count()));
        for (int64_t i = 0; i < table.count(); ++i) {
            unit.setWaveform(t, table[i], uint32_t(i));
        }
    }
}

/// Holds 32 notes with vibrato (and, on filter synths, a moving LFO cutoff) and renders.
template <class Unit, class Prepare>
void renderVoices(benchmark::State &state, std::string_view subtype, Prepare prepare)
{
    // The sample rate is a shared setting, so it is set before the unit is made.
    SXSettings::setSampleRate(44100);
    auto unit = AUAudioUnit::make<Unit>(instrumentDescription(subtype), kAudioComponentInstantiation_Default);
    prepare(*unit);
    unit->setVibratoDepth(0.2f);
    unit->setVibratoRate(5);
    // The oscillator banks do not derive from SXFilterSynthAudioUnit; a plain if would still
    // compile these calls for them, so the branch is dropped at compile time.
    if constexpr (std::is_base_of_v<SXFilterSynthAudioUnit, Unit>) {
        unit->setFilterCutoffFrequency(3000);
        unit->setFilterLFODepth(0.5f);
        unit->setFilterLFORate(2);
        unit->setFilterEnvelopeStrength(0.5f);
    }
    // An audio unit sizes its buffers when render resources are allocated, so the maximum must be
    // set before that call.
    unit->setMaximumFramesToRender(kFrames);
    unit->allocateRenderResources();
    for (int v = 0; v < kVoices; ++v) {
        // The notes run from 36 to 67, all different, so no note is started twice.
        unit->startNote(uint8_t(36 + v), 100);
    }
    std::array<float, kFrames> left{}, right{};
    AudioBufferList list;
    list.mNumberBuffers = 2;
    AudioTimeStamp timestamp{};
    // The flag marks mSampleTime as the valid field of the timestamp; the loop moves it on by 512
    // per buffer so that time stays continuous for the unit.
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    for (auto _ : state) {
        // A render call may change the sizes or pointers in the list, so both entries are written
        // afresh each time.
        list.mBuffers[0] = {1, kFrames * 4, left.data()};
        list.mBuffers[1] = {1, kFrames * 4, right.data()};
        unit->renderBlock()(&flags, &timestamp, kFrames, 0, &list, nullptr);
        timestamp.mSampleTime += kFrames;
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    // If voices had ended or been refused, dividing by 32 would make the unit look cheaper than it
    // is, so the run is reported as an error instead.
    if (unit->kernelPtr()->playingNotesCount != kVoices) {
        state.SkipWithError("the voices did not all sound");
    }
    const double voiceFrames = double(state.iterations()) * kFrames * kVoices;
    state.SetItemsProcessed(int64_t(voiceFrames));
    // The rate flag divides by elapsed seconds and the invert flag turns the result over, so the
    // factor 1e-9 yields nanoseconds. For example, 1000 iterations are 16,384,000 voice-frames; in
    // 0.5 s that is about 30.5 ns each.
    state.counters["ns_per_voice_frame"] =
        benchmark::Counter(voiceFrames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Stands in for an upload where the unit is given no waveform, as with the PWM units.
template <class Unit> void none(Unit &) {}

void BM_SXOscillatorBank(benchmark::State &s)
{
    renderVoices<SXOscillatorBankAudioUnit>(s, "oscb", uploadSine<SXOscillatorBankAudioUnit>);
}
void BM_SXFMOscillatorBank(benchmark::State &s)
{
    renderVoices<SXFMOscillatorBankAudioUnit>(s, "fmob", uploadSine<SXFMOscillatorBankAudioUnit>);
}
void BM_SXPWMOscillatorBank(benchmark::State &s)
{
    renderVoices<SXPWMOscillatorBankAudioUnit>(s, "pwmb", none<SXPWMOscillatorBankAudioUnit>);
}
void BM_SXMorphingOscillatorBank(benchmark::State &s)
{
    renderVoices<SXMorphingOscillatorBankAudioUnit>(s, "morb",
                                                    uploadMorph<SXMorphingOscillatorBankAudioUnit>);
}
void BM_SXPhaseDistortionOscillatorBank(benchmark::State &s)
{
    renderVoices<SXPhaseDistortionOscillatorBankAudioUnit>(
        s, "phdb", uploadSine<SXPhaseDistortionOscillatorBankAudioUnit>);
}
void BM_SXOscillatorFilterSynth(benchmark::State &s)
{
    // The subtype is the same as the plain bank's; the template argument is what selects the
    // filter synth class.
    renderVoices<SXOscillatorFilterSynthAudioUnit>(s, "oscb", uploadSine<SXOscillatorFilterSynthAudioUnit>);
}
void BM_SXFMOscillatorFilterSynth(benchmark::State &s)
{
    renderVoices<SXFMOscillatorFilterSynthAudioUnit>(s, "fmob",
                                                     uploadSine<SXFMOscillatorFilterSynthAudioUnit>);
}
void BM_SXPWMOscillatorFilterSynth(benchmark::State &s)
{
    renderVoices<SXPWMOscillatorFilterSynthAudioUnit>(s, "pwmb", none<SXPWMOscillatorFilterSynthAudioUnit>);
}
void BM_SXMorphingOscillatorFilterSynth(benchmark::State &s)
{
    renderVoices<SXMorphingOscillatorFilterSynthAudioUnit>(
        s, "morb", uploadMorph<SXMorphingOscillatorFilterSynthAudioUnit>);
}
void BM_SXPhaseDistortionOscillatorFilterSynth(benchmark::State &s)
{
    renderVoices<SXPhaseDistortionOscillatorFilterSynthAudioUnit>(
        s, "phdb", uploadSine<SXPhaseDistortionOscillatorFilterSynthAudioUnit>);
}

} // namespace

// The time column shows one whole buffer of 512 * 32 = 16384 voice-frames, so 60 ns per
// voice-frame appears there as about 983 microseconds.
BENCHMARK(BM_SXOscillatorBank);
BENCHMARK(BM_SXFMOscillatorBank);
BENCHMARK(BM_SXPWMOscillatorBank);
BENCHMARK(BM_SXMorphingOscillatorBank);
BENCHMARK(BM_SXPhaseDistortionOscillatorBank);
BENCHMARK(BM_SXOscillatorFilterSynth);
BENCHMARK(BM_SXFMOscillatorFilterSynth);
BENCHMARK(BM_SXPWMOscillatorFilterSynth);
BENCHMARK(BM_SXMorphingOscillatorFilterSynth);
BENCHMARK(BM_SXPhaseDistortionOscillatorFilterSynth);
