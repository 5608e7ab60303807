#include "Sonorix/Taps/SXNodeRecorder.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Internals/SXTry.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {
// The recorder whose tap block this thread is running, while it runs. A thread's id would not
// do: once the tap's thread has ended, a new thread may be given the same id.
thread_local const SXNodeRecorder *tapBlockOf = nullptr;
} // namespace

// The tap's block, of a type of its own so that the recorder's removals can tell its tap from
// one that took its place on the bus (an amplitude tap's start removes whatever is there).
// Not an owner: a last owner letting go here could not remove the tap it runs in. The recorder
// outlives the block, as its destructor removes the tap first.
struct SXNodeRecorder::Tap {
    SXNodeRecorder *recorder;

    void operator()(const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &) const
    {
        struct Marked {
            explicit Marked(const SXNodeRecorder *r) { tapBlockOf = r; }
            ~Marked() { tapBlockOf = nullptr; }
        } marked(recorder);
        recorder->process(*buffer);
    }
};

std::shared_ptr<SXNodeRecorder>
SXNodeRecorder::make(std::shared_ptr<SXNode> node, const std::shared_ptr<SXAudioFile> &file, std::int64_t bus)
{
    std::shared_ptr<SXAudioFile> internal;
    if (file) {
        try {
            internal =
                std::make_shared<SXAudioFile>(forWriting, file->url(), audioSettings(file->fileFormat()));
        } catch (const NSError &) {
            SXLog({"Error: cannot write to " + fileNamePlusExtension(*file)});
            throw;
        }
    } else {
        try {
            internal = SXAudioFile::writeIn(SXAudioFile::BaseDirectory::temp, std::nullopt,
                                            audioSettings(SXSettings::audioFormat()));
        } catch (const NSError &) {
            SXLog({std::string("Error: Cannot create an empty audio file")});
            throw;
        }
    }
    return std::shared_ptr<SXNodeRecorder>(new SXNodeRecorder(std::move(node), std::move(internal), bus));
}

SXNodeRecorder::SXNodeRecorder(std::shared_ptr<SXNode> node, std::shared_ptr<SXAudioFile> file,
                               std::int64_t bus)
    : node_(std::move(node)), recordBufferDuration_(16384.0 / SXSettings::audioFormat().sampleRate()),
      bus_(bus), internalAudioFile_(std::move(file))
{
}

SXNodeRecorder::~SXNodeRecorder()
{
    // Never on the tap's thread, as its block never owns the recorder: the removal waits for
    // the block, which may still be writing, before anything of the recorder goes.
    if (node_ && tapInstalled_) {
        removeOwnTap();
    }
}

std::optional<AVAudioFormat> SXNodeRecorder::recordFormat() const
{
    const std::lock_guard guard(lock_);
    return recordFormat_;
}

void SXNodeRecorder::setRecordFormat(std::optional<AVAudioFormat> format)
{
    const std::lock_guard guard(lock_);
    recordFormat_ = std::move(format);
}

std::shared_ptr<SXAudioFile> SXNodeRecorder::internalAudioFile() const
{
    const std::lock_guard guard(lock_);
    return internalAudioFile_;
}

std::shared_ptr<SXAudioFile> SXNodeRecorder::audioFile() const
{
    try {
        return std::make_shared<SXAudioFile>(forReading, internalAudioFile()->url());
    } catch (const NSError &error) {
        SXLog({"Error, Cannot create internal audio file for reading: " + error.localizedDescription()});
        return nullptr;
    }
}

double SXNodeRecorder::recordedDuration() const
{
    const std::lock_guard guard(lock_);
    return duration(*internalAudioFile_);
}

void SXNodeRecorder::record()
{
    if (isRecording()) {
        SXLog({std::string("Warning: already recording")});
        return;
    }
    if (!node_) {
        SXLog({std::string("Error: input node is nil")});
        return;
    }
    const auto tapSize = SXSettings::samplesCount(SXSettings::recordingBufferLength());
    const std::lock_guard guard(tapLock_);
    // Another record() may have passed the check above meanwhile and put its tap on.
    if (isRecording()) {
        SXLog({std::string("Warning: already recording")});
        return;
    }
    stopping_.store(false, std::memory_order_release);
    isRecording_.store(true, std::memory_order_release);
    writing_.store(true, std::memory_order_release);
    // Before the tap runs: a limit it reaches at once queues its removal under this take's number.
    ++tapGeneration_;
    SXLog({"Recording using format " + internalAudioFile()->processingFormat().description()});
    try {
        SXTry([&] {
            node_->avAudioUnitOrNode()->installTapOnBus(AVAudioNodeBus(bus_), tapSize, recordFormat(),
                                                        Tap{this});
        });
        tapInstalled_ = true;
    } catch (const NSError &error) {
        isRecording_.store(false, std::memory_order_release);
        writing_.store(false, std::memory_order_release);
        SXLog({"Error: cannot install a tap: " + error.localizedDescription()});
    }
}

