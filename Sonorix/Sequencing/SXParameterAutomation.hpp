#pragma once

// Changes parameters of one audio unit at exact sample times. Points are stored on the
// caller's thread; once started, a timeline driven before each render of the unit hands each
// point to the unit's parameter scheduler in the render cycle it falls due in, at its frame.

#include "Platform/AVFoundation/AVAudioTime.hpp"
#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Sonorix/Taps/SXTimelineTap.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

struct AutomationPoint {
    AUParameterAddress address = 0;
    AUValue value = 0;
    /// Automation time in samples (0: the start moment); AUEventSampleTimeImmediate: the
    /// first render after the start.
    std::int64_t sampleTime = 0;
    /// Stored with the point; scheduling does not read it.
    std::int64_t anchorTime = 0;
    std::uint32_t rampDuration = 0;
    bool triggered = false;
};

class SXParameterAutomation {
    struct Key {};

  public:
    static constexpr int kTableSize = 2048;
    /// The last table entry is never filled.
    static constexpr int kMaximumPoints = kTableSize - 1;

    /// Null when the node's unit cannot be tapped (logged by the tap).
    static std::shared_ptr<SXParameterAutomation> make(std::shared_ptr<AUAudioUnit> auAudioUnit,
                                                       std::shared_ptr<AVAudioUnit> avAudioUnit);
    explicit SXParameterAutomation(Key) {}
    /// Stops first.
    ~SXParameterAutomation();
    SXParameterAutomation(const SXParameterAutomation &) = delete;
    SXParameterAutomation &operator=(const SXParameterAutomation &) = delete;

    void addPoint(AUParameterAddress address, AUValue value, std::int64_t sampleTime, std::int64_t anchorTime,
                  std::uint32_t rampDuration);
    /// Logs "Max number of points was reached." and drops the point when the table is full.
    void addPoint(const AutomationPoint &point);
    /// Empties the table; waits out a scan the render thread may be in.
    void clear();
    /// Points before the time's sample (0 without one), but for those at 0 and the immediate
    /// marker, move to that sample (printed).
    void validatePoints(const std::optional<AVAudioTime> &time);
    /// Automation time 0 is the start moment: in manual rendering counted from the latest
    /// rendered sample, else the time's own sample time. Logged and ignored while running.
    void startAutomationAt(const std::optional<AVAudioTime> &start,
                           const std::optional<AVAudioTime> &duration);
    /// Stops the timeline when it runs and empties the table in every case.
    void stopAutomation();

    int numberOfPoints() const { return table_->count.load(std::memory_order_acquire); }
    AutomationPoint point(int index) const;
    double lastRenderTime() const { return lastRenderTime_; }
    /// The start moment of the running automation; none before the first start.
    const std::optional<AVAudioTime> &anchorTime() const { return anchorTime_; }
    std::int64_t endTime() const { return endTime_; }
    const std::shared_ptr<SXTimelineTap> &tap() const { return tap_; }

  private:
    // Entries are written before the count publishes them; the render thread marks them.
    struct Entry {
        AUParameterAddress address = 0;
        AUValue value = 0;
        std::atomic<std::int64_t> sampleTime{0};
        std::int64_t anchorTime = 0;
        std::uint32_t rampDuration = 0;
        std::atomic<bool> triggered{false};
    };
    // What the render side reads: shared with the tap's block, which may outlive the
    // automation by the tap's grace period.
    struct Table {
        std::shared_ptr<AUAudioUnit> auAudioUnit;
        std::array<Entry, kTableSize> points;
        std::atomic<int> count{0};
        std::atomic<std::uint64_t> scans{0}; // odd while the render thread scans
        /// Render thread: one stretch of the timeline.
        void schedule(const AudioTimeStamp &timeStamp, std::uint32_t offset, std::uint32_t frames) noexcept;
        void trigger(Entry &entry, AUEventSampleTime when) noexcept;
    };

    std::shared_ptr<Table> table_ = std::make_shared<Table>();
    std::shared_ptr<SXTimelineTap> tap_;
    std::shared_ptr<AVAudioUnit> avAudioUnit_;
    double lastRenderTime_ = 0;
    std::optional<AVAudioTime> anchorTime_;
    std::int64_t endTime_ = 0;
};

// A node whose parameters can follow an automation.
class SXAutomatable {
  public:
    virtual ~SXAutomatable() = default;
    virtual std::shared_ptr<SXParameterAutomation> parameterAutomation() const = 0;
    virtual void startAutomation(const std::optional<AVAudioTime> &at,
                                 const std::optional<AVAudioTime> &duration) = 0;
    virtual void stopAutomation() = 0;
};
