/*
 * Hooks a block into an audio unit's render cycle and unhooks it when the tap is destroyed. Making
 * a tap from a node first finds the node's unit, then goes the same way as making one from a unit:
 * init() registers a static C callback whose context pointer is the heap-held block. That address
 * must stay valid from registration until after removal, so the destructor removes the callback
 * first and lets the block go later.
 */
#include "Sonorix/Taps/SXRenderTap.hpp"

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AudioToolbox/AudioUnitProperties.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/Log.hpp"

#include <cstdio>
#include <string>

namespace {
// How long a removed callback's block is kept for a render that may still be inside it.
constexpr double kReleaseDelay = 0.2;
} // namespace

std::shared_ptr<AUAudioUnit> SXAudioUnitOf(const std::shared_ptr<AVAudioNode> &node)
{
    // The cast also gives null for a null node, so callers need only one test.
    const auto unit = std::dynamic_pointer_cast<AVAudioUnit>(node);
    return unit ? unit->audioUnit() : nullptr;
}

OSStatus SXOutputStreamFormat(const std::shared_ptr<AUAudioUnit> &unit, AudioStreamBasicDescription &format)
{
    // Goes in as the room available and comes back as the bytes written.
    std::uint32_t size = sizeof format;
    return AudioUnitGetProperty(unit.get(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                &format, &size);
}

std::shared_ptr<SXRenderTap> SXRenderTap::make(std::shared_ptr<AUAudioUnit> audioUnit,
                                               SXRenderNotifyBlock block)
{
    auto tap = std::make_shared<SXRenderTap>();
    return tap->init(std::move(audioUnit), std::move(block)) ? tap : nullptr;
}

std::shared_ptr<SXRenderTap> SXRenderTap::make(const std::shared_ptr<AVAudioNode> &node,
                                               SXRenderNotifyBlock block)
{
    auto unit = SXAudioUnitOf(node);
    if (!unit) {
        NSLog(std::string(node ? node->className() : "(null)") + " doesn't have an accessible audioUnit");
        return nullptr;
    }
    return make(std::move(unit), std::move(block));
}

// The unit and block are stored before registering, because a render may call back before
// AudioUnitAddRenderNotify returns. An empty block is logged but still registered.
bool SXRenderTap::init(std::shared_ptr<AUAudioUnit> audioUnit, SXRenderNotifyBlock block)
{
    if (!audioUnit) {
        NSLog("SXRenderTap.initWithAudioUnit needs an audio unit");
        return false;
    }
    audioUnit_ = std::move(audioUnit);
    block_ = std::make_shared<SXRenderNotifyBlock>(block ? std::move(block) : renderNotifyBlock());
    if (!*block_) {
        NSLog("SXRenderTap.initWithAudioUnit - no render notify block!");
    }
    const OSStatus status = AudioUnitAddRenderNotify(audioUnit_.get(), &SXRenderTap::callback, block_.get());
    if (status != noErr) {
        NSLog("SXRenderTap AudioUnitAddRenderNotify error " + std::to_string(status));
        return false;
    }
    // Set only on success, so that the destructor of a tap that failed to register removes
    // nothing.
    registered_ = true;
    return true;
}

SXRenderTap::~SXRenderTap()
{
    if (!registered_) {
        return;
    }
    const OSStatus status =
        AudioUnitRemoveRenderNotify(audioUnit_.get(), &SXRenderTap::callback, block_.get());
    if (status != noErr) {
        std::printf("%s OSStatus %d %d\n", "SXRenderTap", int(status), 52);
        std::fflush(stdout);
    }
    // The empty closure does its work by being destroyed: it holds the block until then.
    DispatchQueue::main().asyncAfter(DispatchTime::now() + kReleaseDelay, [block = std::move(block_)] {});
}

OSStatus SXRenderTap::callback(void *refCon, AudioUnitRenderActionFlags *actionFlags,
                               const AudioTimeStamp *timeStamp, std::uint32_t bus, std::uint32_t frames,
                               AudioBufferList *ioData)
{
    // The context is the block and not the tap, so a render overlapping the destructor never
    // touches the tap's members.
    const auto &block = *static_cast<const SXRenderNotifyBlock *>(refCon);
    if (block) {
        block(actionFlags, timeStamp, bus, frames, ioData);
    }
    return noErr;
}
