#include "Sonorix/Nodes/Effects/SXConvolution.hpp"

#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

void logStatus(const char *what, OSStatus status,
               const std::source_location &place = std::source_location::current())
{
    SXLog({std::string(what) + std::to_string(status)}, SXLogCategory::general(), OSLogType::info, place);
}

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

std::shared_ptr<SXConvolution> SXConvolution::make(const std::shared_ptr<SXNode> &input,
                                                   const std::filesystem::path &impulseResponseFileURL,
                                                   int64_t partitionLength)
{
    // Beyond 32 bits the length is refused: the engine is then left unmade.
    const int32_t partition = partitionLength >= 0 && partitionLength <= std::numeric_limits<int32_t>::max()
                                  ? int32_t(partitionLength)
                                  : 0;
    auto node = create(input, {}, [impulseResponseFileURL, partition](SXConvolutionAudioUnit &unit) {
        unit.setPartitionLength(partition);
        readAudioFile(impulseResponseFileURL, &unit);
        unit.initConvolutionEngine();
        unit.start();
    });
    node->impulseResponseFileURL_ = impulseResponseFileURL;
    node->partitionLength_ = partitionLength;
    return node;
}

void SXConvolution::readAudioFile()
{
    readAudioFile(impulseResponseFileURL_, internalAU().get());
}

void SXConvolution::readAudioFile(const std::filesystem::path &url, SXConvolutionAudioUnit *unit)
{
    ExtAudioFileRef file = nullptr;
    if (const OSStatus status = ExtAudioFileOpenURL(url, &file)) {
        logStatus("ExtAudioFileOpenURL FAILED, Error = ", status);
        return;
    }
    if (!file) {
        return;
    }
    const FileCloser closer{file};

    AudioStreamBasicDescription fileFormat;
    std::uint32_t size = sizeof fileFormat;
    if (const OSStatus status =
            ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileDataFormat, &size, &fileFormat)) {
        logStatus("ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = ", status);
        return;
    }
    if (fileFormat.mChannelsPerFrame > 2) {
        SXLog({"Unsupported Format, channel count is greater than stereo"});
        return;
    }

    AudioStreamBasicDescription client;
    client.mSampleRate = SXSettings::audioFormat().sampleRate();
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
        return;
    }

    int64_t fileFrames = 0;
    size = sizeof fileFrames;
    if (const OSStatus status =
            ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &fileFrames)) {
        logStatus("ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = ", status);
        return;
    }
    // The length counts frames at the file's rate; at a higher client rate the response has
    // more frames than that, and all of them are read.
    double frames = double(std::max<int64_t>(fileFrames, 0));
    if (fileFormat.mSampleRate > 0.0 && client.mSampleRate > fileFormat.mSampleRate) {
        frames = std::ceil(frames * client.mSampleRate / fileFormat.mSampleRate);
    }
    if (frames * client.mBytesPerFrame > double(std::numeric_limits<std::uint32_t>::max())) {
        logStatus("Error = ", kAudio_ParamError);
        return;
    }
    if (frames == 0) {
        return; // nothing to convolve with
    }
    std::vector<float> samples(static_cast<std::size_t>(frames));
    AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = {1, std::uint32_t(samples.size() * sizeof(float)), samples.data()};
    std::uint32_t read = std::uint32_t(samples.size());
    if (const OSStatus status = ExtAudioFileRead(file, &read, &list)) {
        logStatus("Error = ", status);
        return;
    }
    if (unit) {
        unit->setupAudioFileTable(samples.data(), read);
    }
}
