// Opening a WAV file through the walk that finds its format and sound: a file of 8 MB made of a
// million empty chunks before its sound, and a plain one; and a float WAV of 2 GiB through the
// platform's audio file, which opens it without reading its sound; and 100 seeks, each read on
// for 1,024 frames, in ten minutes of sound at 8 kHz, against reading the file once in order
// (`of_a_read`: what the seeks cost of that read).

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/DSP/SoundFile.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes the lowest byte first, whatever the machine's own byte order: 44100, or 0xAC44, becomes
// 44 AC 00 00.
std::string le32(std::uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

void openWav(benchmark::State &state)
{
    const auto chunks = std::size_t(state.range(0));
    // The explicit length 4 keeps the zero bytes, at which a plain C string would end.
    std::string body = "fmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(44100) + le32(88200) +
                       std::string("\x02\x00\x10\x00", 4);
    // Eight bytes for each empty chunk, plus 16 for the data chunk's header and sound, so the loop
    // appends without reallocating.
    body.reserve(body.size() + 8 * chunks + 16);
    for (std::size_t i = 0; i < chunks; ++i) {
        body += "JUNK" + le32(0);
    }
    body += "data" + le32(8) + std::string(8, '\x10');
    const auto path = std::filesystem::temp_directory_path() / ("sx-bench-chunks-" + std::to_string(chunks) + ".wav");
    // The RIFF size leaves out its own first 8 bytes but counts the WAVE tag, hence the 4. With a
    // million chunks the body is 8,000,040 bytes and the size field 8,000,044.
    std::ofstream(path, std::ios::binary) << "RIFF" << le32(std::uint32_t(4 + body.size())) << "WAVE" << body;
    for (auto _ : state) {
        SF_INFO info{};
        std::string error;
        const auto sound = sp::SoundFile::open(path.c_str(), info, error);
        // The sound is 8 bytes at 2 bytes a frame, so 4 frames show that the walk reached the data
        // chunk.
        if (!sound || info.frames != 4) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::filesystem::remove(path);
}

void openLargeFloatWav(benchmark::State &state)
{
    // The header written below takes 44 bytes, so header and sound come to exactly 2^31 bytes.
    constexpr std::uint32_t kSoundBytes = 0x80000000u - 44; // 2 GiB in all
    const auto path = std::filesystem::temp_directory_path() / "sx-bench-2gib-float.wav";
    {
        // The inner scope closes the stream, so the header is written out before the file is
        // resized.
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

void seekHundredTimes(benchmark::State &state)
{
    const int format = int(state.range(0));
    constexpr sf_count_t kFrames = 8000 * 600, kSpan = 1024;
    const auto path = std::filesystem::temp_directory_path() / ("sx-bench-seeks-" + std::to_string(format));
    {
        SF_INFO info{0, 8000, 1, format, 0, 0};
        SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
        // libsndfile may refuse a format, for instance when built without its codec; that format
        // is then skipped with the library's message.
        if (!file) {
            state.SkipWithError(sf_strerror(nullptr));
            return;
        }
        std::vector<float> part(4096);
        double phase = 0;
        for (sf_count_t i = 0; i < kFrames; i += sf_count_t(part.size())) {
            for (auto &sample : part) {
                // The pitch climbs from 100 Hz towards 3100 Hz, below the 4000 Hz limit of this
                // sample rate. It steps once per 4096-frame part, and the running phase keeps the
                // wave continuous across the steps.
                phase += 2 * 3.14159265358979 * (100.0 + 3000.0 * double(i) / kFrames) / 8000;
                sample = float(0.9 * std::sin(phase));
            }
            sf_writef_float(file, part.data(), sf_count_t(part.size()));
        }
        sf_close(file);
    }
    SF_INFO info{};
    std::string error;
    auto sound = sp::SoundFile::open(path.c_str(), info, error);
    if (!sound) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<float> span(kSpan);
    const auto started = std::chrono::steady_clock::now();
    // Reads to the end once to get the reference time, with the same span size as the reads after
    // the seeks.
    while (sound->read(span.data(), kSpan) > 0) {
    }
    const double inOrder = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The fixed seed gives the same sequence of random numbers on each run.
    std::mt19937 random(7);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // The modulo keeps the start more than kSpan frames before the end, so a full span
            // remains to be read. It uses the opened file's own length, which can differ from
            // kFrames: whole parts of 4096 add up to 4,800,512 frames written.
            sound->seek(sf_count_t(random() % std::uint32_t(sound->frames() - kSpan)));
            benchmark::DoNotOptimize(sound->read(span.data(), kSpan));
        }
    }
    // Gives the time of one iteration divided by the time of the full read: 50 ms of seeking
    // against a 200 ms read shows as 0.25.
    state.counters["of_a_read"] =
        benchmark::Counter(double(state.iterations()) * inOrder, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove(path);
}

} // namespace

// The argument is libsndfile's format code. It also goes into the file name, so the formats do not
// share a file.
BENCHMARK(seekHundredTimes)
    ->ArgName("format")
    ->Arg(SF_FORMAT_OGG | SF_FORMAT_OPUS)
    ->Arg(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)
    ->Arg(SF_FORMAT_SDS | SF_FORMAT_PCM_16)
    ->Arg(SF_FORMAT_PAF | SF_FORMAT_PCM_24)
    ->Arg(SF_FORMAT_OGG | SF_FORMAT_VORBIS)
    ->Unit(benchmark::kMillisecond);
// The run without extra chunks is the baseline; the difference between the two is the cost of
// walking a million chunk headers.
BENCHMARK(openWav)->Arg(0)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(openLargeFloatWav)->Unit(benchmark::kMicrosecond);
