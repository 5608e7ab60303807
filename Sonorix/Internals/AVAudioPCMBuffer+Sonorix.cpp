/*
 * Makes reversed, normalized, faded and cut copies of PCM buffers and finds where they peak.
 * Reversing and copying move whole frames as raw bytes through the buffer list, while normalizing,
 * fading and peak search work on float samples and step by the stride, so one loop serves
 * interleaved and separate channels. Normalizing scales by what the peak search finds, and both
 * cutting functions go through copy, which appends at the destination's current frame length.
 * Frame lengths are set once the samples are in place.
 */
#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// Also the precision of the reported position: a peak at frame 1300 is reported as frame 1024, the
// start of its block.
constexpr AVAudioFrameCount kPeakBlockFrames = 512;

// Frames of a duration, truncated; durations too long for any buffer count as very long.
std::int64_t truncatedFrames(double frames)
{
    // Below 2^63 (about 9.22e18), so the cast stays defined even for infinities. NaN needs its own
    // test, because clamp would let it through.
    constexpr double limit = 4.0e18;
    if (std::isnan(frames)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(frames, -limit, limit));
}

// Counts the bytes of one frame within one buffer: stereo float takes 8 when interleaved, but 4
// when each channel has its own buffer.
std::size_t bytesPerBufferFrame(const AVAudioFormat &format)
{
    return format.streamDescription().mBytesPerFrame;
}

// A fade's gain curve from 0 (start of the fade-in) to 1 (its end).
double curve(SXSettings::RampType type, double progress)
{
    // Keeps the logarithm's argument between 1 and 10 and stops the cosine from turning back
    // beyond the end of the fade.
    progress = std::clamp(progress, 0.0, 1.0);
    switch (type) {
    case SXSettings::RampType::logarithmic:
        // Rises fast at first: half way through, the gain is log10(5.5), about 0.74, where the
        // S-curve gives 0.5.
        return std::log10(1.0 + 9.0 * progress);
    case SXSettings::RampType::sCurve:
        return 0.5 - 0.5 * std::cos(std::numbers::pi * progress);
    default:
        return progress;
    }
}

// Fades step their gain once per frame. The exponential curves run from -40 dB up to full
// level, and from full level down to 0.0016 (about -56 dB).
constexpr double kExponentialFadeInStart = 0.01;
// The ratio between the end and the start of the fade-in: 0.01 times 100 is full level.
constexpr double kExponentialFadeInRange = 100.0;
constexpr double kExponentialFadeOutEnd = 0.0016;

} // namespace

std::shared_ptr<AVAudioPCMBuffer> reverse(const AVAudioPCMBuffer &buffer)
{
    auto reversed = AVAudioPCMBuffer::make(buffer.format(), buffer.frameCapacity());
    if (!reversed) {
        return nullptr;
    }
    const AVAudioFrameCount n = buffer.frameLength();
    const std::size_t frameBytes = bytesPerBufferFrame(buffer.format());
    const AudioBufferList *from = buffer.audioBufferList();
    const AudioBufferList *to = reversed->audioBufferList();
    // Whole frames move, so interleaved channels stay together and any sample type works.
    for (std::uint32_t b = 0; b < from->mNumberBuffers; ++b) {
        const auto *in = static_cast<const std::byte *>(from->mBuffers[b].mData);
        auto *out = static_cast<std::byte *>(to->mBuffers[b].mData);
        for (AVAudioFrameCount i = 0; i < n; ++i) {
            std::memcpy(out + std::size_t(i) * frameBytes, in + std::size_t(n - 1 - i) * frameBytes,
                        frameBytes);
        }
    }
    reversed->setFrameLength(n);
    return reversed;
}

std::shared_ptr<AVAudioPCMBuffer> normalize(const std::shared_ptr<AVAudioPCMBuffer> &buffer)
{
    if (!buffer || !buffer->floatChannelData()) {
        return buffer;
    }
    const auto found = peak(*buffer);
    if (!found) {
        SXLog({"Failed getting peak amplitude, returning original buffer"});
        return buffer;
    }
    // The search starts from a negative value by default, so a buffer of nothing but NaN samples
    // also fails this test and comes back as it is.
    if (!(found->amplitude > 0.0f)) {
        // Silence has no level to scale to.
        return buffer;
    }
    auto normalized = AVAudioPCMBuffer::make(buffer->format(), buffer->frameCapacity());
    if (!normalized) {
        return nullptr;
    }
    // Works in both directions: a peak of 0.25 gives a factor of 4, a peak of 2 gives 0.5.
    const float factor = 1.0f / found->amplitude;
    const AVAudioFrameCount n = buffer->frameLength();
    // The distance between two samples of one channel: 1 for separate channels, the channel count
    // for interleaved ones.
    const std::size_t stride = buffer->stride();
    for (std::uint32_t c = 0; c < buffer->format().channelCount(); ++c) {
        const float *in = buffer->floatChannelData()[c];
        float *out = normalized->floatChannelData()[c];
        for (AVAudioFrameCount i = 0; i < n; ++i) {
            out[i * stride] = factor * in[i * stride];
        }
    }
    normalized->setFrameLength(n);
    return normalized;
}

