// The sequencer engine's render step with 10,000 notes in a 4-beat loop: time per 512-frame
// cycle (every cycle scans every note and the sounding ones).

#include "Sonorix/Sequencing/Sequencer/SXSequencerEngineDSPKernel.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_SequencerEngineTenThousandNotes(benchmark::State &state)
{
    SXSequencerEngineDSPKernel kernel; // no target: the scan and bookkeeping alone
    for (int i = 0; i < 10000; ++i) {
        kernel.addMIDINote(std::uint8_t(36 + i % 60), 100, 4.0 * i / 10000.0, 0.05);
    }
    kernel.start();
    for (auto _ : state) {
        kernel.process(512, 0);
        benchmark::DoNotOptimize(kernel.positionInSamples.load());
    }
    state.SetLabel("per 512-frame cycle");
}
BENCHMARK(BM_SequencerEngineTenThousandNotes)->Unit(benchmark::kMicrosecond);

} // namespace
