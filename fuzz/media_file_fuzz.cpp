// Media files as the converter and the asset readers open them: the same bytes under a name
// that routes them to libsndfile and under names that route them to the FFmpeg demuxers.

#include "FuzzSupport.hpp"

#include "Platform/AudioToolbox/MediaDecoder.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <array>
#include <vector>

namespace {

constexpr std::size_t kChunk = 1024;
constexpr std::size_t kMostFrames = 1 << 17; // a declared length is not a reason to spin

void decodeAll(const std::filesystem::path &path)
{
    try {
        if (!MediaDecoder::probe(path)) {
            return;
        }
        const auto decoder = MediaDecoder::open(path);
        const std::size_t channels = decoder->channels();
        if (channels == 0 || channels > 64) {
            return;
        }
        std::vector<float> buffer(kChunk * channels);
        for (std::size_t done = 0; done < kMostFrames;) {
            const auto got = decoder->read(buffer.data(), kChunk);
            if (got == 0) {
                break;
            }
            done += got;
        }
    } catch (const NSError &) {
        // refused: the reader's answer to a file it cannot use
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quiet();
    for (const char *name : std::array{"input.wav", "input.m4a", "input.aac", "input.mpg"}) {
        decodeAll(fuzz::writeInput(name, data, size));
    }
    return 0;
}
