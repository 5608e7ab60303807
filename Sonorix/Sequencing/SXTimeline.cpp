/*
 * Keeps a position in samples that waits, runs and loops in step with the renders, and calls back
 * for each stretch of it. Control functions change the plain fields and send a snapshot through
 * messageQueue; SXTimelineRender copies it into the underscore fields and works from those. While
 * running, the position is the time since baseTime; while stopped, baseTime is empty and idleTime
 * holds it. In return the render side publishes its last render and an anchor tying host time to
 * sample time, which control functions use to convert between the two clocks.
 */
#include "Sonorix/Sequencing/SXTimeline.hpp"

#include "Platform/Foundation/HostClock.hpp"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

constexpr std::uint32_t kQueueSize = 4608;
constexpr std::uint32_t kMessageTag = 0;

bool hasSample(const AudioTimeStamp &t)
{
    return t.sampleTimeValid();
}
bool hasHost(const AudioTimeStamp &t)
{
    return t.hostTimeValid();
}
bool hasBoth(const AudioTimeStamp &t)
{
    return hasSample(t) && hasHost(t);
}
bool hasEither(const AudioTimeStamp &t)
{
    return hasSample(t) || hasHost(t);
}

// Moves each valid time of the stamp by the same span; at 44100 Hz, -441 frames are -10 ms.
// Negative ticks work through unsigned wrap-around, and a shift that would take the host time
// below zero leaves it unchanged.
void offsetTimeStamp(const SXTimeline &tl, AudioTimeStamp &t, std::int64_t frames) noexcept
{
    if (hasSample(t))
        t.mSampleTime += double(frames);
    if (hasHost(t)) {
        const auto ticks = std::llround(double(frames) / tl.format.mSampleRate / tl.secondsPerTick);
        if (ticks >= 0 || std::uint64_t(-ticks) <= t.mHostTime)
            t.mHostTime += std::uint64_t(ticks);
    }
}

/// Fills the missing time of `t` from the anchor; callers check that `t` has one time and
/// the anchor both.
void extrapolateTime(const SXTimeline &tl, AudioTimeStamp &t, const AudioTimeStamp &anchor) noexcept
{
    // A stamp that holds both times keeps its sample time and has its host time worked out anew.
    // Either way the nominal sample rate is assumed to hold from the anchor to `t`.
    if (hasSample(t)) {
        t.mHostTime = anchor.mHostTime + std::uint64_t(std::llround((t.mSampleTime - anchor.mSampleTime) /
                                                                    tl.format.mSampleRate / tl.secondsPerTick));
        t.mFlags |= kAudioTimeStampHostTimeValid;
    } else {
        const double ticks = double(std::int64_t(t.mHostTime - anchor.mHostTime));
        t.mSampleTime = anchor.mSampleTime + double(std::llround(tl.secondsPerTick * ticks * tl.format.mSampleRate));
        t.mFlags |= kAudioTimeStampSampleTimeValid;
    }
}

// A sequence lock: the number is odd while the fields change and even once they agree, so the
// render thread never waits and a reader retries instead. The release fence keeps the field stores
// from becoming visible before the odd number.
void publishRenderStamps(SXTimeline &tl) noexcept
{
    auto &p = tl.published;
    const auto sequence = p.sequence.load(std::memory_order_relaxed);
    p.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    p.anchorSampleTime.store(tl.anchorTime.mSampleTime, std::memory_order_relaxed);
    p.anchorHostTime.store(tl.anchorTime.mHostTime, std::memory_order_relaxed);
    p.anchorFlags.store(tl.anchorTime.mFlags, std::memory_order_relaxed);
    p.lastSampleTime.store(tl.lastRenderTime.mSampleTime, std::memory_order_relaxed);
    p.lastHostTime.store(tl.lastRenderTime.mHostTime, std::memory_order_relaxed);
    p.lastFlags.store(tl.lastRenderTime.mFlags, std::memory_order_relaxed);
    p.lastFrames.store(tl.lastRenderFrames, std::memory_order_relaxed);
    p.sequence.store(sequence + 2, std::memory_order_release);
}

struct RenderStamps {
    AudioTimeStamp anchor, last;
    std::uint32_t frames = 0;
};

