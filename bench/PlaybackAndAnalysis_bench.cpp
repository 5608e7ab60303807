// Cost of the playback and analysis kernels: one second of stereo at 44.1 kHz in 512-frame
// cycles. The wave table plays a looped ramp from memory, the disk streamer a WAV file from
// its read-ahead cache (the reader thread kept ahead between seconds), the trackers a sine.

#include "Sonorix/Nodes/Analysis/SXAmplitudeTrackerDSPKernel.hpp"
#include "Sonorix/Nodes/Analysis/SXFrequencyTrackerDSPKernel.hpp"
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamerDSPKernel.hpp"
#include "Sonorix/Nodes/Playback/Samplers/WaveTable/SXWaveTableDSPKernel.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// Measures playback and analysis kernels through one shared render loop. Each benchmark configures
// its kernel and, for playback, loads and starts it, then hands it to renderSecond. That function
// points the kernel at the lists in Buffers and calls processWithEvents cycle after cycle, using
// compile-time checks to serve kernels with different interfaces. Buffers must outlive the loop,
// because the kernel works through pointers into it.
constexpr double kRate = 44100.0;
constexpr uint32_t kCycle = 512;

struct Buffers {
    Buffers()
    {
        for (uint32_t i = 0; i < kCycle; ++i) {
            left[i] = right[i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * i / kRate));
        }
        in.mNumberBuffers = out.mNumberBuffers = 2;
        // The lists hold raw pointers into the vectors, so these must not be resized, and a copied
        // Buffers would still point at the original's samples. Sizes are in bytes: 512 floats make
        // 2048.
        in.mBuffers[0] = {1, kCycle * 4, left.data()};
        in.mBuffers[1] = {1, kCycle * 4, right.data()};
        out.mBuffers[0] = {1, kCycle * 4, outLeft.data()};
        out.mBuffers[1] = {1, kCycle * 4, outRight.data()};
    }
    std::vector<float> left = std::vector<float>(kCycle), right = std::vector<float>(kCycle);
    std::vector<float> outLeft = std::vector<float>(kCycle), outRight = std::vector<float>(kCycle);
    AudioBufferList in, out;
};

template <class Kernel> void renderSecond(benchmark::State &state, Kernel &kernel)
{
    Buffers buffers;
    // The requires test is settled per kernel type at compile time, so kernels without an input
    // list, or without the cycle and cache calls below, still compile.
    if constexpr (requires { kernel.inBufferListPtr; }) {
        kernel.inBufferListPtr = &buffers.in;
    }
    kernel.outBufferListPtr = &buffers.out;
    AudioTimeStamp timestamp{};
    for (auto _ : state) {
        // The count rounds up to whole cycles: 87 of them, or 44544 frames, since 86 would give
        // only 44032.
        for (uint32_t done = 0; done < uint32_t(kRate); done += kCycle) {
            if constexpr (requires { kernel.beginCycle(); }) {
                kernel.beginCycle();
            }
            kernel.processWithEvents(&timestamp, kCycle, nullptr);
            if constexpr (requires { kernel.endCycle(); }) {
                kernel.endCycle();
            }
        }
        benchmark::DoNotOptimize(buffers.outLeft.data());
        if constexpr (requires { kernel.cache(); }) {
            state.PauseTiming();
            // Rendering runs faster than real time and could overtake the reader thread, so the
            // reader catches up here with the clock stopped.
            kernel.cache().waitUntilReadAhead();
            state.ResumeTiming();
        }
    }
}

void waveTable(benchmark::State &state)
{
    SXWaveTableDSPKernel kernel;
    kernel.init(2, kRate);
    kernel.reset();
    constexpr uint32_t frames = 44100;
    std::vector<float> data(2 * frames);
    for (uint32_t i = 0; i < 2 * frames; ++i) {
        data[i] = float(std::sin(0.01 * i));
    }
    kernel.setupAudioFileTable(2 * frames);
    kernel.loadAudioData(data.data(), uint32_t(data.size()), 44100.0f, 2);
    // The table size counts samples over both channels, 88200, while the end points are frame
    // positions, so the last frame is 44099.
    kernel.region.endPoint = float(frames - 1);
    kernel.region.loop = true;
    kernel.region.loopEndPoint = float(frames - 1);
    kernel.setRate(0.87);
    kernel.start();
    renderSecond(state, kernel);
}

void diskStreamer(benchmark::State &state)
{
    const auto path = std::filesystem::temp_directory_path() / "sonorix_bench_stream.wav";
    {
        const AVAudioSettings settings = {{AVSampleRateKey, kRate}, {AVNumberOfChannelsKey, 2}};
        // The enclosing scope destroys this writer before the kernel opens the same path.
        AVAudioFile file(forWriting, path, settings);
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 4 * 44100);
        for (uint32_t i = 0; i < 4 * 44100; ++i) {
            buffer->floatChannelData()[0][i] = buffer->floatChannelData()[1][i] =
                float(0.5 * std::sin(0.01 * i));
        }
        // write takes its frame count from frameLength, not from the buffer's capacity, so this
        // must come first.
        buffer->setFrameLength(4 * 44100);
        file.write(*buffer);
    }
    SXDiskStreamerDSPKernel kernel;
    kernel.init(2, kRate);
    kernel.reset();
    kernel.loadFile(path.c_str());
    kernel.region.endPoint = 4 * 44100;
    // The file lasts four seconds, so a longer run depends on the loop to keep the streamer
    // playing.
    kernel.region.loop = true;
    kernel.region.loopEndPoint = 4 * 44100;
    kernel.start();
    kernel.cache().waitUntilReadAhead();
    renderSecond(state, kernel);
    std::filesystem::remove(path);
}

void frequencyTracker(benchmark::State &state)
{
    SXFrequencyTrackerDSPKernel kernel;
    kernel.init(2, kRate);
    renderSecond(state, kernel);
}

void amplitudeTracker(benchmark::State &state)
{
    SXAmplitudeTrackerDSPKernel kernel;
    kernel.init(2, kRate);
    // The input sine peaks at 0.5, well above this threshold.
    kernel.setThreshold(0.1f);
    renderSecond(state, kernel);
}

} // namespace

BENCHMARK(waveTable)->Unit(benchmark::kMillisecond);
BENCHMARK(diskStreamer)->Unit(benchmark::kMillisecond);
BENCHMARK(frequencyTracker)->Unit(benchmark::kMillisecond);
BENCHMARK(amplitudeTracker)->Unit(benchmark::kMillisecond);
