/*
 * Exports the audio of an asset to a new file on a queue shared by all sessions.
 * `exportAsynchronously` marks the session as waiting and queues `run`, which picks one of three
 * ways: copying AAC packets, rewriting PCM in its stored format, or encoding AAC. Each way out of
 * `run` goes through `finish`, so the completion handler finds the final status and error. The
 * session's mutex guards the settings and results, because callers and the export thread both use
 * them; output location and file type must be set before the export runs.
 */
#include "Platform/AVFoundation/AVAssetExportSession.hpp"

#include "Platform/AVFoundation/MediaEncoder.hpp"
#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"

#include <algorithm>
#include <system_error>

namespace {

std::mutex faultMutex;
// The outer optional says whether a failure is pending, the inner one which error it carries. A
// pending failure with an empty inner value makes the export fail without an error.
std::optional<std::optional<NSError>> nextFailure;

NSError exportError(OSStatus status, const std::string &message)
{
    return NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, message}});
}

DispatchQueue &exportQueue()
{
    // Never deleted, so no destructor runs for the queue at program exit while an export may still
    // be using it.
    static DispatchQueue *queue = new DispatchQueue("io.sonorix.platform.export");
    return *queue;
}

std::int64_t framesOf(CMTime time, double rate)
{
    // Adding 0.5 rounds to the nearest frame: 1/1000 s at 48,000 Hz is 48, and 17/1000 s at 44,100
    // Hz is 749.7, giving 750 rather than 749.
    return time.isValid() ? std::int64_t(double(time.value) * rate / time.timescale + 0.5) : 0;
}

} // namespace

std::shared_ptr<AVAssetExportSession> AVAssetExportSession::make(std::shared_ptr<AVURLAsset> asset,
                                                                 const std::string &presetName)
{
    // An asset that cannot be read has no tracks, so it ends here too.
    if (!asset || (presetName != AVAssetExportPresetPassthrough && presetName != AVAssetExportPresetAppleM4A) ||
        asset->tracksWithMediaType(AVMediaTypeAudio).empty()) {
        return nullptr;
    }
    return std::shared_ptr<AVAssetExportSession>(new AVAssetExportSession(std::move(asset), presetName));
}

std::optional<AVAssetExportSession::URL> AVAssetExportSession::outputURL() const
{
    std::lock_guard guard(mutex_);
    return outputURL_;
}
void AVAssetExportSession::setOutputURL(std::optional<URL> url)
{
    std::lock_guard guard(mutex_);
    outputURL_ = std::move(url);
}
std::optional<AVFileType> AVAssetExportSession::outputFileType() const
{
    std::lock_guard guard(mutex_);
    return fileType_;
}
void AVAssetExportSession::setOutputFileType(std::optional<AVFileType> fileType)
{
    std::lock_guard guard(mutex_);
    fileType_ = std::move(fileType);
}
std::optional<CMTimeRange> AVAssetExportSession::timeRange() const
{
    std::lock_guard guard(mutex_);
    return timeRange_;
}
void AVAssetExportSession::setTimeRange(CMTimeRange range)
{
    std::lock_guard guard(mutex_);
    timeRange_ = range;
}
AVAssetExportSessionStatus AVAssetExportSession::status() const
{
    std::lock_guard guard(mutex_);
    return status_;
}
std::optional<NSError> AVAssetExportSession::error() const
{
    std::lock_guard guard(mutex_);
    return error_;
}

void AVAssetExportSession::failNextExport(std::optional<NSError> error)
{
    std::lock_guard guard(faultMutex);
    nextFailure = std::move(error);
}

void AVAssetExportSession::exportAsynchronously(std::function<void()> completionHandler)
{
    {
        // Set before the work is queued; afterwards it could overwrite a status that `run` had
        // already stored.
        std::lock_guard guard(mutex_);
        status_ = AVAssetExportSessionStatus::waiting;
    }
    // The captured pointer keeps the session alive until the handler has returned, even if the
    // caller drops it at once. The handler runs without the mutex held, so it may call `status`
    // and `error`.
    exportQueue().async([self = shared_from_this(), handler = std::move(completionHandler)] {
        self->run();
        if (handler) {
            handler();
        }
    });
}

void AVAssetExportSession::finish(AVAssetExportSessionStatus status, std::optional<NSError> error)
{
    std::lock_guard guard(mutex_);
    status_ = status;
    // Replacing the error along with the status also clears one left by an earlier export of this
    // session.
    error_ = std::move(error);
}

