#pragma once

#include "Platform/AVFoundation/AVAudioTypes.hpp"
#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"

#include <cstdint>
#include <optional>
#include <string>

enum class AVAudioCommonFormat : std::uint32_t {
    otherFormat = 0,
    pcmFormatFloat32 = 1,
    pcmFormatFloat64 = 2,
    pcmFormatInt16 = 3,
    pcmFormatInt32 = 4,
};

// A linear PCM format. The standard format, the one nodes exchange, is deinterleaved 32-bit float.
class AVAudioFormat {
  public:
    /// The standard format; throws std::invalid_argument for a rate that is not positive and
    /// finite, or for a channel count of 0 or above the most a buffer list holds.
    AVAudioFormat(double sampleRate, AVAudioChannelCount channels);
    AVAudioFormat(AVAudioCommonFormat format, double sampleRate, AVAudioChannelCount channels, bool interleaved);

    /// The same checks as the constructors, answering with no format instead of throwing.
    static std::optional<AVAudioFormat> make(AVAudioCommonFormat format, double sampleRate,
                                             AVAudioChannelCount channels, bool interleaved);
    static std::optional<AVAudioFormat> standard(double sampleRate, AVAudioChannelCount channels)
    {
        return make(AVAudioCommonFormat::pcmFormatFloat32, sampleRate, channels, false);
    }

    double sampleRate() const noexcept { return sampleRate_; }
    AVAudioChannelCount channelCount() const noexcept { return channelCount_; }
    AVAudioCommonFormat commonFormat() const noexcept { return commonFormat_; }
    bool isInterleaved() const noexcept { return interleaved_; }
    bool isStandard() const noexcept
    {
        return commonFormat_ == AVAudioCommonFormat::pcmFormatFloat32 && !interleaved_;
    }
    /// Bytes of one sample of one channel.
    std::uint32_t bytesPerSample() const noexcept;
    AudioStreamBasicDescription streamDescription() const noexcept;

    /// "<AVAudioFormat:  2 ch, 44100.0 Hz, Float32, deinterleaved>": two spaces after the colon,
    /// where readers split off the class name.
    std::string description() const;

    friend bool operator==(const AVAudioFormat &, const AVAudioFormat &) = default;

  private:
    AVAudioCommonFormat commonFormat_;
    double sampleRate_;
    AVAudioChannelCount channelCount_;
    bool interleaved_;
};
