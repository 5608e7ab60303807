// Opening a WAV file through the walk that finds its format and sound: a file of 8 MB made of a
// million empty chunks before its sound, and a plain one; and a float WAV of 2 GiB through the
// platform's audio file, which opens it without reading its sound.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/DSP/SoundFile.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string le32(std::uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

void openWav(benchmark::State &state)
{
    const auto chunks = std::size_t(state.range(0));
    std::string body = "fmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(44100) + le32(88200) +
                       std::string("\x02\x00\x10\x00", 4);
    body.reserve(body.size() + 8 * chunks + 16);
    for (std::size_t i = 0; i < chunks; ++i) {
        body += "JUNK" + le32(0);
    }
    body += "data" + le32(8) + std::string(8, '\x10');
    const auto path = std::filesystem::temp_directory_path() / ("sx-bench-chunks-" + std::to_string(chunks) + ".wav");
    std::ofstream(path, std::ios::binary) << "RIFF" << le32(std::uint32_t(4 + body.size())) << "WAVE" << body;
    for (auto _ : state) {
        SF_INFO info{};
        std::string error;
        const auto sound = sp::SoundFile::open(path.c_str(), info, error);
        if (!sound || info.frames != 4) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::filesystem::remove(path);
}

void openLargeFloatWav(benchmark::State &state)
{
    constexpr std::uint32_t kSoundBytes = 0x80000000u - 44; // 2 GiB in all
    const auto path = std::filesystem::temp_directory_path() / "sx-bench-2gib-float.wav";
    {
        std::ofstream out(path, std::ios::binary);
        out << "RIFF" << le32(36 + kSoundBytes) << "WAVEfmt " << le32(16)
            << std::string("\x03\x00\x01\x00", 4) << le32(48000) << le32(192000)
            << std::string("\x04\x00\x20\x00", 4) << "data" << le32(kSoundBytes);
    }
    std::filesystem::resize_file(path, 44 + std::uintmax_t(kSoundBytes)); // sparse: no disk for the sound
    for (auto _ : state) {
        try {
            AVAudioFile file(forReading, path, AVAudioCommonFormat::pcmFormatInt16, true);
            benchmark::DoNotOptimize(file.length());
        } catch (const NSError &e) {
            state.SkipWithError(e.localizedDescription().c_str());
            break;
        }
    }
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(openWav)->Arg(0)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(openLargeFloatWav)->Unit(benchmark::kMicrosecond);
