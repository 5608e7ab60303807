// Loading the piano layer for an offline render of a staccato phrase over five octaves, one
// velocity: every region it sounds read whole, and decoded only as far as its notes' held
// times (a quarter second) and a 0.1 s release let a voice read.

#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"
#include "TessalyPiano/Audio/TessalyPianoInstrument.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyPiano/DataModel/FileConstants.hpp"

#include <benchmark/benchmark.h>

namespace {

void loadPianoLayer(benchmark::State &state, double heldSeconds)
{
    setDebugPrintSink([](const std::string &) {});
    TessalyPianoAssetBundle::registerBuiltBundle();
    const auto folder = FileConstants::samplerInstrumentsPath();
    if (!folder) {
        state.SkipWithError("no asset bundle (is it built?)");
        return;
    }
    PlayedNotes notes;
    for (std::uint8_t key = 36; key <= 96; ++key) {
        notes.add(key, 64, heldSeconds);
    }
    const auto sampler = SXSampler::make(SXSampler::Parameters{});
    const VoiceReach reach{0.1, 2.5};
    for (auto _ : state) {
        loadSfzWithEmbeddedSpacesInSampleNames(*sampler, *folder, TessalyPianoInstrument::firstLayerMap, &notes,
                                               reach);
    }
}

void PianoLayerLoadWhole(benchmark::State &state)
{
    loadPianoLayer(state, PlayedNotes::unbounded);
}

void PianoLayerLoadHeldTimes(benchmark::State &state)
{
    loadPianoLayer(state, 0.25);
}

} // namespace

BENCHMARK(PianoLayerLoadWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(PianoLayerLoadHeldTimes)->Unit(benchmark::kMillisecond);
