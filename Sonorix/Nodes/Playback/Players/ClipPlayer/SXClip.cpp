/*
 * Builds file clips, either from an open audio file or from a path that is opened first and then
 * handed to the other factory.
 */
#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClip.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <system_error>

std::shared_ptr<SXFileClip> SXFileClip::make(std::shared_ptr<SXAudioFile> audioFile, double time, double offset,
                                             double duration)
{
    if (duration == 0.0 && audioFile) {
        // The parameter hides the free function of the same name, hence the `::`.
        duration = ::duration(*audioFile);
    }
    return std::make_shared<SXFileClip>(Key{}, std::move(audioFile), time, offset, duration);
}

std::shared_ptr<SXFileClip> SXFileClip::make(const std::filesystem::path &url)
{
    // With an error code the check does not throw; a failed query counts as no file.
    std::error_code error;
    if (!std::filesystem::exists(url, error)) {
        return nullptr;
    }
    try {
        return make(std::make_shared<SXAudioFile>(forReading, url));
    } catch (const NSError &failure) {
        SXLog({failure.localizedDescription()});
        return nullptr;
    }
}
