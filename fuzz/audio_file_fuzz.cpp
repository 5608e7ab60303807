// Audio files as the framework reads them: the platform file over libsndfile in each sample
// type it offers, and compressed and PCM samples loaded into the sampler.

#include "FuzzSupport.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"

namespace {

constexpr AVAudioFrameCount kChunk = 4096;
constexpr AVAudioFramePosition kMostFrames = 1 << 18; // a declared length is not a reason to spin

void readAll(const std::filesystem::path &path, AVAudioCommonFormat format, bool interleaved)
{
    try {
        AVAudioFile file(AVAudioFile::ForReading(), path, format, interleaved);
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), kChunk);
        while (file.framePosition() < std::min(file.length(), kMostFrames)) {
            file.read(*buffer);
            if (buffer->frameLength() == 0) {
                break;
            }
        }
        if (file.length() > 0) {
            file.setFramePosition(file.length() / 2);
            file.read(*buffer, 16);
        }
    } catch (const NSError &) {
        // refused: the reader's answer to a file it cannot use
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SXSampler &sampler = fuzz::sampler();
    const auto path = fuzz::writeInput("input.wav", data, size);
    readAll(path, AVAudioCommonFormat::pcmFormatFloat32, false);
    readAll(path, AVAudioCommonFormat::pcmFormatInt16, true);
    readAll(path, AVAudioCommonFormat::pcmFormatInt32, false);
    const auto compressed = fuzz::writeInput("input.wv", data, size);
    const std::string name = compressed.string();
    sampler.loadCompressedSampleFile({SXSampleDescriptor{}, name.c_str()});
    const std::string pcm = path.string();
    sampler.loadPCMSampleFile({SXSampleDescriptor{}, pcm.c_str()});
    sampler.unloadAllSamples();
    return 0;
}
