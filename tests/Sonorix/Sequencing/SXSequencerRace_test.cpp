// The sequencer kernel edited from a caller thread while a render thread renders it. This file
// runs in the framework's test program, and again in a program of its own whose kernel is built
// with ThreadSanitizer, which reports any plain state the two threads share.

#include "Sonorix/Sequencing/Sequencer/SXSequencerEngineDSPKernel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

// A caller thread playing, stopping, seeking, stopping the notes, switching looping and editing
// against a render thread rendering cycles of 1 to 1,024 frames: what the caller writes, the
// render step reads through atomics or once no edit runs.
TEST(SequencerEngineKernel, EditsFromACallerThreadShareNoPlainStateWithTheRenderStep)
{
    SXSequencerEngineDSPKernel kernel; // no target: the bookkeeping alone
    kernel.length = 2.0;
    kernel.seekTo(0);
    kernel.start();
    std::atomic<bool> done{false};
    std::thread render([&] {
        std::mt19937 random(3);
        while (!done.load(std::memory_order_acquire)) {
            kernel.process(1 + random() % 1024, 0);
        }
    });
    std::mt19937 random(5);
    for (int i = 0; i < 4000; ++i) {
        const double beat = 0.25 * double(random() % 12);
        const auto key = std::uint8_t(60 + random() % 12);
        switch (random() % 12) {
        case 0:
            kernel.start();
            break;
        case 1:
            kernel.stop();
            break;
        case 2:
            kernel.seekTo(beat);
            break;
        case 3:
            kernel.stopPlayingNotes();
            break;
        case 4:
            kernel.addMIDIEvent(0x90, key, 100, beat);
            kernel.addMIDIEvent(0x80, key, 0, beat + 0.6);
            break;
        case 5:
            kernel.addMIDINote(key, 90, beat, 0.8);
            break;
        case 6:
            kernel.removeEvent(beat);
            kernel.removeNote(beat);
            break;
        case 7:
            kernel.length = 1.0 + double(random() % 3);
            break;
        case 8:
            kernel.setTempo(random() % 2 ? 120.0 : 170.0);
            break;
        case 9:
            kernel.loopEnabled = !kernel.loopEnabled.load();
            break;
        case 10:
            kernel.length = 1.0 + double(random() % 3);
            kernel.setTempo(kernel.tempo());
            break;
        default:
            kernel.clear();
            break;
        }
        (void)kernel.currentPosition();
    }
    done.store(true, std::memory_order_release);
    render.join();
}

} // namespace