void AVAssetExportSession::run()
{
    {
        std::lock_guard guard(faultMutex);
        if (nextFailure) {
            // Copied out before the reset destroys it. The reset makes the fault count for one
            // export only.
            auto error = *nextFailure;
            nextFailure.reset();
            return finish(AVAssetExportSessionStatus::failed, std::move(error));
        }
    }
    // Both are copies taken once, so a setter called during the export does not change where this
    // one writes.
    const auto url = outputURL();
    const auto fileType = outputFileType();
    if (!url || !fileType) {
        return finish(AVAssetExportSessionStatus::failed,
                      exportError(kAudio_ParamError, "the export needs an output location and file type"));
    }
    {
        std::lock_guard guard(mutex_);
        status_ = AVAssetExportSessionStatus::exporting;
    }
    try {
        auto decoder = MediaDecoder::open(asset_->url());
        const AudioStreamBasicDescription stored = decoder->storedFormat();
        const double rate = stored.mSampleRate;
        std::int64_t start = 0;
        // A negative count sets no end, and the loop below then stops when the decoder runs dry.
        std::int64_t end = decoder->frameCount() >= 0 ? decoder->frameCount() : INT64_MAX;
        if (const auto range = timeRange()) {
            start = framesOf(range->start, rate);
            // The end is not held to the length of the source; a range reaching past it gives a
            // shorter file.
            end = start + framesOf(range->duration, rate);
        }
        const bool pcmFile = *fileType == AVFileTypeWAVE || *fileType == AVFileTypeAIFF ||
                             *fileType == AVFileTypeCoreAudioFormat;
        const bool passthrough = preset_ == AVAssetExportPresetPassthrough;
        if (passthrough && decoder->isCompressed() && *fileType == AVFileTypeAppleM4A &&
            stored.mFormatID == kAudioFormatMPEG4AAC) {
            decoder.reset();
            Media::copyAACPackets(asset_->url(), *url, start, end);
            return finish(AVAssetExportSessionStatus::completed, std::nullopt);
        }
        AVAudioSettings settings;
        if (passthrough && !decoder->isCompressed() && pcmFile && stored.mBitsPerChannel != 0) {
            // Depth, float flag, rate and channels follow the source, but byte order follows the
            // file type: little-endian for WAVE, big-endian for AIFF and CAF.
            settings = {{AVFormatIDKey, kAudioFormatLinearPCM},
                        {AVSampleRateKey, rate},
                        {AVNumberOfChannelsKey, stored.mChannelsPerFrame},
                        {AVLinearPCMBitDepthKey, stored.mBitsPerChannel},
                        {AVLinearPCMIsFloatKey, (stored.mFormatFlags & kAudioFormatFlagIsFloat) != 0},
                        {AVLinearPCMIsBigEndianKey, *fileType != AVFileTypeWAVE}};
        } else if (!passthrough && *fileType == AVFileTypeAppleM4A) {
            // A 96,000 Hz source is written at 48,000 Hz, while a 44,100 Hz one keeps its rate.
            settings = {{AVFormatIDKey, kAudioFormatMPEG4AAC},
                        {AVSampleRateKey, std::min(rate, 48'000.0)},
                        {AVNumberOfChannelsKey, stored.mChannelsPerFrame},
                        {AVEncoderBitRateKey, 128'000}};
        } else {
            // Reached, for example, by pass-through from PCM to M4A or by the M4A preset with
            // WAVE. No encoder exists yet, so nothing has been written.
            return finish(AVAssetExportSessionStatus::failed,
                          exportError(kAudioFileUnsupportedDataFormatError,
                                      "the preset " + preset_ + " cannot write " + *fileType + " from this source"));
        }
        auto encoder = Media::Encoder::make(*url, *fileType, settings);
        decoder->skip(start);
        std::vector<float> chunk(4096 * std::size_t(stored.mChannelsPerFrame));
        for (std::int64_t left = end - start; left > 0;) {
            // For 10,000 frames the requests are 4096, 4096 and 1808. Counting down by the frames
            // received keeps the total right after a short read.
            const std::size_t got = decoder->read(chunk.data(), std::size_t(std::min<std::int64_t>(left, 4096)));
            if (got == 0) {
                break;
            }
            // Takes the source's rate, which can be higher than the one in the settings.
            encoder->write(chunk.data(), got, rate, stored.mChannelsPerFrame);
            left -= std::int64_t(got);
        }
        encoder->finish();
        finish(AVAssetExportSessionStatus::completed, std::nullopt);
    } catch (const NSError &error) {
        // The encoder is local to the `try` block and so already destroyed here. The error code
        // keeps a failed removal from throwing and hiding the original error.
        std::error_code removal;
        std::filesystem::remove(*url, removal);
        finish(AVAssetExportSessionStatus::failed, error);
    }
}
