#pragma once

// The system varispeed unit: playback at `rate` (0.25 … 4 [1]; kept as written, used inside
// the range), pitch and length together, by libsamplerate's streaming converter (medium
// quality sinc) at a ratio of 1 / rate. It takes its input at its own pace: rate × the frames
// asked for, in pulls of at most the maximum frame count.

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"
#include "Platform/AudioToolbox/AURenderBlock.hpp"

#include <array>
#include <cstdint>
#include <vector>

struct SRC_STATE_tag;

class VarispeedDSP : public SystemEffectDSPBase<1> {
  public:
    enum Parameter : AUParameterAddress { rate = 0 };
    static constexpr std::array<SystemEffectParameter, 1> kParameters{{
        {rate, "rate", "Rate", 0.25f, 4.0f, 1.0f, AudioUnitParameterUnit::Rate},
    }};

    VarispeedDSP() : SystemEffectDSPBase(kParameters) {}
    ~VarispeedDSP();
    VarispeedDSP(const VarispeedDSP &) = delete;
    VarispeedDSP &operator=(const VarispeedDSP &) = delete;

    /// Throws std::bad_alloc when the converter cannot be made.
    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    OSStatus render(const AURenderPullInputBlock &pull, const AudioTimeStamp *timestamp, AudioBufferList &output,
                    std::uint32_t frames) noexcept;

  private:
    SRC_STATE_tag *converter_ = nullptr;
    std::uint32_t channels_ = 0;
    std::uint32_t maximumFrames_ = 0;
    std::vector<std::vector<float>> pulled_; // one pull, per channel
    std::vector<float> input_;               // interleaved, from inputOffset_
    std::vector<float> output_;              // interleaved
    std::size_t inputOffset_ = 0;
    std::size_t inputFrames_ = 0;
};
