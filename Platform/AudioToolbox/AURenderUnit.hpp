#pragma once

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AudioToolbox/AURenderBlock.hpp"

#include <cstdint>
#include <optional>
#include <string>

// What an engine needs of an audio unit to render it: its buses, its render resources and
// its render block. Audio-unit classes implement it; an engine's unit node drives it.
class AURenderUnit {
  public:
    virtual ~AURenderUnit() = default;

    virtual std::optional<std::string> audioUnitName() const { return std::nullopt; }
    /// 0 for a generator, 1 for an effect.
    virtual std::uint32_t inputBusCount() const = 0;

    /// Called off the render thread before the unit renders, with the format of its input
    /// connection (absent without input bus) and of its output. Throws an NSError when the
    /// unit cannot render so. A unit without render resources needs neither.
    virtual void allocateRenderResources(const std::optional<AVAudioFormat> &inputFormat,
                                         const AVAudioFormat &outputFormat, AUAudioFrameCount maximumFramesToRender)
    {
        (void)inputFormat, (void)outputFormat, (void)maximumFramesToRender;
    }
    virtual void deallocateRenderResources() {}
    /// Told before every allocation whether the engine renders offline (faster than real
    /// time, so a render may wait) or in real time.
    virtual void setRenderingOffline(bool offline) noexcept { (void)offline; }
    /// Taken after allocation and called on the render thread only.
    virtual AURenderBlock renderBlock() = 0;
    /// Clears the unit's rendering state (tails, envelopes) without touching its parameters.
    virtual void reset() {}
    /// False lets the engine leave the unit unrendered while no reader hears it; the unit is
    /// then told, on the render thread, before the first cycle it renders after such a gap.
    virtual bool rendersEveryCycle() const { return true; }
    virtual void resumeAfterSkippedCycles() noexcept {}
    /// True for a unit that takes input at its own pace (a time effect): each pull renders
    /// the nodes upstream anew on a timeline of their own (see AVAudioNode).
    virtual bool pullsInputAtOwnPace() const { return false; }
};
