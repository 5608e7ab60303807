// The MIDI-file reader: chunks, header fields, track events, meta events and the tempo track,
// and the offline host's score built from them.

#include "FuzzSupport.hpp"

#include "Score.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quiet();
    const auto path = fuzz::writeInput("input.mid", data, size);
    const SXMIDIFile file(path);
    (void)file.format();
    (void)file.numberOfTracks();
    (void)file.ticksPerBeat();
    (void)file.framesPerSecond();
    (void)file.ticksPerFrame();
    for (const auto &chunk : file.trackChunks()) {
        const SXMIDIFileTrack track(chunk);
        for (const auto &event : track.chunk.chunkEvents()) {
            (void)event.deltaTime();
            (void)event.positionInBeats();
            (void)event.messageBytes();
        }
        for (const auto &meta : track.metaEvents()) {
            (void)meta.description();
            (void)meta.name();
        }
        (void)track.channelEvents();
        (void)track.length();
        (void)track.name();
    }
    if (const auto tempo = file.tempoTrack()) {
        (void)tempo->tempo();
    }
    try {
        (void)TessalyRender::readScore(path);
    } catch (const TessalyRender::RenderError &) {
        // a refused file: the answer the reader owes it
    }
    return 0;
}
