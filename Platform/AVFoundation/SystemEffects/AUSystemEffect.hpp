#pragma once

// The system's own effect units: an audio unit around each system DSP, published in the
// component registry under its manufacturer "appl" description. One input and one output bus
// in the same format; the parameters are the DSP's, in its tree; writes reach the render
// thread as single stores and take effect from the next cycle.

#include "Platform/AVFoundation/SystemEffects/DelayDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/DistortionDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/DynamicsProcessorDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/PeakLimiterDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/Reverb2DSP.hpp"
#include "Platform/AVFoundation/SystemEffects/ReverbDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/SystemFilterDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/TimePitchDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/VarispeedDSP.hpp"
#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

inline constexpr OSType kAudioUnitManufacturer_Apple = fourCharCode("appl");
inline constexpr OSType kAudioUnitSubType_DynamicsProcessor = fourCharCode("dcmp");
inline constexpr OSType kAudioUnitSubType_PeakLimiter = fourCharCode("lmtr");
inline constexpr OSType kAudioUnitSubType_Distortion = fourCharCode("dist");
inline constexpr OSType kAudioUnitSubType_HighPassFilter = fourCharCode("hpas");
inline constexpr OSType kAudioUnitSubType_LowPassFilter = fourCharCode("lpas");
inline constexpr OSType kAudioUnitSubType_HighShelfFilter = fourCharCode("hshf");
inline constexpr OSType kAudioUnitSubType_LowShelfFilter = fourCharCode("lshf");
inline constexpr OSType kAudioUnitSubType_Delay = fourCharCode("dely");
inline constexpr OSType kAudioUnitSubType_Reverb = fourCharCode("revb");
inline constexpr OSType kAudioUnitSubType_Reverb2 = fourCharCode("rvb2");
// Time effects are format converters: their output runs at another pace than their input.
inline constexpr OSType kAudioUnitSubType_TimePitch = fourCharCode("tmpt");
inline constexpr OSType kAudioUnitSubType_Varispeed = fourCharCode("vari");

/// The shared part: buses and render resources.
class AUSystemEffectBase : public AUAudioUnit {
  public:
    std::shared_ptr<AUAudioUnitBusArray> inputBusses() override { return inputs_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }
    bool canProcessInPlace() const override { return true; }
    void allocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;

  protected:
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;
    /// Publishes the parameters of a table, and read-outs, with the DSP's accessors.
    void publish(std::span<const SystemEffectParameter> parameters,
                 std::span<const AUParameterAddress> readOuts);

    virtual bool setDSPParameter(AUParameterAddress address, AUValue value) noexcept = 0;
    virtual AUValue dspParameter(AUParameterAddress address) const noexcept = 0;
    virtual void prepareDSP(double sampleRate, std::uint32_t channels, AUAudioFrameCount maximumFrames) = 0;
    /// True when it skipped a silent input and left zeros: the output is marked silent.
    virtual bool processDSP(float *const *channels, std::uint32_t channelCount, std::uint32_t frames,
                            bool inputIsSilence) noexcept = 0;

  private:
    std::shared_ptr<AUAudioUnitBusArray> inputs_;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
};

