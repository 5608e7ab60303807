/*
 * Turns a unit's render notifications into timeline steps. In each render phase that matches the
 * chosen flag, the closure from renderNotify() runs SXTimelineRender, which calls back through
 * timelineCallback() into the user's block. The timeline, block and flag live in one shared State,
 * owned by both the tap and that closure.
 */
#include "Sonorix/Taps/SXTimelineTap.hpp"

#include "Platform/Foundation/Log.hpp"

#include <string>

std::shared_ptr<SXTimelineTap> SXTimelineTap::make(std::shared_ptr<AUAudioUnit> audioUnit,
                                                   SXTimelineBlock block)
{
    AudioStreamBasicDescription format;
    const OSStatus status = SXOutputStreamFormat(audioUnit, format);
    if (status != noErr) {
        NSLog("SXTimingTap initWithAudioUnit get kAudioUnitProperty_StreamFormat status = " +
              std::to_string(status));
        return nullptr;
    }
    // The constructor initialises the timeline before the render tap is registered, as renders may
    // arrive at once.
    auto tap = std::make_shared<SXTimelineTap>(Key{}, format, std::move(block));
    tap->renderTap_ = SXRenderTap::make(std::move(audioUnit), tap->renderNotify());
    return tap;
}

std::shared_ptr<SXTimelineTap> SXTimelineTap::make(const std::shared_ptr<AVAudioNode> &node,
                                                   SXTimelineBlock block)
{
    auto unit = SXAudioUnitOf(node);
    if (!unit) {
        NSLog(std::string(node ? node->className() : "(null)") +
              " doesn't have an accessible audioUnit, can't set render notify!");
        return nullptr;
    }
    return make(std::move(unit), std::move(block));
}

SXTimelineTap::SXTimelineTap(Key, const AudioStreamBasicDescription &format, SXTimelineBlock block)
    : state_(std::make_shared<State>()), asbd_(format)
{
    state_->block = std::move(block);
    // The raw pointer stays good as long as the timeline does, since both are in the same State.
    SXTimelineInit(&state_->timeline, &asbd_, &SXTimelineTap::timelineCallback, state_.get());
}

// Relaxed order is enough: the flag publishes no other data.
void SXTimelineTap::setPreRender(bool preRender)
{
    state_->actionFlags.store(preRender ? kAudioUnitRenderAction_PreRender
                                        : kAudioUnitRenderAction_PostRender,
                              std::memory_order_relaxed);
}

SXRenderNotifyBlock SXTimelineTap::renderNotify() const
{
    // Captures the state rather than `this`, which may be gone while a last render runs.
    std::shared_ptr<State> state = state_;
    return [state](AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t,
                   std::uint32_t frames, AudioBufferList *ioData) {
        // With post-render chosen, the notification before a render lacks that bit and is skipped,
        // so the step runs after it.
        if (actionFlags != nullptr &&
            (*actionFlags & state->actionFlags.load(std::memory_order_relaxed)) != 0) {
            SXTimelineRender(&state->timeline, timeStamp, frames, ioData);
        }
    };
}

void SXTimelineTap::timelineCallback(void *ref, AudioTimeStamp *timeStamp, std::uint32_t frames,
                                     std::uint32_t offset, AudioBufferList *ioData)
{
    auto *state = static_cast<State *>(ref);
    if (state->block) {
        // Offset and frames swap places here; both are 32-bit integers, so the compiler would not
        // catch a mix-up.
        state->block(&state->timeline, timeStamp, offset, frames, ioData);
    }
}