void SXNodeRecorder::process(const AVAudioPCMBuffer &buffer)
{
    if (!writing_.load(std::memory_order_acquire)) {
        return; // stopped at the limit; the tap goes soon
    }
    recordBufferDuration_.store(buffer.frameLength() / SXSettings::audioFormat().sampleRate(),
                                std::memory_order_relaxed);
    double written = 0.0;
    {
        const std::lock_guard guard(lock_);
        try {
            internalAudioFile_->write(buffer);
        } catch (const NSError &error) {
            SXLog({"Write failed: error -> " + error.localizedDescription()});
            return;
        }
        written = duration(*internalAudioFile_);
    }
    // A caller's stop under way (handing on the tap's last frames) has already acted.
    const double limit = durationToRecord();
    if (limit != 0.0 && written >= limit && !stopping_.exchange(true, std::memory_order_acq_rel)) {
        finishStop();
    }
}

void SXNodeRecorder::stop()
{
    if (!isRecording()) {
        SXLog({std::string("Warning: Cannot stop recording, already stopped")});
        return;
    }
    if (stopping_.exchange(true, std::memory_order_acq_rel)) {
        // The limit stopped the take and left the tap's removal to the background queue (or
        // another caller's stop is under way): the tap goes now, without waiting for either.
        removeTap();
        return;
    }
    finishStop();
}

void SXNodeRecorder::waitForLastFrames() const
{
    if (SXSettings::fixTruncatedRecordings()) {
        const auto micros = std::uint32_t(recordBufferDuration() * 1'000'000.0);
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
    }
}

void SXNodeRecorder::finishStop()
{
    waitForLastFrames();
    if (onTapThread()) {
        // The tap's own thread cannot remove the tap (that waits for this very block), so the
        // removal goes to the background queue; until then buffers are ignored and the
        // recorder still says it records, as its tap still holds the bus.
        writing_.store(false, std::memory_order_release);
        const std::uint64_t generation = tapGeneration_.load();
        std::weak_ptr<SXNodeRecorder> weak = weak_from_this();
        DispatchQueue::global().async([weak, generation] {
            if (auto self = weak.lock()) {
                const std::lock_guard guard(self->tapLock_);
                if (self->tapGeneration_ == generation) { // else a later take, not this one's
                    self->letTapGo();
                }
            }
        });
        return;
    }
    // The removal hands on what the tap still holds, which is written too.
    removeTap();
}

bool SXNodeRecorder::onTapThread() const
{
    return tapBlockOf == this;
}

void SXNodeRecorder::removeOwnTap()
{
    node_->avAudioUnitOrNode()->removeTapOnBus(bus_, [this](const AVAudioNodeTapBlock &block) {
        const auto *tap = block.target<Tap>();
        return tap && tap->recorder == this;
    });
}

void SXNodeRecorder::removeTap()
{
    const std::lock_guard guard(tapLock_);
    letTapGo();
}

void SXNodeRecorder::letTapGo()
{
    if (tapInstalled_) {
        removeOwnTap();
        tapInstalled_ = false;
    }
    // Only with the tap gone does the recorder say it stopped: its bus is free by then.
    writing_.store(false, std::memory_order_release);
    isRecording_.store(false, std::memory_order_release);
}

void SXNodeRecorder::reset()
{
    // The lock record() takes: no take begins on the file while it is removed and made again,
    // and two resets never work on it at once.
    const std::lock_guard guard(tapLock_);
    if (isRecording()) {
        // As stop() does, with the lock held: whichever stop claimed the take, its tap goes now.
        if (!stopping_.exchange(true, std::memory_order_acq_rel)) {
            waitForLastFrames();
        }
        letTapGo();
    }
    std::shared_ptr<SXAudioFile> current = internalAudioFile();
    const AVAudioSettings settings = audioSettings(current->processingFormat());
    const auto url = current->url();
    if (auto reading = audioFile()) {
        std::error_code error;
        std::filesystem::remove(reading->url(), error);
        if (error) {
            auto again = audioFile();
            SXLog({"Error: Can't delete" + (again ? fileNamePlusExtension(*again) : std::string("nil")) +
                   error.message()});
        }
    }
    try {
        auto fresh = std::make_shared<SXAudioFile>(forWriting, url, settings);
        const std::lock_guard guard(lock_);
        internalAudioFile_ = std::move(fresh);
    } catch (const NSError &) {
        SXLog({"Error: Can't record to" + fileNamePlusExtension(*current)});
        throw;
    }
    SXLog({std::string("File has been cleared")});
}
