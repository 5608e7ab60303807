#pragma once

// A source for benchmarks of what lies downstream: a sine of 0.1 in every channel, 0.0576
// radians a frame (440 Hz at 48 kHz).

#include "Platform/AudioToolbox/AURenderUnit.hpp"

#include <cmath>

namespace bench {

class ToneUnit : public AURenderUnit {
  public:
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount frames, std::int64_t,
                      AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            for (AUAudioFrameCount i = 0; i < frames; ++i) {
                const float sample = 0.1f * std::sin(phase_);
                phase_ += 0.0576f;
                for (auto &buffer : *output) {
                    static_cast<float *>(buffer.mData)[i] = sample;
                }
            }
            phase_ = std::fmod(phase_, 6.2831853f);
            return noErr;
        };
    }

  private:
    float phase_ = 0.0f;
};

} // namespace bench
