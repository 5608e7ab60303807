#pragma once

// Listens to every render of one audio unit, on the render thread, through a render-notify
// callback that lives as long as the tap.

#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <cstdint>
#include <functional>
#include <memory>

/// (action flags, time stamp, bus, frames, buffer list): called on the render thread, so it
/// must not allocate, lock or log.
using SXRenderNotifyBlock =
    std::function<void(AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timeStamp,
                       std::uint32_t bus, std::uint32_t frames, AudioBufferList *ioData)>;

/// The unit of a node that renders through one, else null.
std::shared_ptr<AUAudioUnit> SXAudioUnitOf(const std::shared_ptr<AVAudioNode> &node);
/// Reads the unit's output stream format (output scope, element 0).
OSStatus SXOutputStreamFormat(const std::shared_ptr<AUAudioUnit> &unit, AudioStreamBasicDescription &format);

class SXRenderTap {
  public:
    /// None (logged) without a unit or when the callback cannot be registered. Without a block
    /// the tap takes the one `renderNotifyBlock()` answers.
    static std::shared_ptr<SXRenderTap> make(std::shared_ptr<AUAudioUnit> audioUnit,
                                             SXRenderNotifyBlock block = {});
    /// For a node that renders through a unit; none (logged) for any other.
    static std::shared_ptr<SXRenderTap> make(const std::shared_ptr<AVAudioNode> &node,
                                             SXRenderNotifyBlock block = {});
    SXRenderTap() = default;
    /// Removes the callback; the block itself is released 0.2 s later from the main queue, so
    /// a render still running with it can finish.
    virtual ~SXRenderTap();
    SXRenderTap(const SXRenderTap &) = delete;
    SXRenderTap &operator=(const SXRenderTap &) = delete;

    /// The block the tap calls; a subclass may supply one.
    virtual SXRenderNotifyBlock renderNotifyBlock() const { return block_ ? *block_ : SXRenderNotifyBlock(); }
    const std::shared_ptr<AUAudioUnit> &audioUnit() const { return audioUnit_; }

  protected:
    bool init(std::shared_ptr<AUAudioUnit> audioUnit, SXRenderNotifyBlock block);

  private:
    static OSStatus callback(void *refCon, AudioUnitRenderActionFlags *actionFlags,
                             const AudioTimeStamp *timeStamp, std::uint32_t bus, std::uint32_t frames,
                             AudioBufferList *ioData);

    std::shared_ptr<AUAudioUnit> audioUnit_;
    std::shared_ptr<SXRenderNotifyBlock> block_;
    bool registered_ = false;
};
