/*
 * Makes linear PCM format values and derives stream descriptions and text from them. One validity
 * test stands behind both ways of making a format: the constructor throws when it fails, the
 * factories return nothing. The factory that takes a layout goes through the plain factory first
 * and attaches the layout only to a format that passed.
 */
#include "Platform/AVFoundation/AVAudioFormat.hpp"

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/Foundation/NumberText.hpp"

#include <cmath>
#include <stdexcept>

namespace {

// Infinity would pass the comparison with zero, hence the separate finite test. The channel limit
// is the number of buffers a buffer list holds, since a deinterleaved format needs one buffer per
// channel; interleaved formats are held to the same limit.
bool isValid(AVAudioCommonFormat format, double sampleRate, AVAudioChannelCount channels)
{
    return format != AVAudioCommonFormat::otherFormat && std::isfinite(sampleRate) && sampleRate > 0.0 &&
           channels > 0 && channels <= AudioBufferList::kMaxBuffers;
}

const char *formatName(AVAudioCommonFormat format)
{
    switch (format) {
    case AVAudioCommonFormat::pcmFormatFloat32:
        return "Float32";
    case AVAudioCommonFormat::pcmFormatFloat64:
        return "Float64";
    case AVAudioCommonFormat::pcmFormatInt16:
        return "Int16";
    case AVAudioCommonFormat::pcmFormatInt32:
        return "Int32";
    case AVAudioCommonFormat::otherFormat:
        break;
    }
    return "Other";
}

} // namespace

// Delegates, so the standard format passes through the same check as the others.
AVAudioFormat::AVAudioFormat(double sampleRate, AVAudioChannelCount channels)
    : AVAudioFormat(AVAudioCommonFormat::pcmFormatFloat32, sampleRate, channels, false)
{
}

AVAudioFormat::AVAudioFormat(AVAudioCommonFormat format, double sampleRate, AVAudioChannelCount channels,
                             bool interleaved)
    : commonFormat_(format), sampleRate_(sampleRate), channelCount_(channels), interleaved_(interleaved)
{
    if (!isValid(format, sampleRate, channels)) {
        throw std::invalid_argument("AVAudioFormat: invalid format of " + std::to_string(channels) + " ch at " +
                                    Foundation::describe(sampleRate) + " Hz");
    }
}

std::optional<AVAudioFormat> AVAudioFormat::make(AVAudioCommonFormat format, double sampleRate,
                                                 AVAudioChannelCount channels, bool interleaved)
{
    if (!isValid(format, sampleRate, channels)) {
        return std::nullopt;
    }
    return AVAudioFormat(format, sampleRate, channels, interleaved);
}

std::optional<AVAudioFormat> AVAudioFormat::make(AVAudioCommonFormat format, double sampleRate, bool interleaved,
                                                 const AVAudioChannelLayout &layout)
{
    // An empty layout has a channel count of 0, which the plain factory rejects, so it needs no
    // test of its own.
    auto made = make(format, sampleRate, layout.channelCount, interleaved);
    if (made) {
        made->layout_ = layout;
    }
    return made;
}

std::uint32_t AVAudioFormat::bytesPerSample() const noexcept
{
    switch (commonFormat_) {
    case AVAudioCommonFormat::pcmFormatInt16:
        return 2;
    case AVAudioCommonFormat::pcmFormatFloat64:
        return 8;
    // Float32 and Int32 both take 4 bytes.
    default:
        return 4;
    }
}

AudioStreamBasicDescription AVAudioFormat::streamDescription() const noexcept
{
    AudioStreamBasicDescription d;
    d.mSampleRate = sampleRate_;
    d.mFormatID = kAudioFormatLinearPCM;
    d.mFormatFlags = kAudioFormatFlagIsPacked;
    if (commonFormat_ == AVAudioCommonFormat::pcmFormatFloat32 ||
        commonFormat_ == AVAudioCommonFormat::pcmFormatFloat64) {
        d.mFormatFlags |= kAudioFormatFlagIsFloat;
    } else {
        d.mFormatFlags |= kAudioFormatFlagIsSignedInteger;
    }
    if (!interleaved_) {
        d.mFormatFlags |= kAudioFormatFlagIsNonInterleaved;
    }
    // Deinterleaved, each buffer holds one channel, so a frame in it is a single sample. Stereo
    // Float32 gives 4 * 2 = 8 bytes interleaved and 4 * 1 = 4 deinterleaved, while
    // mChannelsPerFrame is 2 in both cases.
    const std::uint32_t frameBytes = bytesPerSample() * (interleaved_ ? channelCount_ : 1);
    d.mBytesPerPacket = frameBytes;
    // Uncompressed audio has one frame to a packet, which is why the packet and frame sizes are
    // equal.
    d.mFramesPerPacket = 1;
    d.mBytesPerFrame = frameBytes;
    d.mChannelsPerFrame = channelCount_;
    d.mBitsPerChannel = bytesPerSample() * 8;
    return d;
}

std::string AVAudioFormat::description() const
{
    return "<AVAudioFormat:  " + std::to_string(channelCount_) + " ch, " + Foundation::describe(sampleRate_) +
           " Hz, " + formatName(commonFormat_) + (interleaved_ ? ", interleaved>" : ", deinterleaved>");
}
