/*
 * Builds time points from a host time, a sample time or both, and converts them from and to
 * AudioTimeStamp.
 */
#include "Platform/AVFoundation/AVAudioTime.hpp"

AVAudioTime::AVAudioTime(std::uint64_t hostTime) noexcept : hostTime_(hostTime), hostTimeValid_(true) {}

AVAudioTime::AVAudioTime(AVAudioFramePosition sampleTime, double sampleRate) noexcept
    : sampleTime_(sampleTime), sampleRate_(sampleRate), sampleTimeValid_(true)
{
}

AVAudioTime::AVAudioTime(std::uint64_t hostTime, AVAudioFramePosition sampleTime, double sampleRate) noexcept
    : hostTime_(hostTime), sampleTime_(sampleTime), sampleRate_(sampleRate), hostTimeValid_(true),
      sampleTimeValid_(true)
{
}

// A half the stamp marks invalid is stored as 0, so leftover stamp values cannot make two times
// compare unequal. Fractional sample times are cut toward zero: 1023.9 becomes 1023.
AVAudioTime::AVAudioTime(const AudioTimeStamp &stamp, double sampleRate) noexcept
    : hostTime_(stamp.hostTimeValid() ? stamp.mHostTime : 0),
      sampleTime_(stamp.sampleTimeValid() ? AVAudioFramePosition(stamp.mSampleTime) : 0), sampleRate_(sampleRate),
      hostTimeValid_(stamp.hostTimeValid()), sampleTimeValid_(stamp.sampleTimeValid())
{
}

AudioTimeStamp AVAudioTime::audioTimeStamp() const noexcept
{
    // The stamp carries no sample rate, so converting back needs the rate supplied again.
    AudioTimeStamp stamp;
    if (sampleTimeValid_) {
        stamp.mSampleTime = double(sampleTime_);
        stamp.mFlags |= kAudioTimeStampSampleTimeValid;
    }
    if (hostTimeValid_) {
        stamp.mHostTime = hostTime_;
        stamp.mFlags |= kAudioTimeStampHostTimeValid;
    }
    return stamp;
}
