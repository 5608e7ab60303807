/*
 * Resolves file names to paths and builds the cached views of a file's audio. pcmBuffer() reads
 * the file, and both the channel lists and the peak level are derived from its buffer on first
 * use. A failed read is not cached but leaves its error in readError_, which the two require
 * functions turn into a throw for the processing code. Each setter replaces one view only, so
 * views computed earlier keep their values.
 */
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

NSError SXAudioFileCreationError()
{
    return NSError(NSURLErrorDomain, -3000);
}

std::string create(SXAudioFile::BaseDirectory baseDir, const std::string &file, bool write)
{
    using BaseDirectory = SXAudioFile::BaseDirectory;
    switch (baseDir) {
    case BaseDirectory::temp:
        // No separator is added, unlike for the documents directory, so the temporary directory's
        // path has to end with one.
        return NSTemporaryDirectory() + file;
    case BaseDirectory::documents:
        return FileManager::defaultManager().documentsDirectory().string() + "/" + file;
    case BaseDirectory::resources:
        // The bundle is searched for reading only. A request to write, or a name it does not hold,
        // goes on to the throw at the end.
        if (!write) {
            if (auto path = Bundle::main()->path(file, "")) {
                return path->string();
            }
        }
        break;
    case BaseDirectory::custom:
        SXLog({"SXAudioFile: custom directory not implemented"}, SXLogCategory::fileHandling(),
              OSLogType::error);
        break;
    }
    throw SXAudioFileCreationError();
}

std::shared_ptr<AVAudioPCMBuffer> SXAudioFile::pcmBuffer()
{
    // The outer optional tells whether a buffer was read or set. A null passed to setPCMBuffer()
    // therefore counts as an answer and is returned without reading the file.
    if (pcmBuffer_) {
        return *pcmBuffer_;
    }
    const AVAudioFramePosition frames = length();
    // Buffers count frames in 32 bits, so the limit is 4294967295 frames, about 24.8 hours at
    // 48000 Hz. Without the check a longer length would be cut to its low bits below.
    if (frames < 0 || frames > std::numeric_limits<AVAudioFrameCount>::max()) {
        readError_ = SXAudioFileCreationError();
        SXLog({"Cannot readIntBuffer the file is too long for one buffer"}, SXLogCategory::fileHandling(),
              OSLogType::error);
        return nullptr;
    }
    // A buffer holds at least one frame, so an empty file reads into a buffer of 0 frames.
    auto buffer = AVAudioPCMBuffer::make(processingFormat(), std::max<AVAudioFrameCount>(frames, 1));
    if (!buffer) {
        readError_ = SXAudioFileCreationError();
        SXLog({"Cannot readIntBuffer no buffer for the whole file"}, SXLogCategory::fileHandling(),
              OSLogType::error);
        return nullptr;
    }
    try {
        read(*buffer);
    } catch (const NSError &error) {
        // Not kept: a buffer that failed to fill is no picture of the file.
        readError_ = error;
        SXLog({"Cannot readIntBuffer " + error.localizedDescription()}, SXLogCategory::fileHandling(),
              OSLogType::error);
        return nullptr;
    }
    pcmBuffer_ = buffer;
    return buffer;
}

void SXAudioFile::setPCMBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer)
{
    pcmBuffer_ = std::move(buffer);
}

const std::optional<SXAudioFile::FloatChannelData> &SXAudioFile::floatChannelData()
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call. It is not stored in the cache, and a later call tries to read again.
    static const std::optional<FloatChannelData> none;
    if (floatChannelData_) {
        return *floatChannelData_;
    }
    const auto buffer = pcmBuffer();
    if (!buffer) {
        return none;
    }
    std::optional<FloatChannelData> data;
    if (float *const *samples = buffer->floatChannelData()) {
        const AVAudioFrameCount n = buffer->frameLength();
        const std::size_t stride = buffer->stride();
        data.emplace(buffer->format().channelCount());
        for (std::uint32_t c = 0; c < buffer->format().channelCount(); ++c) {
            auto &list = (*data)[c];
            list.resize(n);
            for (AVAudioFrameCount i = 0; i < n; ++i) {
                // The stride is the distance between two frames of one channel: with a stride of
                // 2, frame 3 is at index 6.
                list[i] = samples[c][i * stride];
            }
        }
    }
    // Empty data still fills the outer optional, so a buffer without float samples is examined
    // only once.
    floatChannelData_ = std::move(data);
    return *floatChannelData_;
}

void SXAudioFile::setFloatChannelData(std::optional<FloatChannelData> data)
{
    floatChannelData_ = std::move(data);
}

float SXAudioFile::maxLevel()
{
    if (maxLevel_) {
        return *maxLevel_;
    }
    const auto buffer = pcmBuffer();
    if (!buffer) {
        // Returned without being cached, so the level is worked out once a read succeeds.
        return silenceLevel;
    }
    float peak = 0.0f;
    const AVAudioChannelCount channels =
        std::min(fileFormat().channelCount(), buffer->format().channelCount());
    if (length() > 0 && buffer->floatChannelData() && buffer->frameLength() > 0) {
        const std::size_t stride = buffer->stride();
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float *samples = buffer->floatChannelData()[c];
            for (AVAudioFrameCount i = 0; i < buffer->frameLength(); ++i) {
                peak = std::max(peak, std::fabs(samples[i * stride]));
            }
        }
    }
    // The logarithm of 0 would be minus infinity, hence the special value; a peak of 0.25 gives
    // about -12.04 dB. Test for silenceLevel by equality, since as a number it lies just above 0
    // dB.
    maxLevel_ = peak == 0.0f ? silenceLevel : 20.0f * std::log10(peak);
    return *maxLevel_;
}

void SXAudioFile::setMaxLevel(float level)
{
    maxLevel_ = level;
}

std::shared_ptr<AVAudioPCMBuffer> SXAudioFile::requirePCMBuffer()
{
    auto buffer = pcmBuffer();
    if (!buffer) {
        // There is no stored error when a null buffer was set by hand; the file-creation error
        // stands in.
        throw readError_.value_or(SXAudioFileCreationError());
    }
    return buffer;
}

const SXAudioFile::FloatChannelData &SXAudioFile::requireFloatChannels()
{
    const auto &data = floatChannelData();
    if (!data) {
        // Called for its throw: it reports the read error if there is no buffer. If it returns,
        // the buffer exists but holds no floats, and the next line reports that.
        requirePCMBuffer();
        throw SXAudioFileCreationError();
    }
    return *data;
}
