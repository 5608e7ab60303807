// The whole piano unit as a host drives it, rendered at 48 kHz in 512-frame buffers through
// the host render block, default preset: a dense passage (eight-note chords under the sustain
// pedal, up to 64 voices sounding) and a quiet one (one note a second). Each reports the
// real-time factor (seconds of audio per second of CPU) and nanoseconds per frame.

#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoComponent.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr AUAudioFrameCount kFrames = 512;
// Integer division: 93.75 becomes 93, so one iteration renders 47,616 frames, or 0.992 seconds of
// audio.
constexpr int kBuffersPerSecond = int(kRate) / int(kFrames);

// Registers what the piano needs before asking for it by its component description. Returns null
// if no unit was made or if it is of another type.
std::shared_ptr<TessalyPiano_AudioUnit> hostPiano()
{
    setDebugPrintSink([](const std::string &) {});
    FileManager::defaultManager().setContainerRoot(std::filesystem::temp_directory_path() / "tessaly-bench");
    TessalyPianoAssetBundle::registerBuiltBundle();
    Conductor::installAsPianoSoundEngine();
    TessalyPianoComponent::registerAudioUnit();
    AVAudioSession::sharedInstance().setHardwareSampleRate(kRate);
    std::shared_ptr<AUAudioUnit> made;
    // made is read straight after this call, so the handler has to have run by the time
    // instantiate returns.
    AUAudioUnit::instantiate(TessalyPianoComponent::componentDescription(), kAudioComponentInstantiation_Default,
                             [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError>) { made = unit; });
    auto piano = std::dynamic_pointer_cast<TessalyPiano_AudioUnit>(made);
    if (piano) {
        (*piano->outputBusses())[0]->setFormat(AVAudioFormat(kRate, 2));
        // The frame limit, like the bus format, has to be set before the render resources are
        // allocated.
        piano->setMaximumFramesToRender(kFrames);
        piano->allocateRenderResources();
    }
    return piano;
}

// Plays `notes(buffer, midi)` before each buffer; reports the real-time factor.
template <class Notes> void renderPassage(benchmark::State &state, Notes notes)
{
    const auto piano = hostPiano();
    if (!piano) {
        state.SkipWithError("the piano could not be hosted (is the asset bundle built?)");
        return;
    }
    std::vector<float> left(kFrames), right(kFrames);
    double time = 0;
    // Captures time by reference, so an offset counts from the start of the buffer about to be
    // rendered. Offsets below kFrames fall inside that buffer.
    const auto midi = [&](int offset, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        const std::uint8_t bytes[3] = {a, b, c};
        piano->scheduleMIDIEventBlock()(AUEventSampleTime(time) + offset, 0, 3, bytes);
    };
    std::int64_t frames = 0;
    int buffer = 0;
    for (auto _ : state) {
        // buffer is not reset between iterations, so a passage carries on across them instead of
        // starting again.
        for (int i = 0; i < kBuffersPerSecond; ++i, ++buffer) {
            notes(buffer, midi);
            // Rebuilt for each buffer, so every render starts with these pointers and full sizes
            // of 2,048 bytes, whatever the last call left in the list.
            AudioBufferList list;
            list.mNumberBuffers = 2;
            list.mBuffers[0] = {1, kFrames * 4, left.data()};
            list.mBuffers[1] = {1, kFrames * 4, right.data()};
            AudioTimeStamp stamp{time, 0, 1.0, kAudioTimeStampSampleTimeValid};
            AudioUnitRenderActionFlags flags = 0;
            benchmark::DoNotOptimize(piano->renderBlock()(&flags, &stamp, kFrames, 0, &list, {}));
            benchmark::ClobberMemory();
            time += kFrames;
            frames += kFrames;
        }
        // Messages from the render side are delivered once per iteration, with the clock stopped.
        state.PauseTiming();
        piano->deliverRenderThreadMessages();
        state.ResumeTiming();
    }
    // Uses the frames really rendered, so the rounding in kBuffersPerSecond does not distort it:
    // 0.992 seconds of audio in 5 ms gives about 198.
    state.counters["real_time_factor"] = benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(frames) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    piano->deallocateRenderResources();
}

void TessalyPianoDensePassage(benchmark::State &state)
{
    static const int chords[][8] = {{36, 48, 55, 60, 64, 67, 72, 76}, {41, 53, 60, 65, 69, 72, 77, 81},
                                    {43, 55, 62, 67, 71, 74, 79, 83}, {38, 50, 57, 62, 65, 69, 74, 77}};
    renderPassage(state, [](int buffer, const auto &midi) {
        // The chord changes every 12 buffers and is struck twice, the second time an octave
        // higher. At buffer 18, 18 / 12 picks chord 1 and (18 / 6) % 2 adds 12, so key 41 sounds
        // as 53.
        const int bar = (buffer / 12) % 4;
        if (buffer % 48 == 0) {
            midi(0, 0xB0, 64, 0);
            midi(8, 0xB0, 64, 127); // re-pedal each phrase: at most eight chords ring
        }
        if (buffer % 6 == 0) {
            for (int voice = 0; voice < 8; ++voice) {
                // The keys of a chord start 12 frames apart, the last at frame 84.
                midi(voice * 12, 0x90, std::uint8_t(chords[bar][voice] + (buffer / 6) % 2 * 12), 80);
            }
        } else if (buffer % 6 == 3) {
            for (int voice = 0; voice < 8; ++voice) {
                // Three buffers after the strike both divisions still give the same results
                // (buffer 21 matches 18), so the same keys are released. The pedal is down, so
                // they ring on until the next phrase.
                midi(100, 0x80, std::uint8_t(chords[bar][voice] + (buffer / 6) % 2 * 12), 0);
            }
        }
    });
}
BENCHMARK(TessalyPianoDensePassage)->Unit(benchmark::kMillisecond);

void TessalyPianoQuietPassage(benchmark::State &state)
{
    renderPassage(state, [](int buffer, const auto &midi) {
        // The key rises a semitone every 93 buffers and wraps after twelve, from 60 to 71. The
        // release comes 46 buffers after the strike, within the same 93, so it names the same key:
        // buffers 93 and 139 both give 61. Each iteration thus holds one whole note.
        const auto key = std::uint8_t(60 + (buffer / kBuffersPerSecond) % 12);
        if (buffer % kBuffersPerSecond == 0) {
            midi(0, 0x90, key, 64);
        } else if (buffer % kBuffersPerSecond == kBuffersPerSecond / 2) {
            midi(0, 0x80, key, 0);
        }
    });
}
BENCHMARK(TessalyPianoQuietPassage)->Unit(benchmark::kMillisecond);

} // namespace
