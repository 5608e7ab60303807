// The synth engine with all 32 voices sounding, per voice and sample; and the parts a voice
// spends its time in.

#include "Sonorix/Engines/EnsembleOscillator.hpp"
#include "Sonorix/Engines/FunctionTable.hpp"
#include "Sonorix/Engines/MultiStageFilter.hpp"
#include "Sonorix/Engines/SXCoreSynth.hpp"

#include "bench/VoiceEngineBench.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// Measures a whole synth engine with a chosen number of held voices, then an oscillator and a
// filter on their own. The engine run is handed to the shared runVoiceEngine helper, while the two
// parts are driven sample by sample in blocks here. All setup happens before the timed loops.
constexpr double rate = 48000;
constexpr unsigned block = 512;

void SynthVoices(benchmark::State &state)
{
    const int voiceCount = int(state.range(0));
    SonorixCore::SXCoreSynth engine;
    engine.init(rate);
    engine.vibratoDepth = 0.2f;                  // every chunk moves the pitch
    engine.setFilterAttackDurationSeconds(2.0f); // and the cutoff
    for (int v = 0; v < voiceCount; ++v) {
        const unsigned note = unsigned(36 + v);
        // The cast to int matters: note is unsigned, so 36 - 69 would wrap round instead of giving
        // -33. Note 36 comes out at about 65.4 Hz.
        engine.playNote(note, 100, float(440.0 * std::pow(2.0, (int(note) - 69) / 12.0)));
    }
    sxbench::runVoiceEngine(state, engine, voiceCount, block);
}

void EnsembleFourPhases(benchmark::State &state)
{
    SonorixCore::FunctionTable table;
    table.init(1024);
    table.sawtooth(0.2f);
    SonorixCore::WaveStack stack;
    stack.initStack(table.table.data(), 512);
    SonorixCore::EnsembleOscillator oscillator;
    // The oscillator is given a pointer to stack, which was itself built from the table's data, so
    // both are declared before it and outlive it.
    oscillator.init(rate, &stack);
    oscillator.setPhases(4);
    oscillator.spreadCents = 25;
    oscillator.setPanSpread(0.95f);
    oscillator.setFrequency(261.63f);
    float left = 0, right = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < block; ++i) {
            oscillator.getSamples(&left, &right, 0.7f);
        }
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    // This flag multiplies by the iteration count itself, so the value covers one block: 5.12
    // microseconds per iteration would read as 10 ns per sample.
    state.counters["ns_per_sample"] = benchmark::Counter(
        block * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void FilterTwoStages(benchmark::State &state)
{
    SonorixCore::MultiStageFilter filter;
    filter.init(rate);
    filter.setStages(2);
    // One filter serves all iterations and is set up once, so only process is timed.
    filter.setParameters(2000, 0.7);
    float x = 0.25f;
    for (auto _ : state) {
        for (unsigned i = 0; i < block; ++i) {
            x = filter.process(x == 0.25f ? -0.25f : 0.25f);
        }
        benchmark::DoNotOptimize(x);
    }
    state.counters["ns_per_sample"] = benchmark::Counter(
        block * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// 32 is every voice of the engine.
BENCHMARK(SynthVoices)->ArgName("voices")->Arg(8)->Arg(32);
BENCHMARK(EnsembleFourPhases);
BENCHMARK(FilterTwoStages);
