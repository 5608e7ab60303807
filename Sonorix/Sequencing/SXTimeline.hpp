#pragma once

// A sample-accurate transport driven from an audio unit's render cycle: it turns render time
// stamps into timeline time, starts at a chosen moment, loops a range, and calls back once
// per contiguous stretch of timeline time in each render. Control calls publish their state
// through a message queue that the render side drains under a try-lock, so it never waits.

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"
#include "Platform/TPCircularBuffer/TPCircularBuffer.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>

/// (reference, the stretch's time stamp, frames, offset in the render buffer, buffer list: null).
using SXTimelineCallback = void (*)(void *callbackRef, AudioTimeStamp *timeStamp, std::uint32_t frames,
                                    std::uint32_t offset, AudioBufferList *ioData);

/// A time stamp in the 64 bytes the queue's messages give it.
struct SXTimelineStampSlot {
    AudioTimeStamp stamp;
    std::uint8_t reserved[64 - sizeof(AudioTimeStamp)] = {};
};
static_assert(sizeof(SXTimelineStampSlot) == 64);

/// One control-to-render message: 144 bytes, tag 0.
struct SXTimelineMessage {
    double loopStart;
    double loopEnd;
    SXTimelineStampSlot baseTime;
    SXTimelineStampSlot waitStart;
};
static_assert(sizeof(SXTimelineMessage) == 144);

/// The render side's latest stamps as the control side reads them: written under a sequence
/// counter, so a read never mixes two renders.
struct SXTimelineRenderStamps {
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<double> anchorSampleTime{0}, lastSampleTime{0};
    std::atomic<std::uint64_t> anchorHostTime{0}, lastHostTime{0};
    std::atomic<std::uint32_t> anchorFlags{0}, lastFlags{0}, lastFrames{0};
};

struct SXTimeline {
    // Control side.
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0; // 0: no loop
    AudioTimeStamp baseTime;   // empty while stopped
    AudioTimeStamp waitStart;  // empty for no wait
    // Render side's copies, changed only by render.
    std::uint32_t _loopStart = 0;
    std::uint32_t _loopEnd = 0;
    AudioTimeStamp _baseTime;
    AudioTimeStamp _waitStart;

    AudioStreamBasicDescription format;
    AudioTimeStamp anchorTime;     // the first render stamp with both times
    AudioTimeStamp lastRenderTime; // render side
    std::uint32_t lastRenderFrames = 0;
    void *callbackRef = nullptr;
    SXTimelineCallback callBack = nullptr;
    TPCircularBuffer messageQueue;
    std::mutex messageQueueLock;
    double idleTime = 0;
    /// What the control side reads of the render side's stamps.
    SXTimelineRenderStamps published;
    /// Seconds per host tick, taken once at init.
    double secondsPerTick = 1e-9;

    SXTimeline() = default;
    SXTimeline(const SXTimeline &) = delete;
    SXTimeline &operator=(const SXTimeline &) = delete;
    ~SXTimeline() { TPCircularBufferCleanup(&messageQueue); }
};

/// Resets the record, creates the 4,608-byte queue; 0 on success.
int SXTimelineInit(SXTimeline *timeline, const AudioStreamBasicDescription *format, SXTimelineCallback callback,
                   void *callbackRef);
bool SXTimelineIsStarted(const SXTimeline *timeline);
/// Starts at the first frame of the next render cycle; when no render comes within a second,
/// at the current host time instead.
void SXTimelineStart(SXTimeline *timeline);
/// Resumes from `idleTime` at the moment; false (nothing done) for a moment without times.
bool SXTimelineStartAtTime(SXTimeline *timeline, AudioTimeStamp *timeStamp);
void SXTimelineStop(SXTimeline *timeline);
void SXTimelineSetTime(SXTimeline *timeline, std::int64_t time);
void SXTimelineSetTimeAtTime(SXTimeline *timeline, std::int64_t time, const AudioTimeStamp *timeStamp);
/// False (nothing done) for a moment without times or a loop that ends before it starts.
bool SXTimelineSetState(SXTimeline *timeline, std::int64_t time, std::uint32_t loopStart, std::uint32_t loopEnd,
                        AudioTimeStamp *timeStamp);
/// False (nothing done) for a negative start or duration.
bool SXTimelineSetLoop(SXTimeline *timeline, double start, double duration);
void SXTimelineSynchronize(SXTimeline *timeline);
double SXTimelineTimeAtTime(SXTimeline *timeline, AudioTimeStamp *timeStamp);
/// Render thread: never blocks, allocates or logs.
void SXTimelineRender(SXTimeline *timeline, const AudioTimeStamp *timeStamp, std::uint32_t frames,
                      AudioBufferList *ioData) noexcept;
