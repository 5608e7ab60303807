#include "FuzzSupport.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"

#include <cmath>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace fuzz {

namespace {

std::filesystem::path folder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

const std::filesystem::path &scratchFolder()
{
    if (folder.empty()) {
        // In memory where the system has it: every input passes through a file.
        std::error_code error;
        const auto base = std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                                           : std::filesystem::temp_directory_path();
        // Named after the target, not the process: the paths the readers see, and so what the
        // fuzzer learns from them, are the same on every run.
        folder = base / ("sx-fuzz-" + std::string(program_invocation_short_name));
        std::filesystem::create_directories(folder);
        std::atexit(removeFolder);
    }
    return folder;
}

std::filesystem::path writeInput(const std::string &name, const std::uint8_t *data, std::size_t size)
{
    const auto path = scratchFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    return path;
}

SXSampler &sampler()
{
    static const std::shared_ptr<SXSampler> node = [] {
        quiet();
        AVAudioSettings settings{{AVSampleRateKey, PropertyList(44100.0)},
                                 {AVNumberOfChannelsKey, PropertyList(std::int64_t(1))}};
        AVAudioFile tone(AVAudioFile::ForWriting(), scratchFolder() / "tone.wav", settings);
        auto buffer = AVAudioPCMBuffer::make(tone.processingFormat(), 64);
        for (int i = 0; i < 64; ++i) {
            buffer->floatChannelData()[0][i] = float(std::sin(i * 0.2));
        }
        buffer->setFrameLength(64);
        tone.write(*buffer);
        return SXSampler::make();
    }();
    return *node;
}

void quiet()
{
    SXSettings::setEnableLogging(false);
}

} // namespace fuzz
