/*
 * Makes new files out of existing ones by normalizing, reversing, cutting or joining. The first
 * three take the cached channel lists, change a copy of them, convert it to the engine's rate and
 * write it with createFileFromFloats(). Joining works on whole platform buffers instead, and uses
 * extracted() to rewrite files whose formats differ. Every result passes through reopened(), which
 * needs the last reference to the written file in order to close it. The source's cached audio is
 * not altered.
 */
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"

#include "Platform/Foundation/UUID.hpp"
#include "Sonorix/Internals/AudioFile/SXSampleRateConversion.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using FloatChannelData = SXAudioFile::FloatChannelData;

AVAudioSettings engineSettings()
{
    return audioSettings(SXSettings::audioFormat());
}

// The result of an operation: the written file, closed so that its header is final, opened
// afresh for reading.
std::shared_ptr<SXAudioFile> reopened(std::shared_ptr<SXAudioFile> written)
{
    // The URL is copied first, because the file object may be gone after the reset. That reset
    // closes the file only if no other reference exists, so callers pass a temporary or move
    // theirs in.
    const auto url = written->url();
    written.reset();
    return std::make_shared<SXAudioFile>(forReading, url);
}

// Outputs are at the engine's rate; a source at another rate is converted, not relabelled,
// so that it keeps its pitch and duration.
FloatChannelData atEngineRate(const FloatChannelData &channels, double sourceRate)
{
    return SXConvertSampleRate(channels, sourceRate, SXSettings::audioFormat().sampleRate());
}

float largestMagnitude(const FloatChannelData &channels)
{
    float peak = 0.0f;
    for (const auto &channel : channels) {
        for (float sample : channel) {
            // A NaN sample is passed over: the comparison inside std::max is false for it, which
            // keeps the earlier peak.
            peak = std::max(peak, std::fabs(sample));
        }
    }
    return peak;
}

NSError appendError()
{
    const std::string text = "Couldn't match source file format with appended file format";
    return NSError("SXAudioFile ASync Process Unknown Error", 0,
                   {{NSLocalizedDescriptionKey, text}, {NSLocalizedFailureReasonErrorKey, text}});
}

} // namespace

std::shared_ptr<SXAudioFile> SXAudioFile::normalized(BaseDirectory baseDir, const std::string &name,
                                                     float newMaxLevel)
{
    // A level stored with setMaxLevel() is returned as it is, so the gain follows it unless a rate
    // conversion makes the peak be measured again below.
    float level = maxLevel();
    auto output = writeIn(baseDir, name, engineSettings());
    if (length() == 0) {
        SXLog({"WARNING SXAudioFile: cannot normalize an empty file"});
        return reopened(std::move(output));
    }
    // maxLevel() also answers silenceLevel when the file cannot be read. requireFloatChannels()
    // throws if there are still no samples, so an unreadable file is not taken for a silent one.
    FloatChannelData channels = atEngineRate(requireFloatChannels(), fileFormat().sampleRate());
    if (fileFormat().sampleRate() != SXSettings::audioFormat().sampleRate()) {
        // Conversion can move the peak a little; scale to the peak that will be written.
        const float converted = largestMagnitude(channels);
        level = converted > 0.0f ? 20.0f * std::log10(converted) : silenceLevel;
    }
    // The empty file is closed before it is written anew, so its header cannot overwrite the new one.
    output.reset();
    // The exact comparison works because silenceLevel is assigned and never computed: a full-scale
    // peak gives 0 dB, and other peaks give values far larger in magnitude than 2^-126.
    if (level == silenceLevel) {
        // Silence stays silence, of the same length.
        SXLog({"WARNING SXAudioFile: cannot normalize a silent file"});
        return reopened(createFileFromFloats(channels, baseDir, name));
    }
    // Both levels go from dB back to amplitude, and their ratio is the gain. For a peak of 0.5
    // (about -6.02 dB) and a target of 0 dB it is 1 / 0.5 = 2. All channels get the same gain,
    // which keeps their balance.
    const auto gain =
        static_cast<float>(std::pow(10.0, double(newMaxLevel) / 20.0) / std::pow(10.0, double(level) / 20.0));
    for (auto &channel : channels) {
        for (float &sample : channel) {
            sample *= gain;
        }
    }
    return reopened(createFileFromFloats(channels, baseDir, name));
}

