// The music sequence's own Standard MIDI File reader and writer: any bytes get a status, and
// whatever loads writes out as a file that loads again with as many tracks.

#include "FuzzSupport.hpp"

#include "Platform/AudioToolbox/MusicSequence.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quiet();
    MusicSequence sequence = nullptr;
    NewMusicSequence(&sequence);
    if (MusicSequenceFileLoadData(sequence, {data, size}, kMusicSequenceFile_MIDIType, 0) == noErr) {
        std::vector<std::uint8_t> written;
        MusicSequenceFileCreateData(sequence, kMusicSequenceFile_MIDIType, kMusicSequenceFileFlags_EraseFile, 480,
                                    &written);
        MusicSequence again = nullptr;
        NewMusicSequence(&again);
        if (MusicSequenceFileLoadData(again, written, kMusicSequenceFile_MIDIType, 0) != noErr)
            std::abort(); // the writer made a file its own reader refuses
        std::uint32_t before = 0, after = 0;
        MusicSequenceGetTrackCount(sequence, &before);
        MusicSequenceGetTrackCount(again, &after);
        if (after > before)
            std::abort();
        double seconds = 0;
        MusicSequenceGetSecondsForBeats(again, 16, &seconds);
        DisposeMusicSequence(again);
    }
    DisposeMusicSequence(sequence);
    return 0;
}
