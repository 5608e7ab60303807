/*
 * Makes audio files on disk from float channels, a PCM buffer or a count of silent samples, and
 * opens existing ones by name. The creating functions all go through writeIn, which settles the
 * path and the interleaved layout. Unsuitable input throws SXAudioFileCreationError, while a
 * failed write is logged and its NSError passed on. Silence comes back opened for reading; the
 * other new files come back opened for writing.
 */
#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"

#include "Platform/Foundation/UUID.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

std::shared_ptr<SXAudioFile> SXAudioFile::writeIn(BaseDirectory baseDir,
                                                  const std::optional<std::string> &name,
                                                  const AVAudioSettings &settings)
{
    // Without a name a fresh UUID serves as one. The extension is added here, so "take" becomes
    // "take.caf" and callers pass names without it.
    const std::string fileName = name.value_or(UUID().uuidString()) + ".caf";
    const std::filesystem::path url = create(baseDir, fileName, true);
    std::error_code error;
    // The error code keeps the test from throwing, so a missing folder and an unreadable one end
    // in the same creation error.
    if (!std::filesystem::is_directory(url.parent_path(), error)) {
        throw SXAudioFileCreationError();
    }
    // Works on a copy, so the caller's settings keep their own layout value.
    AVAudioSettings interleaved = settings;
    interleaved[AVLinearPCMIsNonInterleaved] = false;
    try {
        return std::make_shared<SXAudioFile>(forWriting, url, interleaved);
    } catch (const NSError &refused) {
        SXLog({"Couldn't create an SXAudioFile " + refused.description()});
        throw SXAudioFileCreationError();
    }
}

std::shared_ptr<SXAudioFile> SXAudioFile::createFileFromFloats(const FloatChannelData &channels,
                                                               BaseDirectory baseDir, const std::string &name)
{
    // A deinterleaved buffer needs one list entry per channel, so the list's capacity limits the
    // channels.
    if (channels.empty() || channels.size() > AudioBufferList::kMaxBuffers) {
        throw SXAudioFileCreationError();
    }
    // The first channel sets the length. Lengths of 100 and 120 write 100 frames of each; 100 and
    // 80 are refused, because the copy below would read past the end. These checks come before
    // writeIn, so refused input creates no file.
    const std::size_t frames = channels.front().size();
    for (const auto &channel : channels) {
        if (channel.size() < frames) {
            throw SXAudioFileCreationError();
        }
    }
    if (frames > std::numeric_limits<AVAudioFrameCount>::max()) {
        throw SXAudioFileCreationError();
    }
    const auto channelCount = static_cast<AVAudioChannelCount>(channels.size());
    AVAudioSettings settings = audioSettings(SXSettings::audioFormat());
    // The channel count follows the data, not the shared settings, so that the file matches the
    // buffer written below.
    settings[AVNumberOfChannelsKey] = static_cast<std::int64_t>(channelCount);
    auto file = writeIn(baseDir, name, settings);
    // Empty channels still give a file, just one without frames, and no buffer is made.
    if (frames == 0) {
        return file;
    }

    const AVAudioFormat format(SXSettings::audioFormat().sampleRate(), channelCount);
    auto buffer = AVAudioPCMBuffer::make(format, static_cast<AVAudioFrameCount>(frames));
    if (!buffer) {
        throw SXAudioFileCreationError();
    }
    for (AVAudioChannelCount c = 0; c < channelCount; ++c) {
        std::copy_n(channels[c].begin(), frames, buffer->floatChannelData()[c]);
    }
    // Writing goes by the frame length, not by the capacity, so it has to be set before the write.
    buffer->setFrameLength(static_cast<AVAudioFrameCount>(frames));
    try {
        file->write(*buffer);
    } catch (const NSError &error) {
        SXLog({"Cannot writeFromBuffer: " + error.description()});
        throw;
    }
    return file;
}

std::shared_ptr<SXAudioFile> SXAudioFile::readFileName(const std::string &name, BaseDirectory baseDir)
{
    return std::make_shared<SXAudioFile>(forReading, create(baseDir, name, false));
}

std::shared_ptr<SXAudioFile> SXAudioFile::fromAVAudioPCMBuffer(const AVAudioPCMBuffer &buffer,
                                                               BaseDirectory baseDir, const std::string &name)
{
    // Here the channel count stays that of the shared settings; it is not taken from the buffer.
    auto file = writeIn(baseDir, name, audioSettings(SXSettings::audioFormat()));
    try {
        file->write(buffer);
    } catch (const NSError &error) {
        SXLog({"ERROR SXAudioFile: cannot writeFromBuffer Error: " + error.description()});
        throw;
    }
    return file;
}

std::shared_ptr<SXAudioFile> SXAudioFile::silent(std::int64_t samples, BaseDirectory baseDir,
                                                 const std::string &name)
{
    if (samples < 0) {
        SXLog({"ERROR SXAudioFile: cannot create silent SXAUdioFile with negative samples count"});
        throw SXAudioFileCreationError();
    }
    // The cast cannot change the value, as negatives are gone by now. Checking here refuses a huge
    // count before two vectors of that size are allocated.
    if (static_cast<std::uint64_t>(samples) > std::numeric_limits<AVAudioFrameCount>::max()) {
        throw SXAudioFileCreationError();
    }
    // Silence is two channels of zeros; a count of zero skips the float path and only creates the
    // file.
    const auto written =
        samples > 0
            ? createFileFromFloats(FloatChannelData(2, std::vector<float>(samples, 0.0f)), baseDir, name)
            : writeIn(baseDir, name, audioSettings(SXSettings::audioFormat()));
    return std::make_shared<SXAudioFile>(forReading, written->url());
}

double SXAudioFile::findPeak(const AVAudioPCMBuffer &buffer)
{
    return peakTime(buffer);
}
