// The sampler engine rendering a looped stereo sample with the filter on, per voice and sample.

#include "Sonorix/Engines/SXCoreSampler.hpp"

#include "bench/VoiceEngineBench.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double rate = 48000;
constexpr unsigned block = 512;

void SamplerVoices(benchmark::State &state)
{
    const int voiceCount = int(state.range(0));
    const bool juno = state.range(1) != 0;
    SonorixCore::SXCoreSampler engine;
    engine.init(rate);

    // Two seconds of a slightly detuned stereo pair, looped over its second half.
    const int frames = 96000;
    std::vector<float> planar(2 * size_t(frames));
    for (int i = 0; i < frames; ++i) {
        planar[size_t(i)] = float(0.5 * std::sin(2 * std::numbers::pi * 220.0 * i / rate));
        planar[size_t(frames + i)] = float(0.5 * std::sin(2 * std::numbers::pi * 220.5 * i / rate));
    }
    SXSampleDescriptor d;
    d.noteNumber = 57;
    d.noteFrequency = 220;
    d.minimumNoteNumber = 0;
    d.maximumNoteNumber = 127;
    d.isLooping = true;
    d.loopStartPoint = 0.5f;
    SXSampleDataDescriptor data{d, float(rate), false, 2, frames, planar.data()};
    engine.loadSampleData(data);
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

} // namespace

// 64 is every voice of the engine.
BENCHMARK(SamplerVoices)->ArgNames({"voices", "juno"})->ArgsProduct({{16, 64}, {0, 1}});
