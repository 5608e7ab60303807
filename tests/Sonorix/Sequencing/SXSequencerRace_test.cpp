// The sequencer kernel edited from a caller thread while a render thread renders it. This file
// runs in the framework's test program, and again in a program of its own whose kernel is built
// with ThreadSanitizer, which reports any plain state the two threads share.

#include "Sonorix/Sequencing/Sequencer/SXSequencerEngineDSPKernel.hpp"
#include "tests/support/TimedMIDIRecorder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <random>
#include <thread>

namespace {

// A caller thread playing, stopping, seeking, stopping the notes, switching looping and editing
// against a render thread rendering cycles of 1 to 1,024 frames, the kernel's and then its
// instrument's: what the caller writes, the render step reads through atomics or once no edit
// runs. Once the caller has stopped the track and its notes, nothing is left sounding and the
// sustain pedal its events press is up.
TEST(SequencerEngineKernel, EditsFromACallerThreadShareNoPlainStateWithTheRenderStep)
{
    SXSequencerEngineDSPKernel kernel;
    // Rendered on the render thread alone: the keys sounding, by channel and key, and the
    // note-ons that came.
    std::bitset<16 * 128> sounding;
    std::size_t noteOns = 0;
    bool pedalDown = false;
    sxtest::TimedMIDIRecorder instrument([&](std::int64_t, std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        if (const int type = s >> 4; type == 0x8 || type == 0x9) {
            const bool on = type == 0x9 && d2 > 0;
            sounding.set(std::size_t((s & 0x0F) * 128 + d1), on);
            noteOns += on ? 1 : 0;
        } else if (s == 0xB0 && d1 == 64) {
            pedalDown = d2 >= 64;
        }
    });
    kernel.targetAU = &instrument;
    kernel.length = 2.0;
    kernel.seekTo(0);
    kernel.start();
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> cycles{0};
    // Each kernel cycle serves the buffer the instrument renders next; the render thread leaves
    // the size of the last one it rendered, which the last cycle below is.
    std::uint32_t frames = 0;
    std::thread render([&] {
        std::mt19937 random(3);
        for (frames = 1 + random() % 1024; !done.load(std::memory_order_acquire);) {
            kernel.process(frames, 0);
            frames = 1 + random() % 1024;
            instrument.render(frames);
            cycles.fetch_add(1, std::memory_order_release);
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
            kernel.addMIDIEvent(0xB0, 64, 127, beat + 0.1);
            kernel.addMIDIEvent(0xB0, 64, 0, beat + 0.5);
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
        // A cycle or so between edits, as a host renders while a user edits.
        for (const std::uint64_t seen = cycles.load(std::memory_order_acquire);
             cycles.load(std::memory_order_acquire) == seen;) {
            std::this_thread::yield();
        }
    }
    done.store(true, std::memory_order_release);
    render.join();
    kernel.stop();
    kernel.stopPlayingNotes();
    kernel.process(frames, 0);
    for (int k = 0; k < 4; ++k) { // all that was served, however far past the buffer
        instrument.render(4096);
    }
    EXPECT_GT(noteOns, 0u);
    EXPECT_EQ(sounding.count(), 0u);
    EXPECT_FALSE(pedalDown);
}

} // namespace