/// A consistent copy of what the render side last published.
RenderStamps readRenderStamps(const SXTimeline &tl)
{
    const auto &p = tl.published;
    RenderStamps out;
    for (;;) {
        const auto before = p.sequence.load(std::memory_order_acquire);
        if (before & 1) {
            std::this_thread::yield();
            continue;
        }
        out.anchor.mSampleTime = p.anchorSampleTime.load(std::memory_order_relaxed);
        out.anchor.mHostTime = p.anchorHostTime.load(std::memory_order_relaxed);
        out.anchor.mFlags = p.anchorFlags.load(std::memory_order_relaxed);
        out.last.mSampleTime = p.lastSampleTime.load(std::memory_order_relaxed);
        out.last.mHostTime = p.lastHostTime.load(std::memory_order_relaxed);
        out.last.mFlags = p.lastFlags.load(std::memory_order_relaxed);
        out.frames = p.lastFrames.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (p.sequence.load(std::memory_order_relaxed) == before)
            return out;
    }
}

AudioTimeStamp hostTimeNow()
{
    AudioTimeStamp now;
    now.mHostTime = HostClock::now();
    now.mFlags = kAudioTimeStampHostTimeValid;
    return now;
}

std::uint32_t toUInt32(double value)
{
    return value >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                      : std::uint32_t(value);
}

} // namespace

int SXTimelineInit(SXTimeline *tl, const AudioStreamBasicDescription *format, SXTimelineCallback callback,
                   void *callbackRef)
{
    TPCircularBufferCleanup(&tl->messageQueue);
    tl->loopStart = tl->loopEnd = tl->_loopStart = tl->_loopEnd = 0;
    tl->baseTime = tl->waitStart = tl->_baseTime = tl->_waitStart = AudioTimeStamp{};
    tl->anchorTime = tl->lastRenderTime = AudioTimeStamp{};
    tl->lastRenderFrames = 0;
    tl->idleTime = 0;
    tl->format = *format;
    tl->secondsPerTick = HostClock::secondsPerTick();
    publishRenderStamps(*tl);
    if (!TPCircularBufferInit(&tl->messageQueue, kQueueSize))
        return -1;
    tl->callBack = callback;
    tl->callbackRef = callbackRef;
    return 0;
}

bool SXTimelineIsStarted(const SXTimeline *tl)
{
    return hasEither(tl->baseTime);
}

// Each message carries the whole state, so the newest one is enough and older ones can be dropped.
void SXTimelineSynchronize(SXTimeline *tl)
{
    const std::uint32_t tag = kMessageTag;
    void *place = TPCircularBufferUnitHead(&tl->messageQueue, &tag, sizeof(SXTimelineMessage));
    if (place == nullptr) {
        // Full: the oldest messages go, never the newest.
        std::lock_guard lock(tl->messageQueueLock);
        // Consuming is otherwise the render thread's part. While this lock is held its try_lock
        // fails, and it renders on with the state it already has.
        while ((place = TPCircularBufferUnitHead(&tl->messageQueue, &tag, sizeof(SXTimelineMessage))) == nullptr &&
               TPCircularBufferUnitTail(&tl->messageQueue, nullptr, nullptr) != nullptr)
            TPCircularBufferUnitConsume(&tl->messageQueue);
    }
    if (place == nullptr)
        return;
    SXTimelineMessage message{double(tl->loopStart), double(tl->loopEnd), {tl->baseTime}, {tl->waitStart}};
    std::memcpy(place, &message, sizeof message);
    TPCircularBufferUnitProduce(&tl->messageQueue);
}

// Makes `time` the position at `timeStamp` by storing the moment of position 0: position 22050 at
// sample 100000 gives a base of 77950. The caller's stamp is changed in place. A stamp without a
// valid time, or a loop ending before its start, returns false and changes nothing.
bool SXTimelineSetState(SXTimeline *tl, std::int64_t time, std::uint32_t loopStart, std::uint32_t loopEnd,
                        AudioTimeStamp *timeStamp)
{
    if (!hasEither(*timeStamp) || (loopEnd != 0 && loopEnd < loopStart))
        return false;
    offsetTimeStamp(*tl, *timeStamp, -time);
    const auto stamps = readRenderStamps(*tl);
    if (hasBoth(stamps.anchor))
        extrapolateTime(*tl, *timeStamp, stamps.anchor);
    tl->baseTime = *timeStamp;
    tl->loopStart = loopStart;
    tl->loopEnd = loopEnd;
    SXTimelineSynchronize(tl);
    return true;
}

