/*
 * Decodes a whole audio file into one vector of mono floats. The service does the mixing and rate
 * conversion: once the client format is set, reads deliver frames in that format. The code
 * therefore opens the file, checks its channels, sets the client format, sizes the vector from the
 * converted length and then reads until it is full or the file ends. A scope guard closes the file
 * on each way out.
 */
#include "Sonorix/Internals/AudioFile/ExtAudioFile+Sonorix.hpp"

#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Owns the handle for the rest of the scope. A copy would dispose of the same file twice.
struct FileCloser {
    ExtAudioFileRef file;
    ~FileCloser()
    {
        if (file) {
            ExtAudioFileDispose(file);
        }
    }
};

} // namespace

std::optional<std::vector<float>> readMonoFloats(const std::filesystem::path &url, double rate,
                                                 const std::source_location &place)
{
    const auto log = [&place](const std::string &message) {
        SXLog({message}, SXLogCategory::general(), OSLogType::info, place);
    };
    const auto logStatus = [&log](const char *what, OSStatus status) { log(what + std::to_string(status)); };

    ExtAudioFileRef file = nullptr;
    // A status of zero means success, so the branch is taken on errors alone.
    if (const OSStatus status = ExtAudioFileOpenURL(url, &file)) {
        logStatus("ExtAudioFileOpenURL FAILED, Error = ", status);
        return std::nullopt;
    }
    if (!file) {
        return std::nullopt;
    }
    // Declared as soon as there is a handle, so the returns below need no closing of their own.
    const FileCloser closer{file};

    AudioStreamBasicDescription fileFormat{};
    std::uint32_t size = sizeof fileFormat;
    if (const OSStatus status =
            ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileDataFormat, &size, &fileFormat)) {
        logStatus("ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = ", status);
        return std::nullopt;
    }
    if (fileFormat.mChannelsPerFrame > 2) {
        log("Unsupported Format, channel count is greater than stereo");
        return std::nullopt;
    }

    // The sizes must agree with each other: 32 bits are 4 bytes, times one channel is 4 bytes per
    // frame, times one frame is 4 bytes per packet.
    AudioStreamBasicDescription client{};
    client.mSampleRate = rate;
    client.mFormatID = kAudioFormatLinearPCM;
    client.mFormatFlags = kAudioFormatFlagIsFloat;
    client.mBytesPerPacket = 4;
    client.mFramesPerPacket = 1;
    client.mBytesPerFrame = 4;
    client.mChannelsPerFrame = 1;
    client.mBitsPerChannel = 32;
    if (const OSStatus status =
            ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client)) {
        logStatus("ExtAudioFileSetProperty(kExtAudioFileProperty_ClientDataFormat) FAILED, Error = ", status);
        return std::nullopt;
    }

    int64_t fileFrames = 0;
    // The size is both input and output, so it is set again for the new type after the earlier
    // call.
    size = sizeof fileFrames;
    if (const OSStatus status =
            ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &fileFrames)) {
        logStatus("ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = ", status);
        return std::nullopt;
    }
    // The length counts frames at the file's rate; the read delivers them at the client's.
    double frames = double(std::max<int64_t>(fileFrames, 0));
    if (fileFormat.mSampleRate > 0.0) {
        // Rounded up so that a partial last frame has room: 1000 frames at 48000 Hz read at 44100
        // Hz are 918.75, so 919.
        frames = std::ceil(frames * rate / fileFormat.mSampleRate);
    }
    // Buffer sizes are 32-bit byte counts, so at 4 bytes a frame 1073741823 frames is the longest
    // that passes.
    if (frames * client.mBytesPerFrame > double(std::numeric_limits<std::uint32_t>::max())) {
        logStatus("Error = ", kAudio_ParamError);
        return std::nullopt;
    }
    std::vector<float> samples(static_cast<std::size_t>(frames));
    std::size_t done = 0;
    while (done < samples.size()) {
        AudioBufferList list;
        list.mNumberBuffers = 1;
        // Each pass points at the part not yet filled: with 400 of 919 frames done, 519 frames or
        // 2076 bytes remain.
        list.mBuffers[0] = {1, std::uint32_t((samples.size() - done) * sizeof(float)), samples.data() + done};
        std::uint32_t read = std::uint32_t(samples.size() - done);
        if (const OSStatus status = ExtAudioFileRead(file, &read, &list)) {
            logStatus("Error = ", status);
            return std::nullopt;
        }
        // The call replaces the requested count with the delivered one; zero means the end of the
        // file, and without this exit the loop would not finish.
        if (read == 0) {
            break;
        }
        done += read;
    }
    // The length was an estimate, so the unread tail of zeros is cut off.
    samples.resize(done);
    return samples;
}
