/*
 * Times three separate steps in handling a note: building an event from raw bytes, walking a
 * packet that holds many messages, and passing a ready event to a listener. Inputs are built
 * before each timed loop, so only the step itself is measured, and every result goes through
 * DoNotOptimize to keep the compiler from removing the work.
 */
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
    // Fills 80 three-byte note-ons. The last one, i = 79, takes bytes 237 to 239, hence the length
    // of 240. Pitches stay below 0x80, so none can be mistaken for a status byte.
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
    // Counts messages rather than packets, 80 for each iteration.
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_ReadPacketOfNotes);

#include "Sonorix/MIDI/SXMIDI.hpp"

// The manager's dispatch of one note to one listener, as the MIDI thread runs it per event.
static void BM_DispatchNoteToListener(benchmark::State &state)
{
    struct Counting : SXMIDIListener {
        std::uint64_t notes = 0;
        void receivedMIDINoteOn(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID,
                                MIDITimeStamp) override
        {
            ++notes;
        }
    };
    auto midi = SXMIDI::make();
    auto listener = std::make_shared<Counting>();
    midi->addListener(listener);
    const auto event = SXMIDIEvent::noteOn(60, 100, 0);
    for (auto _ : state)
        midi->handleMIDIMessage(event, 1);
    benchmark::DoNotOptimize(listener->notes);
}
BENCHMARK(BM_DispatchNoteToListener);
