/*
 * Writes sample buffers to an audio file through a bounded exchange between an input and its
 * writer. The input schedules the client's block on the client's queue; the block appends buffers,
 * which the writer's worker encodes, and each one done lowers the backlog and asks for more. An
 * input must be added before `startWriting`, which creates the encoder, and buffers are accepted
 * only while the status is `writing`. After that the encoder is used and released on the worker
 * alone. The input's mutex guards its backlog and block, the writer's mutex its error.
 */
#include "Platform/AVFoundation/AVAssetWriter.hpp"

#include "Platform/AVFoundation/MediaEncoder.hpp"
#include "Platform/AudioToolbox/AudioFile.hpp"

#include <system_error>
#include <utility>

namespace {

std::mutex faultMutex;
// Kept apart from the error, since a start can be refused with no error at all.
bool refuseNext = false;
std::optional<NSError> refuseNextError;

NSError writerError(OSStatus status, const std::string &message)
{
    return NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, message}});
}

} // namespace

// MARK: - Input

std::shared_ptr<AVAssetWriterInput> AVAssetWriterInput::make(AVMediaType mediaType, AVAudioSettings outputSettings)
{
    return std::shared_ptr<AVAssetWriterInput>(new AVAssetWriterInput(std::move(mediaType), std::move(outputSettings)));
}

void AVAssetWriterInput::requestMediaDataWhenReadyOnQueue(std::shared_ptr<DispatchQueue> queue,
                                                         std::function<void()> block)
{
    {
        std::lock_guard guard(mutex_);
        queue_ = std::move(queue);
        block_ = std::move(block);
    }
    askForMore();
}

// Schedules the block once while the input has room.
void AVAssetWriterInput::askForMore()
{
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard guard(mutex_);
        // At most one run of the block is pending at a time. With four buffers in the backlog
        // nothing is scheduled; when the worker finishes one, its call finds three and schedules
        // again.
        if (!queue_ || !block_ || blockScheduled_ || finished_ || backlog_ >= backlogLimit) {
            return;
        }
        blockScheduled_ = true;
        queue = queue_;
    }
    queue->async([self = shared_from_this()] {
        std::function<void()> block;
        {
            std::lock_guard guard(self->mutex_);
            // Cleared before the block runs, so that buffers finished meanwhile can schedule the
            // next run.
            self->blockScheduled_ = false;
            if (self->finished_) {
                return;
            }
            // A copy, because the block may call `markAsFinished`, which takes `block_` away while
            // this run still needs it. It is called without the mutex, which the append and finish
            // calls lock themselves.
            block = self->block_;
        }
        block();
    });
}

bool AVAssetWriterInput::isReadyForMoreMediaData() const
{
    const auto writer = writer_.lock();
    std::lock_guard guard(mutex_);
    return writer && writer->status() == AVAssetWriterStatus::writing && !finished_ && backlog_ < backlogLimit;
}

bool AVAssetWriterInput::appendSampleBuffer(const CMSampleBuffer &buffer)
{
    const auto writer = writer_.lock();
    {
        std::lock_guard guard(mutex_);
        if (!writer || finished_ || writer->status() != AVAssetWriterStatus::writing) {
            return false;
        }
        // Counted before the buffer is queued. Otherwise the worker could subtract first and wrap
        // the unsigned count from 0 to a huge value.
        ++backlog_;
    }
    // The worker gets its own copy, so the caller may reuse or drop the buffer on return.
    writer->enqueue(std::make_shared<CMSampleBuffer>(buffer));
    return true;
}

void AVAssetWriterInput::markAsFinished()
{
    // Declared before the guard and so destroyed after it: the block's captures are released with
    // the mutex unlocked. They may hold the last reference to this input, mutex included.
    std::function<void()> released;
    std::lock_guard guard(mutex_);
    finished_ = true;
    released = std::move(block_); // the block may hold what holds this input
}

// MARK: - Writer

AVAssetWriter::AVAssetWriter(URL url, AVFileType fileType)
    : url_(std::move(url)), fileType_(std::move(fileType)), worker_("io.sonorix.platform.assetwriter")
{
}

AVAssetWriter::~AVAssetWriter() = default;

std::shared_ptr<AVAssetWriter> AVAssetWriter::make(const URL &url, const AVFileType &fileType)
{
    if (fileType != AVFileTypeWAVE && fileType != AVFileTypeAIFF && fileType != AVFileTypeCoreAudioFormat &&
        fileType != AVFileTypeAppleM4A) {
        throw writerError(kAudioFileUnsupportedFileTypeError, "cannot write files of type " + fileType);
    }
    std::error_code error;
    // A bare name such as `a.wav` has an empty parent path and means the current folder.
    const auto folder = url.parent_path().empty() ? std::filesystem::path(".") : url.parent_path();
    if (!std::filesystem::is_directory(folder, error)) {
        throw writerError(kAudioFileUnspecifiedError, "no folder " + folder.string());
    }
    std::shared_ptr<AVAssetWriter> writer(new AVAssetWriter(url, fileType));
    std::lock_guard guard(faultMutex);
    // Taking the fault also clears it, so one writer gets it. A call that throws above leaves it
    // for the next.
    writer->refuseStart_ = std::exchange(refuseNext, false);
    writer->refusal_ = std::exchange(refuseNextError, std::nullopt);
    return writer;
}