std::shared_ptr<SXAudioFile> SXAudioFile::reversed(BaseDirectory baseDir, const std::string &name)
{
    auto output = writeIn(baseDir, name, engineSettings());
    if (length() == 0) {
        return reopened(std::move(output));
    }
    // A copy, since reversing the cached lists in place would turn this object's own audio around.
    FloatChannelData channels = requireFloatChannels();
    for (auto &channel : channels) {
        std::reverse(channel.begin(), channel.end());
    }
    channels = atEngineRate(channels, fileFormat().sampleRate());
    // Closed before the same path is written again, for the reason given in normalized().
    output.reset();
    return reopened(createFileFromFloats(channels, baseDir, name));
}

std::shared_ptr<SXAudioFile> SXAudioFile::extracted(std::int64_t fromSample, std::int64_t toSample,
                                                    BaseDirectory baseDir, const std::string &name)
{
    const std::int64_t frames = length();
    // With 1000 frames, 400 stays 400, while 0 and 5000 both become 1000. A negative end is kept
    // and then refused below, because `from` is at least 0.
    const std::int64_t to = toSample != 0 && toSample <= frames ? toSample : frames;
    // The most negative count has no magnitude; it is no valid start either.
    const bool validStart = fromSample != std::numeric_limits<std::int64_t>::min();
    const std::int64_t from = validStart ? (fromSample < 0 ? -fromSample : fromSample) : 0;
    // An empty file is refused too, as its range is 0 to 0.
    if (!validStart || from >= to) {
        SXLog({"ERROR SXAudioFile: cannot extract, from must be less than to"});
        throw SXAudioFileCreationError();
    }
    const FloatChannelData &source = requireFloatChannels();
    FloatChannelData channels;
    channels.reserve(source.size());
    for (const auto &channel : source) {
        // The lists can be shorter than length(), for instance when set by setFloatChannelData();
        // without this check the iterators would run past their end. The cast is sound because
        // `to` is above 0 here.
        if (channel.size() < static_cast<std::uint64_t>(to)) {
            throw SXAudioFileCreationError();
        }
        // The end is exclusive: 100 to 400 copies the 300 frames 100 to 399. Cutting comes before
        // the rate conversion because both positions count frames of the source.
        channels.emplace_back(channel.begin() + from, channel.begin() + to);
    }
    return reopened(createFileFromFloats(atEngineRate(channels, fileFormat().sampleRate()), baseDir, name));
}

std::shared_ptr<SXAudioFile> SXAudioFile::appendedBy(SXAudioFile &file, BaseDirectory baseDir,
                                                     const std::string &name)
{
    // Both buffers are fetched first, so an unreadable file throws before anything is written.
    auto sourceBuffer = requirePCMBuffer();
    auto appendedBuffer = file.requirePCMBuffer();
    if (fileFormat() != file.fileFormat()) {
        SXLog({"WARNING SXAudioFile.append: appended file should be of same format as source file"});
        SXLog({"WARNING SXAudioFile.append: trying to fix by converting files..."});
        std::shared_ptr<SXAudioFile> convertedSource;
        try {
            // The range 0, 0 stands for the whole file, so this rewrites it in the format that
            // extracted() produces. A source without frames throws here. The UUID keeps the
            // temporary names apart.
            convertedSource = extracted(0, 0, BaseDirectory::temp, UUID().uuidString());
        } catch (const NSError &) {
            SXLog({"ERROR SXAudioFile: Cannot convert sourceFile to .CAF"});
            throw;
        }
        sourceBuffer = convertedSource->requirePCMBuffer();
        SXLog({"SXAudioFile.append: source file has been successfully converted"});
        // The appended file may already have the format the source was just converted to; then its
        // own buffer is used as it is.
        if (convertedSource->fileFormat() != file.fileFormat()) {
            std::shared_ptr<SXAudioFile> convertedAppend;
            try {
                convertedAppend = file.extracted(0, 0, BaseDirectory::temp, UUID().uuidString());
            } catch (const NSError &) {
                SXLog({"ERROR SXAudioFile.append: cannot set append file format match source file format"});
                throw;
            }
            appendedBuffer = convertedAppend->requirePCMBuffer();
            SXLog({"SXAudioFile.append: appended file has been successfully converted"});
        }
    }
    // Buffers carry the processing format, which is not what fileFormat() compares, so it is
    // checked separately. Doing so before writeIn() means a mismatch creates no output.
    if (sourceBuffer->format() != appendedBuffer->format()) {
        SXLog({"ERROR SXAudioFile.append: Couldn't match source file format with appended file format"});
        throw appendError();
    }
    auto output = writeIn(baseDir, name, engineSettings());
    try {
        output->write(*sourceBuffer);
        output->write(*appendedBuffer);
    } catch (const NSError &error) {
        SXLog({"ERROR SXAudioFile: cannot writeFromBuffer Error: " + error.description()});
        throw;
    }
    return reopened(std::move(output));
}
