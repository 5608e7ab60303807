#pragma once

// Passes its input through while the engine runs and, on request, renders what feeds it
// faster than real time on the calling thread, into a file or a PCM buffer, by pulling its
// input with the pull block the engine last gave it ("aufx"/"mnrn"). It takes its input at
// its own pace, so what feeds it runs on a timeline of its own that the offline render
// drives from sample time 0. While an offline render runs, or while internalRenderEnabled is
// false, the live output is silence: the render thread only tries the render lock and never
// waits for it, so the two never pull the upstream nodes at the same time.
//
// Failures throw NSError: the domain "SXOfflineRenderAudioUnit" with code 1 and the message
// as localized description, or the OS-status domain for pull failures and unequal channels.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class SXOfflineRenderAudioUnit : public SXAudioUnit {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("mnrn");
    static inline const std::string errorDomain = "SXOfflineRenderAudioUnit";
    /// Receives each chunk (the input bus's buffers) and its frame count; false stops the
    /// render. It may throw to report why.
    using RenderBlock = std::function<bool(const AudioBufferList &buffers, AUAudioFrameCount frames)>;

    /// Renders round(rate × duration) frames into the file. Without settings an "mp4" or
    /// "m4a" file (any case) is AAC at the default format's rate and channels, any other the
    /// framework's format, interleaved.
    bool renderToFile(const AVAudioFile::URL &url, double duration,
                      const std::optional<AVAudioSettings> &settings = std::nullopt);
    /// round(rate × duration) frames in the default format.
    std::shared_ptr<AVAudioPCMBuffer> renderToBuffer(double duration);
    /// Pulls `frames` in chunks of at most 1,024 (and maximumFramesToRender) frames from sample
    /// time 0 and hands each to the block, holding the render lock throughout.
    bool render(AUAudioFrameCount frames, const AURenderPullInputBlock *pullInputBlock,
                const RenderBlock &renderBlock);
    /// The cached pull block; waits up to four render cycles for the engine to give one.
    const AURenderPullInputBlock *getPullInputBlock();
    /// 16-bit integer, interleaved, 44,100 Hz, the default format's channels.
    AVAudioFormat defaultFileFormat() const;
    /// Throws an error of the domain, code and description.
    [[noreturn]] static void outError(const std::string &domain, int32_t code,
                                      const std::string &description);
    /// Throws "Can't render <= 0 seconds" for a duration ≤ 0.
    static void checkDuration(double duration);

    bool internalRenderEnabled() const noexcept
    {
        return internalRenderEnabled_.load(std::memory_order_relaxed);
    }
    void setInternalRenderEnabled(bool enabled) noexcept
    {
        internalRenderEnabled_.store(enabled, std::memory_order_relaxed);
    }

    void createParameters() override;
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;
    bool canProcessInPlace() const override { return true; }
    bool pullsInputAtOwnPace() const override { return true; }

  private:
    OSStatus renderLive(AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp,
                        AUAudioFrameCount frameCount, AudioBufferList *outputData,
                        const AURenderPullInputBlock &pullInputBlock) noexcept;
    void lockForOffline();
    void unlockForOffline() noexcept;

    BufferedInputBus inputBus_;
    std::shared_ptr<AVAudioPCMBuffer> silentBuffer_;
    // The engine's pull block, cached by the first live render after allocation. The block
    // belongs to the engine's node for this unit, which outlives every render through it.
    std::atomic<const AURenderPullInputBlock *> pullInputBlock_{nullptr};
    // Offline renders queue on the mutex; the one holding it then takes `busy_`, which the
    // render thread only ever tries.
    std::mutex renderLock_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> internalRenderEnabled_{true};
};