std::shared_ptr<AVAudioPCMBuffer> fade(const std::shared_ptr<AVAudioPCMBuffer> &buffer, double inTime,
                                       double outTime, SXSettings::RampType inRampType,
                                       SXSettings::RampType outRampType)
{
    using RampType = SXSettings::RampType;
    // Negated so that NaN times count as no fade. One positive time is enough to go on.
    if (!buffer || !buffer->floatChannelData() || !(inTime > 0.0 || outTime > 0.0)) {
        SXLog({"Error fading buffer, returning original..."});
        return buffer;
    }
    auto faded = AVAudioPCMBuffer::make(buffer->format(), buffer->frameCapacity());
    if (!faded) {
        return nullptr;
    }
    const double sr = buffer->format().sampleRate();
    const AVAudioFrameCount n = buffer->frameLength();
    const std::uint32_t channels = buffer->format().channelCount();
    const std::size_t stride = buffer->stride();
    const bool fadesIn = inTime > 0.0;
    const bool fadesOut = outTime > 0.0;
    const double inLength = sr * inTime;
    const double outLength = sr * outTime;
    const std::int64_t inFrames = fadesIn ? truncatedFrames(inLength) : 0;
    // With 1000 frames and a fade-out of 100 this is 900, and frames 901 to 999 are faded. It goes
    // negative when the fade-out is longer than the buffer.
    const std::int64_t outStart = fadesOut ? truncatedFrames(double(n) - outLength) : 0;

    // The exponential step is a root of the whole range, so multiplying once per frame covers it
    // exactly over the fade: for 1000 frames it is 100^(1/1000), about 1.0046. With no fade-in the
    // value is meaningless, but it is then never read.
    const double inStep = inRampType == RampType::exponential
                              ? std::pow(kExponentialFadeInRange, 1.0 / inLength)
                              : 1.0 / inLength;
    // Built like the fade-in's step, but below 1: for 1000 frames 0.0016^(1/1000) is about 0.9936.
    // Used only when there is a fade-out.
    const double outStep = outRampType == RampType::exponential
                               ? std::pow(kExponentialFadeOutEnd, 1.0 / outLength)
                               : 1.0 / outLength;
    float *const *in = buffer->floatChannelData();
    float *const *out = faded->floatChannelData();
    // The linear and exponential curves carry the gain from one frame to the next, so it must
    // start at the foot of the fade-in. The other curves compute it afresh from the frame number.
    double g = 1.0;
    if (fadesIn) {
        g = inRampType == RampType::exponential ? kExponentialFadeInStart : 0.0;
    }

    for (AVAudioFrameCount i = 0; i < n; ++i) {
        const std::int64_t frame = i;
        if (fadesIn && frame < inFrames) {
            switch (inRampType) {
            case RampType::linear:
                // Stepped before use, so the first frame already has some gain: a fade of 4 frames
                // runs 0.25, 0.5, 0.75, 1.
                g += inStep;
                break;
            case RampType::exponential:
                g *= inStep;
                break;
            default:
                // The added 1 lines this up with the stepped curves, so a whole-numbered fade
                // reaches full level on its last frame.
                g = curve(inRampType, double(frame + 1) / inLength);
                break;
            }
        } else if (fadesOut && frame > outStart) {
            switch (outRampType) {
            case RampType::linear:
                g -= outStep;
                break;
            case RampType::exponential:
                g *= outStep;
                break;
            default:
                // The fade-in's curve played backwards, reaching silence on the last frame.
                g = curve(outRampType, double(std::int64_t(n) - 1 - frame) / outLength);
                break;
            }
        } else {
            // Clears any rounding left by the fade-in, so a fade-out after this point steps down
            // from exactly 1. Where the fades overlap, this branch is skipped and the stepped
            // fade-out goes on from the gain the fade-in had reached.
            g = 1.0;
        }
        // Repeated adding or multiplying gathers rounding errors that could carry the gain
        // slightly past either end.
        g = std::clamp(g, 0.0, 1.0);
        const float gain = static_cast<float>(g);
        for (std::uint32_t c = 0; c < channels; ++c) {
            out[c][i * stride] = in[c][i * stride] * gain;
        }
    }
    faded->setFrameLength(n);
    return faded;
}

