// The sequencer engine's render step with 10,000 notes in a 4-beat loop: time per 512-frame
// cycle (every cycle scans every note and the sounding ones). And the first cycle of a start
// after a stop, which looks up what the windows before the stop sent for every item it owes.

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

// 1,000 events sent in the stretch served ahead before the stop, and the argument's number
// added there while stopped: 1,000 or 11,000 items in the stretch for the start to weigh.
void BM_SequencerEngineFirstCycleOfAStartAfterAStop(benchmark::State &state)
{
    const auto inStretch = [](int i, int count) { return 1.0 + 0.02 * i / count; }; // 22050 to 22491
    const int added = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        SXSequencerEngineDSPKernel kernel; // no target: the bookkeeping alone
        for (int i = 0; i < 1000; ++i) {
            kernel.addMIDIEvent(0xB0, std::uint8_t(i % 128), std::uint8_t(i / 128), inStretch(i, 1000));
        }
        kernel.seekTo(0);
        kernel.start();
        for (int k = 0; k < 44; ++k) { // the 44th serves 22016 to 22528
            kernel.process(512, 0);
        }
        kernel.stop();
        for (int i = 0; i < added; ++i) {
            kernel.addMIDIEvent(0xB1, std::uint8_t(i % 128), std::uint8_t(i / 128 % 128),
                                inStretch(i, added));
        }
        kernel.start();
        state.ResumeTiming();
        kernel.process(512, 0);
        benchmark::DoNotOptimize(kernel.positionInSamples.load());
    }
    state.counters["items_in_stretch"] = double(1000 + added);
}
BENCHMARK(BM_SequencerEngineFirstCycleOfAStartAfterAStop)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
