/*
 * Finds the tracks of a media file and hands out its audio as decoded buffers of at most 4096
 * frames. An asset gives tracks that refer back to it weakly, an output wraps a track, and a
 * reader takes one audio output before it starts. Starting opens the decoder and moves it to the
 * time range; from then on the output's `copyNextSampleBuffer` forwards to the reader's `next`
 * until the status leaves `reading`. The reader's mutex covers decoding, cancelling and the error,
 * while a file-wide mutex guards the single fault waiting for the next reader.
 */
#include "Platform/AVFoundation/AVAsset.hpp"

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"

namespace {

std::mutex faultMutex;
std::optional<AVAssetReader::Fault> pendingFault;

NSError readerError(OSStatus status, const std::string &message)
{
    return NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, message}});
}

} // namespace

std::shared_ptr<AVURLAsset> AVURLAsset::assetWithURL(const URL &url)
{
    return std::shared_ptr<AVURLAsset>(new AVURLAsset(url));
}

bool AVURLAsset::isReadable() const
{
    return MediaDecoder::probe(url_).has_value();
}

std::vector<std::shared_ptr<AVAssetTrack>> AVURLAsset::tracksWithMediaType(const AVMediaType &mediaType) const
{
    const auto streams = MediaDecoder::probe(url_);
    std::vector<std::shared_ptr<AVAssetTrack>> tracks;
    if (streams && mediaType == AVMediaTypeAudio && streams->audio) {
        // IDs are fixed by kind: a file with video alone has a track 2 and no track 1.
        tracks.push_back(std::make_shared<AVAssetTrack>(weak_from_this(), AVMediaTypeAudio, 1));
    }
    if (streams && mediaType == AVMediaTypeVideo && streams->video) {
        tracks.push_back(std::make_shared<AVAssetTrack>(weak_from_this(), AVMediaTypeVideo, 2));
    }
    return tracks;
}

std::optional<AudioStreamBasicDescription> AVAssetTrack::formatDescription() const
{
    // The track does not keep its asset alive, so the format is none once the asset's last owner
    // has let go.
    const auto owner = asset_.lock();
    if (!owner || mediaType_ != AVMediaTypeAudio) {
        return std::nullopt;
    }
    try {
        return MediaDecoder::open(owner->url())->storedFormat();
    } catch (const NSError &) {
        return std::nullopt;
    }
}

std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::make(std::shared_ptr<AVAssetTrack> track)
{
    return std::shared_ptr<AVAssetReaderTrackOutput>(new AVAssetReaderTrackOutput(std::move(track)));
}

std::shared_ptr<CMSampleBuffer> AVAssetReaderTrackOutput::copyNextSampleBuffer()
{
    const auto reader = reader_.lock();
    return reader ? reader->next() : nullptr;
}

std::shared_ptr<AVAssetReader> AVAssetReader::make(std::shared_ptr<AVURLAsset> asset)
{
    if (!asset || !asset->isReadable()) {
        throw readerError(kAudioFileInvalidFileError,
                          "cannot read the asset at " + (asset ? asset->url().string() : std::string("nowhere")));
    }
    std::shared_ptr<AVAssetReader> reader(new AVAssetReader(std::move(asset)));
    std::lock_guard guard(faultMutex);
    // A fault goes to one reader only. When the asset is refused above, the fault stays pending
    // for a later call.
    if (pendingFault) {
        reader->fault_ = *pendingFault;
        pendingFault.reset();
    }
    return reader;
}

AVAssetReader::AVAssetReader(std::shared_ptr<AVURLAsset> asset) : asset_(std::move(asset)) {}

// Defined here because the header only declares `MediaDecoder`, and destroying the `unique_ptr`
// needs the full type.
AVAssetReader::~AVAssetReader() = default;

bool AVAssetReader::canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput> &output) const
{
    return output && !output_ && !fault_.refuseOutput && output->track() &&
           output->track()->mediaType() == AVMediaTypeAudio && status() == AVAssetReaderStatus::unknown;
}

void AVAssetReader::addOutput(const std::shared_ptr<AVAssetReaderTrackOutput> &output)
{
    if (canAddOutput(output)) {
        output_ = output;
        // The link back is weak since the reader already owns the output; two strong links would
        // keep both alive forever.
        output->reader_ = weak_from_this();
    }
}