AVAudioFrameCount copy(AVAudioPCMBuffer &destination, const AVAudioPCMBuffer &source,
                       AVAudioFrameCount readOffset, AVAudioFrameCount frames)
{
    const AVAudioFrameCount space = destination.frameCapacity() - destination.frameLength();
    if (space == 0) {
        SXLog({"AVAudioBuffer copy(from) - no capacity!"});
        return 0;
    }
    if (source.format() != destination.format()) {
        SXLog({"AVAudioBuffer copy(from) - formats must match!"});
        return 0;
    }
    const AVAudioFrameCount wanted = frames == 0 ? source.frameLength() : frames;
    // Compared before subtracting, because the counts are unsigned: an offset of 10 into 4 frames
    // would wrap to a huge number.
    const AVAudioFrameCount available =
        readOffset < source.frameLength() ? source.frameLength() - readOffset : 0;
    // With 500 frames wanted, room for 300 and 400 left in the source, 300 are copied.
    const AVAudioFrameCount count = std::min({wanted, space, available});
    if (count == 0) {
        SXLog({"AVAudioBuffer copy(from) - No frames to copy!"});
        return 0;
    }
    // The formats already match here; this limits copying to float, 16-bit and 32-bit integer
    // samples. Other types return 0 without a log entry.
    const bool sameType = (source.floatChannelData() && destination.floatChannelData()) ||
                          (source.int16ChannelData() && destination.int16ChannelData()) ||
                          (source.int32ChannelData() && destination.int32ChannelData());
    if (!sameType) {
        return 0;
    }
    // Buffer by buffer, whole frames: one buffer holds every channel when interleaved.
    const std::size_t frameBytes = bytesPerBufferFrame(destination.format());
    const AudioBufferList *from = source.audioBufferList();
    const AudioBufferList *to = destination.audioBufferList();
    for (std::uint32_t b = 0; b < to->mNumberBuffers; ++b) {
        std::memcpy(static_cast<std::byte *>(to->mBuffers[b].mData) +
                        std::size_t(destination.frameLength()) * frameBytes,
                    static_cast<const std::byte *>(from->mBuffers[b].mData) +
                        std::size_t(readOffset) * frameBytes,
                    std::size_t(count) * frameBytes);
    }
    // Moved on only after the loop, since each buffer's write position comes from the old length.
    destination.setFrameLength(destination.frameLength() + count);
    return count;
}

std::shared_ptr<AVAudioPCMBuffer> copyFrom(const AVAudioPCMBuffer &buffer, AVAudioFrameCount startSample)
{
    // Also keeps the unsigned subtraction below from wrapping, and leaves at least one frame to
    // copy.
    if (startSample >= buffer.frameLength()) {
        return nullptr;
    }
    auto part = AVAudioPCMBuffer::make(buffer.format(), buffer.frameLength() - startSample);
    if (!part || copy(*part, buffer, startSample, 0) == 0) {
        return nullptr;
    }
    return part;
}

std::shared_ptr<AVAudioPCMBuffer> copyTo(const AVAudioPCMBuffer &buffer, AVAudioFrameCount count)
{
    auto part = AVAudioPCMBuffer::make(buffer.format(), count);
    // To copy, 0 means all frames, but a minimum of 0 still yields no buffer: either the source
    // has no frames or the new buffer has no room.
    if (!part || copy(*part, buffer, 0, std::min(buffer.frameLength(), count)) == 0) {
        return nullptr;
    }
    return part;
}

std::optional<AVAudioPCMBufferPeak> peak(const AVAudioPCMBuffer &buffer)
{
    const AVAudioFrameCount n = buffer.frameLength();
    if (n == 0 || !buffer.floatChannelData()) {
        return std::nullopt;
    }
    const float floor = AVAudioPCMBufferPeak::min();
    const double sr = buffer.format().sampleRate();
    const std::size_t stride = buffer.stride();
    AVAudioPCMBufferPeak result;
    // Replaces the struct's default of 1, which would hide quieter peaks. If no sample exceeds
    // this starting value, it is returned as the amplitude, at frame 0.
    result.amplitude = floor;
    for (AVAudioFrameCount start = 0; start < n; start += kPeakBlockFrames) {
        const AVAudioFrameCount end = std::min(n, start + kPeakBlockFrames);
        for (std::uint32_t c = 0; c < buffer.format().channelCount(); ++c) {
            const float *samples = buffer.floatChannelData()[c];
            float m = floor;
            for (AVAudioFrameCount i = start; i < end; ++i) {
                m = std::max(m, std::fabs(samples[i * stride]));
            }
            // Strictly greater, so among equal peaks the earliest block is kept.
            if (m > result.amplitude) {
                result.amplitude = m;
                result.framePosition = start;
                result.time = double(start) / sr;
            }
        }
    }
    return result;
}

double peakTime(const AVAudioPCMBuffer &buffer)
{
    const auto found = peak(buffer);
    return found ? found->time : 0.0;
}
