#pragma once

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <atomic>
#include <memory>
#include <optional>

/// Where a buffer peaks: the start of the 512-frame block that holds its largest absolute
/// sample, and that sample's magnitude.
struct AVAudioPCMBufferPeak {
    double time = 0.0;
    AVAudioFramePosition framePosition = 0;
    float amplitude = 1.0f;

    /// The starting value of every peak search (-10000 unless set).
    static float min() noexcept { return min_.load(std::memory_order_relaxed); }
    static void setMin(float value) noexcept { min_.store(value, std::memory_order_relaxed); }

  private:
    static inline std::atomic<float> min_{-10000.0f};
};

// Operations on PCM buffers. Those that return a buffer make a new one of the same format and
// leave theirs unchanged; no buffer means the new one could not be made.

/// The frames in reverse order, same capacity.
std::shared_ptr<AVAudioPCMBuffer> reverse(const AVAudioPCMBuffer &buffer);
/// A copy scaled so that its largest absolute sample is 1.0; the buffer itself when it holds
/// no float samples, no frames, or only silence.
std::shared_ptr<AVAudioPCMBuffer> normalize(const std::shared_ptr<AVAudioPCMBuffer> &buffer);
/// A copy with a fade-in over the first `inTime` seconds and a fade-out over the last
/// `outTime` seconds, on the given curves; the fade-in wins where they overlap. The gain moves
/// once per frame, the same for every channel. The buffer itself when it holds no float
/// samples or neither time is positive.
std::shared_ptr<AVAudioPCMBuffer> fade(const std::shared_ptr<AVAudioPCMBuffer> &buffer, double inTime,
                                       double outTime, SXSettings::RampType inRampType,
                                       SXSettings::RampType outRampType);
/// Appends up to `frames` frames (0: all) of `source` from `readOffset` on to `destination`,
/// as many as fit; returns the frames appended (0 when none: no room, other format, nothing left).
AVAudioFrameCount copy(AVAudioPCMBuffer &destination, const AVAudioPCMBuffer &source,
                       AVAudioFrameCount readOffset, AVAudioFrameCount frames);
/// The frames from `startSample` to the end; none when that is no frame.
std::shared_ptr<AVAudioPCMBuffer> copyFrom(const AVAudioPCMBuffer &buffer, AVAudioFrameCount startSample);
/// The first `count` frames (all of them when fewer), in a buffer of capacity `count`.
std::shared_ptr<AVAudioPCMBuffer> copyTo(const AVAudioPCMBuffer &buffer, AVAudioFrameCount count);
/// None for a buffer without frames or float samples.
std::optional<AVAudioPCMBufferPeak> peak(const AVAudioPCMBuffer &buffer);
/// The peak's time, or 0 when there is none.
double peakTime(const AVAudioPCMBuffer &buffer);
