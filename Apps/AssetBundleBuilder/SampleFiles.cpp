/*
 * Saves text and sounds to disk, turning each failure it detects into an exception. A sound is
 * first rounded to 16-bit values in memory, then handed to libsndfile in one call with its
 * channels still interleaved.
 */
#include "Apps/AssetBundleBuilder/SampleFiles.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace AssetFiles {

namespace {

/// The sound rounded to 16-bit values, as the file keeps them.
std::vector<short> quantised(const AssetSynthesis::Sound &sound)
{
    std::vector<short> values;
    values.reserve(sound.frames.size());
    for (float v : sound.frames) {
        // Full scale is 32768, so a sample of 1.0 gives one more than a short holds and is clamped
        // to 32767, while -1.0 fits exactly as -32768.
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
    // The close stands first in the test so that the handle is released even after a short write.
    if (sf_close(file) != 0 || !written) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

void writeText(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is still buffered, so a full disk shows up in the check below.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeWav(const AssetSynthesis::Sound &sound, const std::filesystem::path &wavPath)
{
    writeWavValues(quantised(sound), sound, wavPath);
}

} // namespace AssetFiles
