#pragma once

#include <cstdint>

enum AudioTimeStampFlags : std::uint32_t {
    kAudioTimeStampNothingValid = 0,
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampSampleHostTimeValid = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid,
};

// The time of a render cycle: its first frame's sample time and the host time it plays at.
struct AudioTimeStamp {
    double mSampleTime = 0.0;
    std::uint64_t mHostTime = 0;
    double mRateScalar = 1.0;
    std::uint32_t mFlags = kAudioTimeStampNothingValid;

    bool sampleTimeValid() const noexcept { return (mFlags & kAudioTimeStampSampleTimeValid) != 0; }
    bool hostTimeValid() const noexcept { return (mFlags & kAudioTimeStampHostTimeValid) != 0; }
};
