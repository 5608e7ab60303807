/*
 * Turns an audio file into nodes that can play it. The player is handed the file directly, while
 * each sampler is made first and then loaded through loadInto(). A load that throws ends as a log
 * line there, so the caller gets a node either way.
 */
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/MIDI/SXMIDISampler.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"

#include <source_location>

namespace {

/// Loads the file into the sampler; a failure leaves it empty and is logged under the operation.
void loadInto(SXAppleSampler &sampler, const std::shared_ptr<SXAudioFile> &file, std::string_view operation,
              const std::source_location &place = std::source_location::current())
{
    std::string failure;
    try {
        sampler.loadAudioFile(file);
        return;
    } catch (const NSError &error) {
        failure = error.localizedDescription();
    } catch (const std::exception &error) {
        failure = error.what();
    }
    // The default argument is evaluated at the call, so the line logged is the one in sampler() or
    // midiSampler() that asked for the load.
    SXLog({"Cannot create sampler: " + failure}, SXLogCategory::fileHandling(), OSLogType::error,
          place.file_name(), operation, int(place.line()));
}

} // namespace

std::shared_ptr<SXPlayer> SXAudioFile::player()
{
    return SXPlayer::make(shared_from_this(), true);
}

std::shared_ptr<SXAppleSampler> SXAudioFile::sampler()
{
    auto node = std::make_shared<SXAppleSampler>();
    loadInto(*node, shared_from_this(), "sampler");
    return node;
}

std::shared_ptr<SXMIDISampler> SXAudioFile::midiSampler()
{
    auto node = SXMIDISampler::make();
    loadInto(*node, shared_from_this(), "midiSampler");
    return node;
}
