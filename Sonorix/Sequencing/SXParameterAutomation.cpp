/*
 * Stores parameter changes in a fixed table and hands them to an audio unit's scheduler at the
 * right frame while it renders. The table is shared between the object and the callback of a
 * timeline tap. The control side appends points and publishes them through an atomic count, and
 * the callback scans the table for each stretch of frames and fires each due point once. A scan
 * counter lets clear wait for a running scan. Stopping also clears the table, so points have to be
 * added again before another start.
 */
#include "Sonorix/Sequencing/SXParameterAutomation.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/Log.hpp"

#include <cstdio>
#include <limits>
#include <string>
#include <thread>

namespace {

std::string formatted(const char *format, auto... values)
{
    // Text beyond 255 characters is cut off. The values must match the format's specifiers in type
    // and order.
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

std::shared_ptr<SXParameterAutomation> SXParameterAutomation::make(std::shared_ptr<AUAudioUnit> auAudioUnit,
                                                                   std::shared_ptr<AVAudioUnit> avAudioUnit)
{
    auto automation = std::make_shared<SXParameterAutomation>(Key{});
    // The callback captures the table and not the automation, so the table lives as long as the
    // tap may call it and no ownership cycle arises.
    std::shared_ptr<Table> table = automation->table_;
    table->auAudioUnit = std::move(auAudioUnit);
    automation->tap_ =
        SXTimelineTap::make(std::static_pointer_cast<AVAudioNode>(avAudioUnit),
                            [table](SXTimeline *, AudioTimeStamp *timeStamp, std::uint32_t offset,
                                    std::uint32_t frames, AudioBufferList *) {
                                if (timeStamp != nullptr) {
                                    table->schedule(*timeStamp, offset, frames);
                                }
                            });
    if (!automation->tap_) {
        return nullptr;
    }
    automation->tap_->setPreRender(true);
    // Moved only now, because creating the tap above still needed the pointer.
    automation->avAudioUnit_ = std::move(avAudioUnit);
    return automation;
}

SXParameterAutomation::~SXParameterAutomation()
{
    // Stopping needs the tap's timeline, so the tap is released afterwards.
    stopAutomation();
    tap_.reset();
}

void SXParameterAutomation::addPoint(AUParameterAddress address, AUValue value, std::int64_t sampleTime,
                                     std::int64_t anchorTime, std::uint32_t rampDuration)
{
    addPoint(AutomationPoint{address, value, sampleTime, anchorTime, rampDuration, false});
}

void SXParameterAutomation::addPoint(const AutomationPoint &point)
{
    // A relaxed read is enough because only the control side changes the count. Calls that add or
    // clear must not overlap each other, or two points could land in the same slot.
    const int count = table_->count.load(std::memory_order_relaxed);
    if (count >= kMaximumPoints) {
        NSLog("Max number of points was reached.");
        return;
    }
    // Written whole before the count lets the render thread see it.
    Entry &entry = table_->points[std::size_t(count)];
    entry.address = point.address;
    entry.value = point.value;
    entry.sampleTime.store(point.sampleTime, std::memory_order_relaxed);
    entry.anchorTime = point.anchorTime;
    entry.rampDuration = point.rampDuration;
    entry.triggered.store(point.triggered, std::memory_order_relaxed);
    // The release store pairs with the acquire load in schedule: a scan that sees the new count
    // also sees the plain fields written above.
    table_->count.store(count + 1, std::memory_order_release);
}

void SXParameterAutomation::clear()
{
    table_->count.store(0, std::memory_order_release);
    // A scan that read the old count may still be reading entries: let it end before they
    // are zeroed. A scan lasts one stretch of one render.
    const std::uint64_t seen = table_->scans.load(std::memory_order_acquire);
    // A scan adds one on entry and one on exit, so an odd number means one is running. Waiting for
    // a change, not for an even number, ends the wait after that scan: 7 may turn into 8, or
    // already into 9. Called from inside a scan, this would wait forever.
    if (seen % 2 == 1) {
        while (table_->scans.load(std::memory_order_acquire) == seen) {
            std::this_thread::yield();
        }
    }
    for (Entry &entry : table_->points) {
        entry.address = 0;
        entry.value = 0;
        entry.sampleTime.store(0, std::memory_order_relaxed);
        entry.anchorTime = 0;
        entry.rampDuration = 0;
        entry.triggered.store(false, std::memory_order_relaxed);
    }
}

AutomationPoint SXParameterAutomation::point(int index) const
{
    // The index is checked against the table's size, not the number of points, so a slot past the
    // last point returns whatever it holds.
    const Entry &entry = table_->points.at(std::size_t(index));
    return {entry.address,    entry.value,        entry.sampleTime.load(std::memory_order_relaxed),
            entry.anchorTime, entry.rampDuration, entry.triggered.load(std::memory_order_relaxed)};
}

void SXParameterAutomation::validatePoints(const std::optional<AVAudioTime> &time)
{
    const double s = time ? double(time->sampleTime()) : 0.0;
    const int count = numberOfPoints();
    for (int i = 0; i < count; ++i) {
        Entry &entry = table_->points[std::size_t(i)];
        const std::int64_t old = entry.sampleTime.load(std::memory_order_relaxed);
        // The immediate marker is a large negative number, so it has to be excluded by name or it
        // would count as late. With s at 48000, a point at 47000 moves to 48000 and one at 50000
        // stays; 0 is left as it is.
        if (old != AUEventSampleTimeImmediate && old != 0 && double(old) < s) {
            entry.sampleTime.store(std::int64_t(s), std::memory_order_relaxed);
            std::printf("→→→ Adjusted late point's time to %f was %lld\n", s, static_cast<long long>(old));
        }
    }
    std::fflush(stdout);
}

void SXParameterAutomation::startAutomationAt(const std::optional<AVAudioTime> &start,
                                              const std::optional<AVAudioTime> &duration)
{
    SXTimeline *timeline = tap_->timeline();
    if (SXTimelineIsStarted(timeline)) {
        NSLog("startAutomationAt() Timeline is already running");
        return;
    }
    // Only an engine rendering by hand counts the start from its latest rendered sample.
    const auto engine = avAudioUnit_ ? avAudioUnit_->engine() : nullptr;
    const bool manual = engine && engine->isInManualRenderingMode();
    lastRenderTime_ = manual ? timeline->published.lastSampleTime.load(std::memory_order_relaxed) : 0.0;
    const double rate = timeline->format.mSampleRate;
    // With a start of 1000 and 4096 as the latest rendered sample, manual rendering begins at 5096
    // and a live engine at 1000. A missing start counts as 0.
    const auto startSample = std::int64_t(double(start ? start->sampleTime() : 0) + lastRenderTime_);
    AudioTimeStamp stamp;
    stamp.mSampleTime = double(startSample);
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    // The host time is marked valid only if the caller supplied one; the sample time is always
    // given.
    if (start && start->isHostTimeValid()) {
        stamp.mHostTime = start->hostTime();
        stamp.mFlags |= kAudioTimeStampHostTimeValid;
    }
    anchorTime_ = AVAudioTime(stamp, rate);
    // Holds the duration as passed in, not start plus duration; 0 stands for none given.
    endTime_ = duration ? std::int64_t(duration->sampleTime()) : 0;
    NSLog(formatted("starting automation at time %lld, lastRenderTime %f, duration %lld",
                    static_cast<long long>(startSample), lastRenderTime_, static_cast<long long>(endTime_)));
    SXTimelineSetTimeAtTime(timeline, 0, &stamp);
}

void SXParameterAutomation::stopAutomation()
{
    // The tap is null when make failed to create one and the unfinished object is being destroyed.
    SXTimeline *timeline = tap_ ? tap_->timeline() : nullptr;
    if (timeline != nullptr && SXTimelineIsStarted(timeline)) {
        SXTimelineStop(timeline);
        lastRenderTime_ = timeline->published.lastSampleTime.load(std::memory_order_relaxed);
    }
    clear();
}

void SXParameterAutomation::Table::trigger(Entry &entry, AUEventSampleTime when) noexcept
{
    const auto &scheduler = auAudioUnit->scheduleParameterBlock();
    if (scheduler) {
        scheduler(when, entry.rampDuration, entry.address, entry.value);
    }
    // Set even when the unit offers no scheduler, so such a point is dropped and not tried again.
    entry.triggered.store(true, std::memory_order_relaxed);
}

void SXParameterAutomation::Table::schedule(const AudioTimeStamp &timeStamp, std::uint32_t offset,
                                            std::uint32_t frames) noexcept
{
    // Returns before the counter is touched; past this point both increments must run, or the
    // counter would stay odd and clear would wait on it.
    if (frames == 0) {
        return;
    }
    scans.fetch_add(1, std::memory_order_acq_rel);
    const int count = this->count.load(std::memory_order_acquire);
    const auto a0 = std::int64_t(timeStamp.mSampleTime);
    // The stretch runs from a0 up to but not including end; a point at end or later waits for a
    // following call.
    const std::int64_t end = a0 + frames;
    // Frame 0: late and immediate points, and those due at it, in table order.
    for (int i = 0; i < count; ++i) {
        Entry &entry = points[std::size_t(i)];
        if (entry.triggered.load(std::memory_order_relaxed)) {
            continue;
        }
        const std::int64_t t = entry.sampleTime.load(std::memory_order_relaxed);
        if (t == AUEventSampleTimeImmediate || t < a0) {
            // Late points ignore the offset, while one due exactly at a0 gets it.
            trigger(entry, AUEventSampleTimeImmediate);
        } else if (t == a0) {
            trigger(entry, AUEventSampleTimeImmediate + offset);
        }
    }
    // Then the points due later in the stretch, frame by frame; at one frame in table order.
    std::int64_t next = a0;
    // Each pass finds the earliest frame still due and fires its points, which gives time order
    // without sorting the table or allocating memory. As due must be greater than next, every pass
    // moves forward and the loop ends.
    while (true) {
        std::int64_t due = std::numeric_limits<std::int64_t>::max();
        for (int i = 0; i < count; ++i) {
            const Entry &entry = points[std::size_t(i)];
            const std::int64_t t = entry.sampleTime.load(std::memory_order_relaxed);
            if (!entry.triggered.load(std::memory_order_relaxed) && t > next && t < end && t < due) {
                due = t;
            }
        }
        if (due == std::numeric_limits<std::int64_t>::max()) {
            break;
        }
        for (int i = 0; i < count; ++i) {
            Entry &entry = points[std::size_t(i)];
            if (!entry.triggered.load(std::memory_order_relaxed) &&
                entry.sampleTime.load(std::memory_order_relaxed) == due) {
                // Times are given relative to the current render. With a0 = 1000 and offset 64, a
                // point at 1100 is scheduled 64 + 100 = 164 frames in.
                trigger(entry, AUEventSampleTimeImmediate + offset + (due - a0));
            }
        }
        next = due;
    }
    scans.fetch_add(1, std::memory_order_acq_rel);
}
