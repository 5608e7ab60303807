#pragma once

// Amplifier-style saturation: the input through a chain of arctangent stages, alternating in
// sign, then a 4,400 Hz low-pass.

#include "Sonorix/Nodes/Effects/TovikFilter.hpp"

#include <cstdint>
#include <limits>

class RageProcessor {
  public:
    explicit RageProcessor(int32_t sampleRate) noexcept;

    /// Each stage: atan(k·x) / atan(k), with k the drive of the sample's sign.
    float doRage(float x, float positiveDrive, float negativeDrive) noexcept;

    TovikFilter filter;
    int32_t sampleRate;
    int32_t stageCount = 2;

  private:
    float positiveDrive_ = std::numeric_limits<float>::quiet_NaN(), positiveScale_ = 1;
    float negativeDrive_ = std::numeric_limits<float>::quiet_NaN(), negativeScale_ = 1;
};
