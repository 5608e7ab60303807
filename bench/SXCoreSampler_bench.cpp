// The sampler engine per voice and sample: a looped stereo sample played by every voice with
// the filter on, and, as a piano plays, each voice its own sample with the filter off.

#include "Sonorix/Engines/SXCoreSampler.hpp"

#include "bench/VoiceEngineBench.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double rate = 48000;
constexpr unsigned block = 512;

// Two seconds of a slightly detuned stereo pair at the key's pitch, looped over its second
// half, for the keys from `lowest` to `highest`.
void loadSample(SonorixCore::SXCoreSampler &engine, int key, int lowest, int highest)
{
    const int frames = 96000;
    const double frequency = 440.0 * std::exp2((key - 69) / 12.0);
    std::vector<float> planar(2 * size_t(frames));
    for (int i = 0; i < frames; ++i) {
        planar[size_t(i)] = float(0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate));
        planar[size_t(frames + i)] =
            float(0.5 * std::sin(2 * std::numbers::pi * (frequency + 0.5) * i / rate));
    }
    SXSampleDescriptor d;
    d.noteNumber = key;
    d.noteFrequency = float(frequency);
    d.minimumNoteNumber = lowest;
    d.maximumNoteNumber = highest;
    d.isLooping = true;
    d.loopStartPoint = 0.5f;
    SXSampleDataDescriptor data{d, float(rate), false, 2, frames, planar.data()};
    engine.loadSampleData(data);
}

void SamplerVoices(benchmark::State &state)
{
    const int voiceCount = int(state.range(0));
    const bool juno = state.range(1) != 0;
    SonorixCore::SXCoreSampler engine;
    engine.init(rate);
    loadSample(engine, 57, 0, 127);
    engine.buildSimpleKeyMap();
    engine.isFilterEnabled = true;
    engine.isJunoFilter = juno;
    engine.voiceVibratoDepth = 0.1f;
    engine.setFilterAttackDurationSeconds(0.5f);
    for (int v = 0; v < voiceCount; ++v) {
        engine.playNote(unsigned(30 + v), 100);
    }
    sxbench::runVoiceEngine(state, engine, voiceCount, block);
    state.SetLabel(juno ? "two-section filter" : "one-section filter");
}

// Each voice reads its own sample, as the piano's chords do: many streams through memory.
void SamplerVoicesOwnSamples(benchmark::State &state)
{
    const int voiceCount = int(state.range(0));
    SonorixCore::SXCoreSampler engine;
    engine.init(rate);
    for (int v = 0; v < voiceCount; ++v) {
        loadSample(engine, 30 + v, 30 + v, 30 + v);
    }
    engine.buildKeyMap();
    for (int v = 0; v < voiceCount; ++v) {
        engine.playNote(unsigned(30 + v), 100);
    }
    sxbench::runVoiceEngine(state, engine, voiceCount, block);
}

} // namespace

// 64 is every voice of the engine; with 2 of them the chunk visits only the two that sound.
BENCHMARK(SamplerVoices)->ArgNames({"voices", "juno"})->ArgsProduct({{2, 16, 64}, {0, 1}});
BENCHMARK(SamplerVoicesOwnSamples)->ArgName("voices")->Arg(16)->Arg(64);
