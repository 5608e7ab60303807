#pragma once

#include "Platform/AVFoundation/AVAudioTypes.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"

#include <cstdint>

// A point in time as a host time (ticks of the monotonic host clock), a sample time
// (frames at a sample rate), or both; each half has its own validity.
class AVAudioTime {
  public:
    /// Host time only.
    explicit AVAudioTime(std::uint64_t hostTime) noexcept;
    /// Sample time only.
    AVAudioTime(AVAudioFramePosition sampleTime, double sampleRate) noexcept;
    AVAudioTime(std::uint64_t hostTime, AVAudioFramePosition sampleTime, double sampleRate) noexcept;
    /// Takes the halves the stamp marks valid.
    AVAudioTime(const AudioTimeStamp &stamp, double sampleRate) noexcept;

    std::uint64_t hostTime() const noexcept { return hostTime_; }
    bool isHostTimeValid() const noexcept { return hostTimeValid_; }
    AVAudioFramePosition sampleTime() const noexcept { return sampleTime_; }
    bool isSampleTimeValid() const noexcept { return sampleTimeValid_; }
    double sampleRate() const noexcept { return sampleRate_; }
    AudioTimeStamp audioTimeStamp() const noexcept;

    friend bool operator==(const AVAudioTime &, const AVAudioTime &) = default;

  private:
    std::uint64_t hostTime_ = 0;
    AVAudioFramePosition sampleTime_ = 0;
    double sampleRate_ = 0.0;
    bool hostTimeValid_ = false;
    bool sampleTimeValid_ = false;
};