bool SXTimelineStartAtTime(SXTimeline *tl, AudioTimeStamp *timeStamp)
{
    if (SXTimelineIsStarted(tl))
        return true;
    if (!hasEither(*timeStamp))
        return false;
    const auto stamps = readRenderStamps(*tl);
    if (hasBoth(stamps.anchor))
        extrapolateTime(*tl, *timeStamp, stamps.anchor);
    tl->waitStart = *timeStamp;
    // SXTimelineSetState shifts its argument back by the idle position, so it gets a copy.
    // waitStart keeps the real start: resuming position 22050 at sample 100000 has base 77950, and
    // waitStart stops the render side from playing the samples before 22050.
    AudioTimeStamp moment = *timeStamp;
    return SXTimelineSetState(tl, std::int64_t(tl->idleTime), tl->loopStart, tl->loopEnd, &moment);
}

void SXTimelineStart(SXTimeline *tl)
{
    if (SXTimelineIsStarted(tl))
        return;
    // A render loop that never runs must not hold the caller for ever: after a second the
    // timeline starts at the current host time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    auto stamps = readRenderStamps(*tl);
    while (stamps.frames == 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stamps = readRenderStamps(*tl);
    }
    AudioTimeStamp moment = hostTimeNow();
    // The start is the first frame after the last render: 512 frames rendered at 10240 give 10752.
    if (stamps.frames != 0) {
        moment = stamps.last;
        offsetTimeStamp(*tl, moment, stamps.frames);
    }
    SXTimelineStartAtTime(tl, &moment);
}

// May fill in the sample time of both baseTime and the caller's stamp. While stopped, or without
// an anchor, it returns the idle position.
double SXTimelineTimeAtTime(SXTimeline *tl, AudioTimeStamp *timeStamp)
{
    const auto stamps = readRenderStamps(*tl);
    if (!SXTimelineIsStarted(tl) || !hasBoth(stamps.anchor) || !hasEither(*timeStamp))
        return tl->idleTime;
    if (!hasSample(tl->baseTime))
        extrapolateTime(*tl, tl->baseTime, stamps.anchor);
    if (!hasSample(*timeStamp))
        extrapolateTime(*tl, *timeStamp, stamps.anchor);
    const double d = timeStamp->mSampleTime - tl->baseTime.mSampleTime;
    // Positions before the loop's start are passed through once; wrapping sets in at its end. With
    // a loop from 1000 to 5000, 9500 elapsed samples give 8500 mod 4000 + 1000 = 1500.
    if (tl->loopEnd == 0 || tl->loopEnd <= tl->loopStart || d < tl->loopEnd)
        return d;
    return std::fmod(d - tl->loopStart, double(tl->loopEnd - tl->loopStart)) + tl->loopStart;
}

void SXTimelineStop(SXTimeline *tl)
{
    AudioTimeStamp now = hostTimeNow();
    // Read before baseTime is emptied, since from then on the timeline counts as stopped and would
    // only return the old idle position.
    tl->idleTime = SXTimelineTimeAtTime(tl, &now);
    tl->baseTime = AudioTimeStamp{};
    tl->waitStart = AudioTimeStamp{};
    SXTimelineSynchronize(tl);
}

void SXTimelineSetTime(SXTimeline *tl, std::int64_t time)
{
    if (!SXTimelineIsStarted(tl)) {
        tl->idleTime = double(time);
        return;
    }
    tl->waitStart = AudioTimeStamp{};
    AudioTimeStamp now = hostTimeNow();
    SXTimelineSetState(tl, time, tl->loopStart, tl->loopEnd, &now);
}

// Unlike SXTimelineSetTime it makes no exception for a stopped timeline: setting a base sets it
// running.
void SXTimelineSetTimeAtTime(SXTimeline *tl, std::int64_t time, const AudioTimeStamp *timeStamp)
{
    tl->waitStart = AudioTimeStamp{};
    AudioTimeStamp moment = *timeStamp;
    SXTimelineSetState(tl, time, tl->loopStart, tl->loopEnd, &moment);
}

// The second argument is a length, not an end; 0 makes the end equal the start, which counts as no
// loop. The negated tests refuse NaN too.
bool SXTimelineSetLoop(SXTimeline *tl, double start, double duration)
{
    if (!(start >= 0) || !(duration >= 0))
        return false;
    tl->loopStart = toUInt32(start);
    tl->loopEnd = toUInt32(double(tl->loopStart) + duration);
    SXTimelineSynchronize(tl);
    return true;
}

