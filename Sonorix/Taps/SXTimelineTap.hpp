#pragma once

// Drives a sample-accurate timeline from a unit's renders: each render (after it, or before
// it with `preRender`) runs one step of the timeline, which calls the timeline block once
// per stretch of timeline time in that render.

#include "Sonorix/Sequencing/SXTimeline.hpp"
#include "Sonorix/Taps/SXRenderTap.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

/// (timeline, the stretch's time stamp, its offset in the render buffer, its frames, buffer
/// list: always null). Called on the render thread.
using SXTimelineBlock =
    std::function<void(SXTimeline *timeline, AudioTimeStamp *timeStamp, std::uint32_t offset,
                       std::uint32_t frames, AudioBufferList *ioData)>;

class SXTimelineTap {
    struct Key {};

  public:
    /// None (logged) when the unit's output format cannot be read.
    static std::shared_ptr<SXTimelineTap> make(std::shared_ptr<AUAudioUnit> audioUnit, SXTimelineBlock block);
    /// For a node that renders through a unit; none (logged) for any other.
    static std::shared_ptr<SXTimelineTap> make(const std::shared_ptr<AVAudioNode> &node,
                                               SXTimelineBlock block);
    SXTimelineTap(Key, const AudioStreamBasicDescription &format, SXTimelineBlock block);
    /// The timeline and the block stay alive for the render tap's 0.2 s of grace.
    ~SXTimelineTap() = default;
    SXTimelineTap(const SXTimelineTap &) = delete;
    SXTimelineTap &operator=(const SXTimelineTap &) = delete;

    /// For the timeline's operations (SXTimelineStart, SXTimelineSetTime, …).
    SXTimeline *timeline() const { return &state_->timeline; }
    const AudioStreamBasicDescription &asbd() const { return asbd_; }
    /// The render phase that drives the timeline: the pre-render flag or the post-render one.
    AudioUnitRenderActionFlags actionFlags() const
    {
        return state_->actionFlags.load(std::memory_order_relaxed);
    }
    bool preRender() const { return actionFlags() == kAudioUnitRenderAction_PreRender; }
    void setPreRender(bool preRender);
    /// What the render tap calls.
    SXRenderNotifyBlock renderNotify() const;

  private:
    struct State {
        SXTimeline timeline;
        SXTimelineBlock block;
        std::atomic<AudioUnitRenderActionFlags> actionFlags{kAudioUnitRenderAction_PostRender};
    };
    static void timelineCallback(void *ref, AudioTimeStamp *timeStamp, std::uint32_t frames,
                                 std::uint32_t offset, AudioBufferList *ioData);

    // Shared with the render-notify block, which outlives the tap by the grace period.
    std::shared_ptr<State> state_;
    AudioStreamBasicDescription asbd_;
    std::shared_ptr<SXRenderTap> renderTap_;
};
