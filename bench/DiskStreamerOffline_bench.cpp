// The disk streamer rendered offline: a 30 s stereo WAV file played from its start through
// the manager's engine in 512-frame calls, as fast as the engine is asked, without waiting
// for the read-ahead. Reported as frames of the file per second (frames_per_second) and the
// frames that came out silent although the file holds sound there (silent_frames: what an
// offline render lost). Timed by the wall clock: a render that waits for the reader takes
// that time too.

#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamer.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr double kRate = 44100.0;
constexpr AVAudioFrameCount kCall = 512;
constexpr AVAudioFrameCount kFileFrames = AVAudioFrameCount(30 * kRate);

/// Never silent: 0.3 ± 0.2.
std::filesystem::path writeLongFile()
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("sx-bench-stream-" + std::to_string(::getpid()) + ".wav");
    const AVAudioFormat format(kRate, 2);
    AVAudioSettings settings = {{AVSampleRateKey, kRate},
                                {AVNumberOfChannelsKey, 2},
                                {AVLinearPCMBitDepthKey, 32},
                                {AVLinearPCMIsFloatKey, true}};
    AVAudioFile file(forWriting, path, settings);
    constexpr AVAudioFrameCount chunk = 65536;
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), chunk);
    for (AVAudioFrameCount done = 0; done < kFileFrames; done += chunk) {
        const AVAudioFrameCount n = std::min(chunk, kFileFrames - done);
        for (std::uint32_t c = 0; c < 2; ++c) {
            for (AVAudioFrameCount i = 0; i < n; ++i) {
                buffer->floatChannelData()[c][i] = float(0.3 + 0.2 * std::sin(0.01 * double(done + i) + c));
            }
        }
        buffer->setFrameLength(n);
        file.write(*buffer);
    }
    return path;
}

void BM_DiskStreamer_OfflineRender(benchmark::State &state)
{
    SXSettings::resetToDefaults();
    const auto path = writeLongFile();
    SXManager::setEngine(AVAudioEngine::make());
    const auto streamer = SXDiskStreamer::make();
    SXManager::setOutput(streamer);
    const AVAudioFormat format = SXSettings::audioFormat();
    auto engine = SXManager::engine();
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, kCall);
    engine->start();
    auto out = AVAudioPCMBuffer::make(format, kCall);
    double silent = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh load each time: nothing of the file is read ahead when the render begins.
        streamer->load(std::make_shared<SXAudioFile>(forReading, path));
        streamer->start();
        state.ResumeTiming();
        for (AVAudioFrameCount done = 0; done < kFileFrames; done += kCall) {
            if (engine->renderOffline(kCall, *out) != AVAudioEngineManualRenderingStatus::success) {
                state.SkipWithError("a render failed");
                break;
            }
            const float *left = out->floatChannelData()[0];
            for (AVAudioFrameCount i = 0; i < kCall && done + i < kFileFrames; ++i) {
                silent += left[i] == 0.0f ? 1.0 : 0.0;
            }
        }
        streamer->stop();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(kFileFrames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["silent_frames"] = benchmark::Counter(silent, benchmark::Counter::kAvgIterations);
    engine->stop();
    SXManager::setOutput(nullptr);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DiskStreamer_OfflineRender)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
