#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"
#include "Sonorix/MIDI/SXMIDIEvent.hpp"

#include <benchmark/benchmark.h>

#include <cstring>

// What the piano's render block does for every host MIDI event.
static void BM_EventFromThreeBytes(benchmark::State &state)
{
    const std::uint8_t bytes[] = {0x90, 0x3C, 0x64};
    for (auto _ : state) {
        SXMIDIEvent event(bytes, 0);
        benchmark::DoNotOptimize(event.noteNumber());
    }
}
BENCHMARK(BM_EventFromThreeBytes);

static void BM_ReadPacketOfNotes(benchmark::State &state)
{
    MIDIPacket packet{};
    for (int i = 0; i < 80; ++i) {
        packet.data[3 * i] = 0x90;
        packet.data[3 * i + 1] = static_cast<std::uint8_t>(i);
        packet.data[3 * i + 2] = 0x64;
    }
    packet.length = 240;
    for (auto _ : state) {
        SXMIDIPacketReader reader(packet);
        while (auto event = reader.next())
            benchmark::DoNotOptimize(event->channel());
    }
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_ReadPacketOfNotes);