template <class DSP> class AUSystemEffect : public AUSystemEffectBase {
  public:
    /// While the unit can render, the render thread clears the DSP at its next cycle: a
    /// reset from another thread must not write state the render thread is using.
    void reset() override
    {
        if (renderResourcesAllocated()) {
            resetPending_.store(true, std::memory_order_release);
        } else {
            dsp_.reset();
        }
    }
    DSP &dsp() noexcept { return dsp_; }

    /// Unheard, a system effect rests; it comes back cleared, as after a reset.
    bool rendersEveryCycle() const override { return false; }
    void resumeAfterSkippedCycles() noexcept override { dsp_.reset(); }

  protected:
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override
    {
        AUSystemEffectBase::initWithComponentDescription(description, options);
        if constexpr (requires { DSP::kReadOuts; }) {
            publish(DSP::kParameters, DSP::kReadOuts);
        } else {
            publish(DSP::kParameters, {});
        }
    }
    bool setDSPParameter(AUParameterAddress address, AUValue value) noexcept override
    {
        return dsp_.setParameter(address, value);
    }
    AUValue dspParameter(AUParameterAddress address) const noexcept override
    {
        return dsp_.parameter(address);
    }
    void prepareDSP(double sampleRate, std::uint32_t channels, AUAudioFrameCount maximumFrames) override
    {
        resetPending_.store(false, std::memory_order_relaxed);
        dsp_.prepare(sampleRate, channels, maximumFrames);
    }
    bool processDSP(float *const *channels, std::uint32_t channelCount, std::uint32_t frames,
                    bool inputIsSilence) noexcept override
    {
        applyPendingReset();
        // A DSP that says how it knows its state rests on silence skips a silent cycle.
        if constexpr (requires { dsp_.restsOnSilence(); }) {
            if (inputIsSilence && dsp_.restsOnSilence()) {
                for (std::uint32_t c = 0; c < channelCount; ++c) {
                    std::fill_n(channels[c], frames, 0.0f);
                }
                return true;
            }
        }
        if constexpr (requires { dsp_.process(channels, channelCount, frames); }) {
            dsp_.process(channels, channelCount, frames);
        }
        return false;
    }
    /// Render thread: a reset asked for since the last cycle.
    void applyPendingReset() noexcept
    {
        if (resetPending_.exchange(false, std::memory_order_acquire)) {
            dsp_.reset();
        }
    }

  private:
    DSP dsp_;
    std::atomic<bool> resetPending_{false};
};

// A time effect: its DSP renders the frames asked for and pulls the input they need, at its
// own pace. Bypassed, it passes its input through at the cycle's pace; it comes back cleared.
template <class DSP> class AUTimeEffect : public AUSystemEffect<DSP> {
  public:
    bool pullsInputAtOwnPace() const override { return true; }
    bool shouldBypassEffect() const override { return bypass_.load(std::memory_order_relaxed); }
    void setShouldBypassEffect(bool bypass) override { bypass_.store(bypass, std::memory_order_relaxed); }

    AUInternalRenderBlock internalRenderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderEvent *,
                      const AURenderPullInputBlock &pull) -> OSStatus {
            if (!pull || !output) {
                return kAudioUnitErr_NoConnection;
            }
            DenormalGuard guard;
            this->applyPendingReset();
            const bool bypassed = shouldBypassEffect();
            if (bypassed != wasBypassed_) {
                wasBypassed_ = bypassed;
                this->dsp().reset();
            }
            if (bypassed) {
                return pull(flags, timestamp, frames, 0, output);
            }
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                if (!output->mBuffers[c].mData) {
                    return kAudio_ParamError;
                }
            }
            return this->dsp().render(pull, timestamp, *output, frames);
        };
    }

  private:
    std::atomic<bool> bypass_{false};
    bool wasBypassed_ = false; // render thread only
};

using AUDynamicsProcessor = AUSystemEffect<DynamicsProcessorDSP>;
using AUPeakLimiter = AUSystemEffect<PeakLimiterDSP>;
using AUDistortion = AUSystemEffect<DistortionDSP>;
using AUHighPassFilter = AUSystemEffect<HighPassFilterDSP>;
using AULowPassFilter = AUSystemEffect<LowPassFilterDSP>;
using AUHighShelfFilter = AUSystemEffect<HighShelfFilterDSP>;
using AULowShelfFilter = AUSystemEffect<LowShelfFilterDSP>;
using AUDelay = AUSystemEffect<DelayDSP>;
using AUReverb = AUSystemEffect<ReverbDSP>;
using AUReverb2 = AUSystemEffect<Reverb2DSP>;
using AUTimePitch = AUTimeEffect<TimePitchDSP>;
using AUVarispeed = AUTimeEffect<VarispeedDSP>;

struct AudioComponentRegistration {
    AudioComponentDescription description;
    AUAudioUnit::Factory factory;
    std::string name;
    uint32_t version;
};
/// The system units under their "appl" descriptions: the component registry starts with them.
std::vector<AudioComponentRegistration> AudioComponentSystemEffects();