bool AVAssetReader::startReading()
{
    std::lock_guard guard(mutex_);
    // A reader starts at most once, as the status never returns to `unknown`. The error may be
    // none after a refusal, so callers must not rely on having one.
    if (fault_.refuseStart || !output_ || status_ != AVAssetReaderStatus::unknown) {
        error_ = fault_.refuseStart ? fault_.startError : std::nullopt;
        status_ = AVAssetReaderStatus::failed;
        return false;
    }
    try {
        decoder_ = MediaDecoder::open(asset_->url());
        if (timeRange_) {
            const double rate = decoder_->sampleRate();
            // Rounds to the nearest frame: 17/1000 s at 44,100 Hz is 749.7, which becomes 750. An
            // invalid time counts as 0.
            const auto toFrames = [rate](CMTime t) {
                return t.isValid() ? std::int64_t(double(t.value) * rate / t.timescale + 0.5) : std::int64_t(0);
            };
            decoder_->skip(toFrames(timeRange_->start));
            position_ = toFrames(timeRange_->start);
            framesLeft_ = toFrames(timeRange_->duration);
        }
    } catch (const NSError &error) {
        error_ = error;
        status_ = AVAssetReaderStatus::failed;
        return false;
    }
    status_ = AVAssetReaderStatus::reading;
    return true;
}

void AVAssetReader::cancelReading()
{
    std::lock_guard guard(mutex_);
    if (status_ == AVAssetReaderStatus::reading || status_ == AVAssetReaderStatus::unknown) {
        status_ = AVAssetReaderStatus::cancelled;
    }
}

std::optional<NSError> AVAssetReader::error() const
{
    std::lock_guard guard(mutex_);
    return error_;
}

std::shared_ptr<CMSampleBuffer> AVAssetReader::next()
{
    // Held through the decoding below, so `cancelReading` waits for a buffer in progress and takes
    // effect on the next call.
    std::lock_guard guard(mutex_);
    if (status_ != AVAssetReaderStatus::reading) {
        return nullptr;
    }
    if (fault_.afterBuffers && buffers_ >= *fault_.afterBuffers) {
        status_ = fault_.endsAs;
        if (fault_.endsAs == AVAssetReaderStatus::failed) {
            error_ = readerError(kAudioFileInvalidFileError, "the media could not be decoded");
        }
        return nullptr;
    }
    constexpr std::size_t chunk = 4096;
    std::size_t wanted = chunk;
    // A negative `framesLeft_` means no limit. With 5000 frames left the calls ask for 4096, then
    // 904, then 0, and the last one completes the reader without touching the decoder.
    if (framesLeft_ >= 0) {
        wanted = std::size_t(std::min<std::int64_t>(framesLeft_, std::int64_t(chunk)));
    }
    auto buffer = std::make_shared<CMSampleBuffer>();
    buffer->storedFormat = decoder_->storedFormat();
    buffer->samples.resize(wanted * decoder_->channels());
    try {
        buffer->frames = wanted == 0 ? 0 : decoder_->read(buffer->samples.data(), wanted);
    } catch (const NSError &error) {
        error_ = error;
        status_ = AVAssetReaderStatus::failed;
        return nullptr;
    }
    if (buffer->frames == 0) {
        status_ = AVAssetReaderStatus::completed;
        return nullptr;
    }
    // The decoder may give fewer frames than asked for, so the unused tail is cut off.
    buffer->samples.resize(buffer->frames * decoder_->channels());
    // Times count frames from the start of the file, not of the range: a range starting at frame
    // 22,050 gives 22,050, then 26,146 after a full buffer.
    buffer->presentationTime = CMTimeMake(position_, std::int32_t(decoder_->sampleRate()));
    position_ += std::int64_t(buffer->frames);
    if (framesLeft_ >= 0) {
        framesLeft_ -= std::int64_t(buffer->frames);
    }
    ++buffers_;
    return buffer;
}

void AVAssetReader::injectFault(Fault fault)
{
    std::lock_guard guard(faultMutex);
    pendingFault = std::move(fault);
}

void AVAssetReader::clearFault()
{
    std::lock_guard guard(faultMutex);
    pendingFault.reset();
}