void AVAssetWriter::addInput(const std::shared_ptr<AVAssetWriterInput> &input)
{
    // Only the first input counts, and only before the start; others are ignored silently. The
    // writer owns the input, which points back weakly to avoid a cycle.
    if (input && !input_ && status() == AVAssetWriterStatus::unknown) {
        input_ = input;
        input->writer_ = weak_from_this();
    }
}

bool AVAssetWriter::startWriting()
{
    if (status() != AVAssetWriterStatus::unknown) {
        return false;
    }
    if (refuseStart_ || !input_) {
        std::lock_guard guard(mutex_);
        error_ = refuseStart_ ? refusal_ : writerError(kAudio_ParamError, "the writer has no input");
        status_ = AVAssetWriterStatus::failed;
        return false;
    }
    try {
        encoder_ = Media::Encoder::make(url_, fileType_, input_->outputSettings());
    } catch (const NSError &error) {
        std::lock_guard guard(mutex_);
        error_ = error;
        status_ = AVAssetWriterStatus::failed;
        return false;
    }
    // Set last, since appending and encoding take this status to mean that `encoder_` exists.
    status_ = AVAssetWriterStatus::writing;
    return true;
}

void AVAssetWriter::startSessionAtSourceTime(CMTime) {}

void AVAssetWriter::enqueue(std::shared_ptr<CMSampleBuffer> buffer)
{
    worker_.async([self = shared_from_this(), buffer = std::move(buffer)] {
        // After a failure or cancellation the buffers still queued are not encoded, but they do
        // leave the backlog below.
        if (self->status() == AVAssetWriterStatus::writing) {
            try {
                self->encoder_->write(buffer->samples.data(), buffer->frames, buffer->storedFormat.mSampleRate,
                                      buffer->storedFormat.mChannelsPerFrame);
            } catch (const NSError &error) {
                self->fail(error);
            }
        }
        {
            // The inner scope releases the mutex before `askForMore`, which locks it again.
            std::lock_guard guard(self->input_->mutex_);
            --self->input_->backlog_;
        }
        self->input_->askForMore();
    });
}

void AVAssetWriter::fail(NSError error)
{
    std::lock_guard guard(mutex_);
    // The error is stored before the status, so whoever sees `failed` also finds its error.
    error_ = std::move(error);
    status_ = AVAssetWriterStatus::failed;
}

void AVAssetWriter::finishWritingWithCompletionHandler(std::function<void()> handler)
{
    // Queued behind the buffers already appended. The handler also runs after a failure or
    // cancellation, so it must check the status.
    worker_.async([self = shared_from_this(), handler = std::move(handler)] {
        if (self->status() == AVAssetWriterStatus::writing) {
            try {
                self->encoder_->finish();
                self->status_ = AVAssetWriterStatus::completed;
            } catch (const NSError &error) {
                self->fail(error);
            }
        }
        // Released before the handler runs, so the encoder is gone when the client turns to the
        // file.
        self->encoder_.reset();
        if (handler) {
            handler();
        }
    });
}

void AVAssetWriter::cancelWriting()
{
    // A completed file is kept; cancelling then does nothing.
    if (status() == AVAssetWriterStatus::completed || status() == AVAssetWriterStatus::cancelled) {
        return;
    }
    // A failed writer keeps its error; either way the partial file goes.
    if (status() != AVAssetWriterStatus::failed) {
        status_ = AVAssetWriterStatus::cancelled;
    }
    // Goes through the worker so that the encoder is not destroyed in the middle of a write. With
    // the status already changed, buffers waiting ahead are skipped quickly, and the encoder goes
    // before its file is removed.
    worker_.sync([this] {
        encoder_.reset();
        std::error_code error;
        std::filesystem::remove(url_, error);
    });
}

std::optional<NSError> AVAssetWriter::error() const
{
    std::lock_guard guard(mutex_);
    return error_;
}

void AVAssetWriter::refuseNextStart(std::optional<NSError> error)
{
    std::lock_guard guard(faultMutex);
    refuseNext = true;
    refuseNextError = std::move(error);
}

void AVAssetWriter::clearFault()
{
    std::lock_guard guard(faultMutex);
    refuseNext = false;
    refuseNextError.reset();
}
