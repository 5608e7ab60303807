/*
 * Reads the region between the start and end times from the audio file into one PCM buffer, then
 * normalizes, reverses and fades it as the settings ask. The frames of the last build are kept in
 * startingFrame and endingFrame, and a call that finds nothing changed returns early. Each stage
 * replaces buffer, so the order of the stages decides what is heard.
 */
#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"

#include <cmath>

namespace {
// A frame number of the region, or none when it is not finite or leaves the signed range.
std::optional<std::int64_t> frameOf(double seconds, double rate)
{
    const double frames = seconds * rate;
    // The first literal rounds up to 2^63 as a double, so >= rejects the first value that would
    // overflow the cast; -2^63 itself is exact and allowed.
    if (!std::isfinite(frames) || frames >= 9223372036854775807.0 || frames < -9223372036854775808.0) {
        return std::nullopt;
    }
    return std::int64_t(frames);
}
} // namespace

void SXPlayer::updateBuffer(bool force)
{
    if (!isBuffered() || !audioFile_) {
        return;
    }
    const double r = audioFile_->fileFormat().sampleRate();
    std::optional<std::int64_t> start = frameOf(startTime(), r);
    std::optional<std::int64_t> end = frameOf(endTime(), r);
    // The region counts in reversed time, so it is mirrored about the file's length: 2 to 5 s of a
    // 10 s file reads 5 to 8 s, which reverse() then turns around.
    if (isReversed_) {
        const double d = double(audioFile_->length()) / r;
        start = frameOf(endTime() > 0 ? d - endTime() : d, r);
        end = frameOf(d - startTime(), r);
    }
    if (!start || !end) {
        log("updateBuffer(force:)", "Error, endFrame must be after startFrame. Unable to fill buffer.");
        return;
    }
    bool changed = force || !buffer || startingFrame != start || endingFrame != end;
    if (loop.needsUpdate && isLooping) {
        changed = true;
    }
    if (!changed && !(fade.needsUpdate && isFaded())) {
        log("updateBuffer(force:)", "No buffer update needed");
        return;
    }
    if (audioFile_->length() < 1) {
        log("updateBuffer(force:)", "ERROR updateBuffer: Could not set PCM buffer -> " +
                                        fileNamePlusExtension(*audioFile_) + " length = 0.");
        return;
    }
    const std::int64_t total = *end - *start;
    if (total <= 0) {
        log("updateBuffer(force:)", "Error, endFrame must be after startFrame. Unable to fill buffer.");
        return;
    }
    if (total > std::int64_t(UINT32_MAX)) {
        // A region of 2^32 frames or more does not fit one buffer.
        log("updateBuffer(force:)", "Error, endFrame must be after startFrame. Unable to fill buffer.");
        return;
    }
    frameCount_ = std::uint32_t(total);
    auto fresh = AVAudioPCMBuffer::make(audioFile_->processingFormat(), frameCount_);
    if (!fresh) {
        return;
    }
    try {
        audioFile_->setFramePosition(*start);
        audioFile_->read(*fresh, frameCount_);
    } catch (const std::exception &error) {
        log("updateBuffer(force:)",
            std::string("ERROR SXPlayer: Couldn't read data into buffer. ") + error.what());
        return;
    }
    // Reached only when the read did not throw: a failed one returns above with the previous
    // buffer and its frames still in place.
    buffer = std::move(fresh);
    if (isLooping) {
        loop.needsUpdate = false;
    }
    if (isNormalized_) {
        if (auto normalized = normalize(buffer)) {
            buffer = std::move(normalized);
        }
    }
    if (isReversed_) {
        if (auto reversed = reverse(*buffer)) {
            buffer = std::move(reversed);
        }
    }
    // Fading comes after the reversal, so that the fade-in falls on the end of the buffer that is
    // heard first.
    if (isFaded() && isBufferFaded()) {
        if (auto faded = ::fade(buffer, fade.inTime(), fade.outTime(), SXSettings::RampType::exponential,
                                SXSettings::RampType::exponential)) {
            buffer = std::move(faded);
        }
        fade.needsUpdate = false;
    }
    startingFrame = start;
    endingFrame = end;
}
