// The system sine instrument with all sixteen voices sounding: nanoseconds per stereo frame
// at 48 kHz in 480-frame blocks.

#include "DSP/PerSampleBench.hpp"
#include "Platform/AVFoundation/SystemInstruments/AUSineInstrument.hpp"

#include <array>
#include <cstdint>

namespace {

void BM_SineInstrumentSixteenVoices(benchmark::State &state)
{
    SineInstrumentDSP dsp;
    dsp.prepare(sxbench::kSampleRate);
    for (std::uint8_t n = 0; n < SineInstrumentDSP::kVoiceCount; ++n) {
        const std::uint8_t on[3] = {0x90, std::uint8_t(48 + n), 100};
        dsp.handleMIDI(on, 3);
    }
    const std::uint8_t bend[3] = {0xE0, 0x00, 0x50}; // bent, so the increment is no round number
    dsp.handleMIDI(bend, 3);
    std::array<float, sxbench::kBlockFrames> left{}, right{};
    for (auto _ : state) {
        float *channels[2] = {left.data(), right.data()};
        dsp.render(channels, 2, sxbench::kBlockFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    sxbench::reportPerSample(state);
}
BENCHMARK(BM_SineInstrumentSixteenVoices);

} // namespace
