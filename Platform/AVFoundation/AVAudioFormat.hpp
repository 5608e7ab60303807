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

/// Which speaker each channel feeds: a layout tag and the channel count it describes.
struct AVAudioChannelLayout {
    std::uint32_t tag = 0;
    AVAudioChannelCount channelCount = 0;
    friend bool operator==(const AVAudioChannelLayout &, const AVAudioChannelLayout &) = default;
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
    /// A format over a channel layout, which gives the channel count; none for an empty layout.
    static std::optional<AVAudioFormat> make(AVAudioCommonFormat format, double sampleRate, bool interleaved,
                                             const AVAudioChannelLayout &layout);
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

    /// The layout a format was made with, if any.
    const std::optional<AVAudioChannelLayout> &channelLayout() const noexcept { return layout_; }

    /// Formats are equal by their samples; a layout does not change what a buffer holds.
    friend bool operator==(const AVAudioFormat &a, const AVAudioFormat &b) noexcept
    {
        return a.commonFormat_ == b.commonFormat_ && a.sampleRate_ == b.sampleRate_ &&
               a.channelCount_ == b.channelCount_ && a.interleaved_ == b.interleaved_;
    }

  private:
    AVAudioCommonFormat commonFormat_;
    double sampleRate_;
    AVAudioChannelCount channelCount_;
    bool interleaved_;
    std::optional<AVAudioChannelLayout> layout_;
};
