#pragma once

#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class SXNode;
class AVAudioTime;

/// Records what one output bus of a node puts out into an audio file, through a tap; stops by
/// itself once the file reaches `durationToRecord` (when not 0). Not a node: the graph stays
/// as it is.
class SXNodeRecorder : public std::enable_shared_from_this<SXNodeRecorder> {
  public:
    /// Writes to `file`, recreated empty in its own format, or else to a new UUID-named ".caf"
    /// file in the temporary directory in the engine's format. Throws when the file cannot be
    /// created for writing.
    static std::shared_ptr<SXNodeRecorder> make(std::shared_ptr<SXNode> node,
                                                const std::shared_ptr<SXAudioFile> &file = nullptr,
                                                std::int64_t bus = 0);
    ~SXNodeRecorder();
    SXNodeRecorder(const SXNodeRecorder &) = delete;
    SXNodeRecorder &operator=(const SXNodeRecorder &) = delete;

    std::shared_ptr<SXNode> node() const { return node_; }
    /// From record() until a stop has taken the tap off the bus: the stop at the limit, made on
    /// the tap's thread, has it removed on the background queue and says so only then.
    bool isRecording() const { return isRecording_.load(std::memory_order_acquire); }
    double durationToRecord() const { return durationToRecord_.load(std::memory_order_relaxed); }
    void setDurationToRecord(double seconds) { durationToRecord_.store(seconds, std::memory_order_relaxed); }
    /// None: the bus's own output format.
    std::optional<AVAudioFormat> recordFormat() const;
    void setRecordFormat(std::optional<AVAudioFormat> format);
    double recordBufferDuration() const { return recordBufferDuration_.load(std::memory_order_relaxed); }

    /// The file being written.
    std::shared_ptr<SXAudioFile> internalAudioFile() const;
    /// A new object reading the recorded file; none (logged) when it cannot be opened.
    std::shared_ptr<SXAudioFile> audioFile() const;
    double recordedDuration() const;

    /// Starts recording; a refusal (already recording, no node, a bus that takes no tap) is
    /// logged and leaves the recorder stopped.
    void record();
    /// Stops recording; what was rendered up to the stop is in the file and the tap is off the
    /// bus when it returns (called from elsewhere than the tap's thread), never waiting for the
    /// background queue. The caller's stop and the stop at the duration limit race through one
    /// exchange of a flag, so only one of them acts; a caller's stop after the limit's takes
    /// off the tap the limit left to the queue.
    void stop();
    /// Stops when recording, deletes the recorded file and recreates it empty at the same place;
    /// waits for a record() or another reset() under way.
    void reset();

  private:
    SXNodeRecorder(std::shared_ptr<SXNode> node, std::shared_ptr<SXAudioFile> file, std::int64_t bus);
    void process(const AVAudioPCMBuffer &buffer);
    /// The rest of a stop, by whichever stop cleared the flag.
    void finishStop();
    /// With the settings' fix for truncated recordings, a tap buffer's time for its last frames.
    void waitForLastFrames() const;
    struct Tap;
    void removeTap();
    /// Under `tapLock_`: takes the tap off the bus, if still there, and says it stopped.
    void letTapGo();
    /// Removes the recorder's own tap from the bus, and no other that took its place.
    void removeOwnTap();
    /// Whether this recorder's tap block is running on the calling thread.
    bool onTapThread() const;

    std::shared_ptr<SXNode> node_;
    std::atomic<bool> isRecording_{false};
    // A stop, the caller's or the limit's, has claimed the take; cleared by record().
    std::atomic<bool> stopping_{false};
    // The tap's buffers are written: from record() until the tap has gone after a caller's
    // stop, which hands on its last frames; until the limit is reached.
    std::atomic<bool> writing_{false};
    std::atomic<double> durationToRecord_{0.0};
    std::atomic<double> recordBufferDuration_;
    std::int64_t bus_;

    mutable std::mutex lock_; // the file and the format; the tap's thread takes it to write
    std::shared_ptr<SXAudioFile> internalAudioFile_;
    std::optional<AVAudioFormat> recordFormat_;
    // Never taken on the tap's thread: removing a tap waits for that thread.
    std::mutex tapLock_;
    bool tapInstalled_ = false;
    std::atomic<std::uint64_t> tapGeneration_{0}; // counts the takes; written under tapLock_
};
