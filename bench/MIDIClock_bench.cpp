#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITempoListener.hpp"

#include <benchmark/benchmark.h>

// One timing clock with full tempo histories: the statistics over every window, the
// regression, the averaging, the clock listener, and the main-queue turn that re-arms the
// watchdog.
static void BM_TempoListenerClockWithFullHistory(benchmark::State &state)
{
    SXSettings::setEnableLogging(false);
    HostClock::useManualTime(1'000'000);
    HostClock::setTimebase(1, 1);
    {
        auto tempo = SXMIDITempoListener::make(0.98, 1);
        const std::uint8_t start[] = {0xFA};
        const std::uint8_t clock[] = {0xF8};
        tempo->receivedMIDISystemCommand(start, std::nullopt, 0);
        std::uint64_t stamp = 1'000'000'000;
        for (int i = 0; i < 400; ++i) {
            tempo->receivedMIDISystemCommand(clock, std::nullopt, stamp += 20'833'333);
            DispatchQueue::runMainUntilIdle();
        }
        for (auto _ : state) {
            tempo->receivedMIDISystemCommand(clock, std::nullopt, stamp += 20'833'333);
            DispatchQueue::runMainUntilIdle();
        }
        benchmark::DoNotOptimize(tempo->tempo);
        state.counters["history"] = double(tempo->bpmStats.bpmHistory.size());
    }
    DispatchQueue::runMainUntilIdle();
    HostClock::useRealTime();
    SXSettings::resetToDefaults();
}
BENCHMARK(BM_TempoListenerClockWithFullHistory);
