#include "Apps/AssetBundleBuilder/SampleFiles.hpp"

#include <sndfile.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace AssetFiles {

namespace {

/// Both files carry exactly these values, so the loader gets the same sound from either.
std::vector<short> quantised(const AssetSynthesis::Sound &sound)
{
    std::vector<short> values;
    values.reserve(sound.frames.size());
    for (float v : sound.frames) {
        const long q = std::lround(static_cast<double>(v) * 32768.0);
        values.push_back(static_cast<short>(std::clamp(q, -32768L, 32767L)));
    }
    return values;
}

void writeWavValues(const std::vector<short> &values, const AssetSynthesis::Sound &sound,
                    const std::filesystem::path &path)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(sound.sampleRate);
    info.channels = sound.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        throw std::runtime_error("cannot create " + path.string() + ": " + sf_strerror(nullptr));
    }
    const auto count = static_cast<sf_count_t>(values.size());
    const bool written = sf_write_short(file, values.data(), count) == count; // values, not frames
    if (sf_close(file) != 0 || !written) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

int writeBlock(void *id, void *data, int32_t count)
{
    auto *file = static_cast<std::FILE *>(id);
    return std::fwrite(data, 1, static_cast<std::size_t>(count), file) == static_cast<std::size_t>(count);
}

void writeWavPackValues(const std::vector<short> &values, const AssetSynthesis::Sound &sound,
                        const std::filesystem::path &path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        throw std::runtime_error("cannot create " + path.string());
    }
    WavpackContext *context = WavpackOpenFileOutput(writeBlock, file.get(), nullptr);
    WavpackConfig config{};
    config.bytes_per_sample = 2;
    config.bits_per_sample = 16;
    config.flags = CONFIG_FAST_FLAG; // the piano decodes every sample when it loads: fast to decode
    config.channel_mask = sound.channels == 2 ? 0x3 : 0x4; // front left and right, or front centre
    config.num_channels = sound.channels;
    config.sample_rate = static_cast<int32_t>(sound.sampleRate);
    std::vector<int32_t> wide(values.begin(), values.end());
    const auto frames = wide.size() / static_cast<std::size_t>(sound.channels);
    const bool ok =
        context && WavpackSetConfiguration64(context, &config, static_cast<int64_t>(frames), nullptr) &&
        WavpackPackInit(context) && WavpackPackSamples(context, wide.data(), static_cast<uint32_t>(frames)) &&
        WavpackFlushSamples(context);
    const std::string error = context ? WavpackGetErrorMessage(context) : "no context";
    if (context) {
        WavpackCloseFile(context);
    }
    if (!ok || std::fflush(file.get()) != 0) {
        throw std::runtime_error("cannot write " + path.string() + ": " + error);
    }
}

} // namespace

void writeText(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeWav(const AssetSynthesis::Sound &sound, const std::filesystem::path &wavPath)
{
    writeWavValues(quantised(sound), sound, wavPath);
}

void writeSample(const AssetSynthesis::Sound &sound, const std::filesystem::path &wavPath)
{
    const auto values = quantised(sound);
    writeWavValues(values, sound, wavPath);
    auto wvPath = wavPath;
    wvPath.replace_extension(".wv");
    writeWavPackValues(values, sound, wvPath);
}

} // namespace AssetFiles
