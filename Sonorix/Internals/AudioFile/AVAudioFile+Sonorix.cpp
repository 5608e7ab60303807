/*
 * Answers questions about an audio file from its format, length and URL, and clears audio files
 * out of the temporary directory. The format getters all read the file format, not the processing
 * format, and nothing is cached. The MIME lookup builds on the extension getter and a lowercase
 * helper, which the cleanup shares. Only the cleanup changes anything on disk.
 */
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"

#include "Platform/Foundation/FileManager.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

std::string lowercased(std::string text)
{
    // The character goes in as unsigned because std::tolower is undefined for negative values,
    // which bytes above 127 can be in a signed char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string &text, std::string_view end)
{
    // The size test must come first: with a shorter text the unsigned subtraction would wrap and
    // compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::int64_t samplesCount(const AVAudioFile &file)
{
    return file.length();
}

double sampleRate(const AVAudioFile &file)
{
    return file.fileFormat().sampleRate();
}

std::uint32_t channelCount(const AVAudioFile &file)
{
    return file.fileFormat().channelCount();
}

double duration(const AVAudioFile &file)
{
    // For example, 88200 frames at 44100 Hz give 2.0 seconds.
    return double(samplesCount(file)) / sampleRate(file);
}

bool interleaved(const AVAudioFile &file)
{
    return file.fileFormat().isInterleaved();
}

bool standard(const AVAudioFile &file)
{
    return file.fileFormat().isStandard();
}

std::string commonFormatString(const AVAudioFile &file)
{
    return describe(file.fileFormat().commonFormat());
}

AVAudioFile::URL directoryPath(const AVAudioFile &file)
{
    return file.url().parent_path();
}

std::string fileNamePlusExtension(const AVAudioFile &file)
{
    return file.url().filename().string();
}

std::string fileName(const AVAudioFile &file)
{
    // Only the last extension goes: "take.01.wav" gives "take.01".
    return file.url().stem().string();
}

std::string fileExt(const AVAudioFile &file)
{
    const std::string ext = file.url().extension().string();
    // The path's extension keeps its dot, so ".WAV" becomes "WAV" with its case unchanged. An
    // empty one is returned as it is, since substr(1) on it would throw.
    return ext.empty() ? ext : ext.substr(1);
}

std::optional<std::string> mimeType(const AVAudioFile &file)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 12> types = {{
        {"wav", "audio/wav"},
        {"caf", "audio/x-caf"},
        {"aif", "audio/aiff"},
        {"aiff", "audio/aiff"},
        {"aifc", "audio/aiff"},
        {"m4r", "audio/x-m4r"},
        {"m4a", "audio/x-m4a"},
        {"mp4", "audio/mp4"},
        {"m2a", "audio/mpeg"},
        {"mp2", "audio/mpeg"},
        {"aac", "audio/aac"},
        {"mp3", "audio/mpeg3"},
    }};
    // The table holds lowercase keys and is compared exactly, so "WAV" has to become "wav" first.
    const std::string ext = lowercased(fileExt(file));
    for (const auto &[extension, type] : types) {
        if (ext == extension) {
            return std::string(type);
        }
    }
    return std::nullopt;
}

std::string description(const AVAudioFile &file)
{
    char object[64];
    std::snprintf(object, sizeof object, "<AVAudioFile: %p>", static_cast<const void *>(&file));
    return std::string(object) + "\n" + file.fileFormat().description();
}

void cleanTempDirectory()
{
    const std::string folder = NSTemporaryDirectory();
    int deleted = 0;
    std::error_code error;
    // Lists the top level only; subfolders are not entered. With the error code, a folder that
    // cannot be opened ends in the log instead of an exception.
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        SXLog({"Couldn't access Temp Directory " + error.message()}, SXLogCategory::fileHandling(),
              OSLogType::error);
        return;
    }
    for (const auto &entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string lower = lowercased(name);
        const bool audio = endsWith(lower, ".wav") || endsWith(lower, ".caf") || endsWith(lower, ".aif") ||
                           endsWith(lower, ".mp4") || endsWith(lower, ".m4a");
        // A folder may carry an audio extension too, such as "old.wav"; it is kept.
        if (!audio || entry.is_directory(error)) {
            continue;
        }
        if (std::filesystem::remove(entry.path(), error)) {
            SXLog({"\"" + name + "\" deleted."}, SXLogCategory::fileHandling(), OSLogType::info);
            ++deleted;
        } else {
            SXLog({"Couldn't delete " + name + " from Temp Directory " + error.message()},
                  SXLogCategory::fileHandling(), OSLogType::error);
        }
    }
    SXLog({std::to_string(deleted) + " files deleted"}, SXLogCategory::fileHandling(), OSLogType::error);
}

std::string describe(AVAudioCommonFormat format)
{
    switch (format) {
    case AVAudioCommonFormat::otherFormat:
        return "OtherFormat";
    case AVAudioCommonFormat::pcmFormatFloat32:
        return "PCMFormatFloat32";
    case AVAudioCommonFormat::pcmFormatFloat64:
        return "PCMFormatFloat64";
    case AVAudioCommonFormat::pcmFormatInt16:
        return "PCMFormatInt16";
    case AVAudioCommonFormat::pcmFormatInt32:
        return "PCMFormatInt32";
    }
    // Reached only by a value outside the enumeration, which ends the process instead of returning
    // a made-up name.
    std::fputs("Fatal error: Unknown Type\n", stderr);
    std::abort();
}