void SXTimelineRender(SXTimeline *tl, const AudioTimeStamp *T, std::uint32_t N, AudioBufferList *) noexcept
{
    // The render thread must not block, so while a control thread is trimming the queue the
    // messages wait for a later cycle. Otherwise all are read and the last one counts.
    if (tl->messageQueueLock.try_lock()) {
        std::uint32_t length = 0;
        while (const void *unit = TPCircularBufferUnitTail(&tl->messageQueue, nullptr, &length)) {
            if (length == sizeof(SXTimelineMessage)) {
                SXTimelineMessage message;
                std::memcpy(&message, unit, sizeof message);
                tl->_loopStart = toUInt32(message.loopStart);
                tl->_loopEnd = toUInt32(message.loopEnd);
                tl->_baseTime = message.baseTime.stamp;
                tl->_waitStart = message.waitStart.stamp;
            }
            TPCircularBufferUnitConsume(&tl->messageQueue);
        }
        tl->messageQueueLock.unlock();
    }
    if (!hasBoth(tl->anchorTime))
        tl->anchorTime = *T;
    tl->lastRenderTime = *T;
    tl->lastRenderFrames = N;
    // Published before the early returns, as SXTimelineStart waits for a first render while the
    // timeline is still stopped.
    publishRenderStamps(*tl);

    if (!hasEither(tl->_baseTime) || !hasSample(*T))
        return;
    if (!hasBoth(tl->_baseTime) && hasBoth(*T))
        extrapolateTime(*tl, tl->_baseTime, *T);
    if (!hasSample(tl->_baseTime))
        return;

    // The position at which callbacks begin. Without a start moment it is 0, so a base in the
    // future still holds them back until position 0.
    double wait = 0;
    if (hasSample(tl->_waitStart)) {
        wait = tl->_waitStart.mSampleTime - tl->_baseTime.mSampleTime;
    } else if (hasHost(tl->_waitStart) && hasBoth(tl->anchorTime)) {
        extrapolateTime(*tl, tl->_waitStart, tl->anchorTime);
        wait = tl->_waitStart.mSampleTime - tl->_baseTime.mSampleTime;
    }
    wait = std::trunc(std::max(0.0, wait));

    AudioTimeStamp S;
    S.mSampleTime = T->mSampleTime - tl->_baseTime.mSampleTime;
    S.mHostTime = T->mHostTime;
    S.mFlags = kAudioTimeStampSampleHostTimeValid;

    // With base 77950, wait 22050 and 512 frames rendered at 99800, S is 21850 and 200 frames
    // remain to wait: the callback gets 312 frames at offset 200 and position 22050.
    const double waitFrames = std::max(0.0, wait - S.mSampleTime);
    if (waitFrames >= double(N))
        return;
    std::uint32_t m = N;
    if (waitFrames > 0) {
        const auto f = std::uint32_t(waitFrames);
        m = N - f;
        offsetTimeStamp(*tl, S, f);
    }

    const std::uint32_t loopStart = tl->_loopStart, loopEnd = tl->_loopEnd;
    if (loopEnd == 0 || loopEnd <= loopStart) {
        if (tl->callBack)
            tl->callBack(tl->callbackRef, &S, m, N - m, nullptr);
        return;
    }
    const double L = double(loopEnd - loopStart);
    double u = S.mSampleTime;
    // Splits the render at each loop end. `u` runs on past the end while S holds the wrapped
    // position; `m` is what is left, so N - m is the buffer offset. With a loop of 0 to 88200, 512
    // frames from 88000 become 200 at offset 0, then 312 at offset 200 from position 0.
    while (m > 0) {
        if (u >= loopEnd)
            S.mSampleTime = std::fmod(u - loopStart, L) + loopStart;
        const double left = std::trunc(double(loopEnd) - S.mSampleTime);
        const std::uint32_t n = std::min<std::uint32_t>(m, left <= 0 ? 0 : toUInt32(left));
        if (n == 0) {
            // Less than a sample before the end: go round now rather than spin here.
            S.mSampleTime = loopStart;
            // Without this, a `u` past the end would put S back at the same place on the next pass
            // and the loop would never finish.
            u = loopStart;
            continue;
        }
        if (tl->callBack)
            tl->callBack(tl->callbackRef, &S, n, N - m, nullptr);
        offsetTimeStamp(*tl, S, n);
        u += n;
        m -= n;
    }
}
