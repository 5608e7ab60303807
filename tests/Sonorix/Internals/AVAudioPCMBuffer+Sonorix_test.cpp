/*
 * Checks the functions that reverse, normalize, fade, copy and search PCM buffers. Two builders
 * make the inputs: one fills every sample with the same level, the other numbers the samples so
 * that a misplaced frame or a swapped channel shows up as a wrong value. Reads mostly go through a
 * helper that applies the buffer's stride, so the same checks serve interleaved and planar data.
 * Where a test expects a log message, its LogCapture is created before the call that logs.
 */
#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"

#include "Platform/Foundation/Log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using RampType = SXSettings::RampType;

// The samples go in as one unbroken run per channel, which relies on the planar layout of this
// format. The capacity only ever raises the room above the frame count: 0 frames with a capacity
// of 16 gives an empty buffer that could hold 16.
std::shared_ptr<AVAudioPCMBuffer> filled(AVAudioChannelCount channels, AVAudioFrameCount frames, double rate,
                                         float value, AVAudioFrameCount capacity = 0)
{
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(rate, channels), std::max(frames, capacity));
    for (AVAudioChannelCount c = 0; c < channels; ++c) {
        std::fill_n(buffer->floatChannelData()[c], frames, value);
    }
    // The length marks the written frames as valid; without it the capacity alone says nothing
    // about how much sound is held.
    buffer->setFrameLength(frames);
    return buffer;
}

// A sample's value is its frame number plus 1, plus 1000 for each channel before its own, so frame
// 2 of channel 1 holds 1003. Up to 1000 frames no two channels share a value, and starting at 1
// keeps a written sample apart from a zeroed one.
std::shared_ptr<AVAudioPCMBuffer> counting(AVAudioChannelCount channels, AVAudioFrameCount frames,
                                           AVAudioFrameCount capacity = 0, bool interleaved = false)
{
    auto buffer = AVAudioPCMBuffer::make(
        AVAudioFormat(AVAudioCommonFormat::pcmFormatFloat32, 44100.0, channels, interleaved),
        std::max(frames, capacity));
    for (AVAudioChannelCount c = 0; c < channels; ++c) {
        for (AVAudioFrameCount i = 0; i < frames; ++i) {
            // Consecutive frames of one channel lie a stride apart, 1 when planar and the channel
            // count when interleaved.
            buffer->floatChannelData()[c][i * buffer->stride()] = float(i + 1) + 1000.0f * c;
        }
    }
    buffer->setFrameLength(frames);
    return buffer;
}

// Nothing is checked here, neither the channel and frame nor the length, so callers must stay
// within the buffer.
float at(const std::shared_ptr<AVAudioPCMBuffer> &buffer, AVAudioChannelCount c, AVAudioFrameCount i)
{
    return buffer->floatChannelData()[c][i * buffer->stride()];
}

// Matches part of a message, and any message since the capture began will do. Cases that expect
// their own message therefore each need a new capture.
bool logged(const LogCapture &capture, const std::string &text)
{
    for (const auto &message : capture.messages()) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(PCMBufferReverse, ReversesWholeFramesOfAnyLayout)
{
    // The capacity of 8 exceeds the length of 3 on purpose: reversing over the capacity would move
    // the three samples to frames 5 to 7.
    const auto mono = counting(1, 3, 8);
    const auto reversed = reverse(*mono);
    ASSERT_TRUE(reversed);
    EXPECT_EQ(reversed->frameLength(), 3u);
    EXPECT_EQ(reversed->frameCapacity(), 8u);
    EXPECT_EQ(std::vector<float>(reversed->floatChannelData()[0], reversed->floatChannelData()[0] + 3),
              (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(at(mono, 0, 0), 1.0f) << "the original is unchanged";

    // Channels of an interleaved frame stay together.
    const auto stereo = counting(2, 3, 3, true);
    const auto flipped = reverse(*stereo);
    for (AVAudioFrameCount i = 0; i < 3; ++i) {
        // Reversing single samples instead of frames would put 1003 here at frame 0, where 3
        // belongs.
        EXPECT_EQ(at(flipped, 0, i), float(3 - i));
        EXPECT_EQ(at(flipped, 1, i), float(1003 - i));
    }

    // The middle of the three samples is neither set nor checked, because it is its own mirror
    // image.
    auto integers =
        AVAudioPCMBuffer::make(AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 44100.0, 1, false), 3);
    integers->int16ChannelData()[0][0] = 7;
    integers->int16ChannelData()[0][2] = -9;
    integers->setFrameLength(3);
    const auto reversedIntegers = reverse(*integers);
    EXPECT_EQ(reversedIntegers->int16ChannelData()[0][0], -9);
    EXPECT_EQ(reversedIntegers->int16ChannelData()[0][2], 7);
}

TEST(PCMBufferNormalize, ScalesThePeakToFullScale)
{
    auto buffer = filled(2, 4, 44100.0, 0.25f);
    // The peak is negative and in the second channel only, so the gain has to come from absolute
    // values across all channels: 1 / 0.5 = 2, which takes 0.25 to 0.5 and -0.5 to -1.0.
    buffer->floatChannelData()[1][2] = -0.5f;
    const auto normalized = normalize(buffer);
    ASSERT_TRUE(normalized);
    // Pointers are compared: scaling yields a new buffer, while the empty and silent cases below
    // get their own argument back.
    ASSERT_NE(normalized, buffer);
    EXPECT_EQ(at(normalized, 0, 0), 0.5f);
    EXPECT_EQ(at(normalized, 1, 2), -1.0f);
    EXPECT_EQ(normalized->frameLength(), 4u);

    LogCapture capture;
    const auto empty = filled(1, 0, 44100.0, 0.0f, 16);
    EXPECT_EQ(normalize(empty), empty);
    EXPECT_TRUE(logged(capture, "Failed getting peak amplitude, returning original buffer"));

    // A peak of 0 would call for a gain of 1 / 0, so there is no scaled copy to make.
    const auto silence = filled(1, 16, 44100.0, 0.0f);
    EXPECT_EQ(normalize(silence), silence) << "silence has no level to scale";
}

TEST(PCMBufferFade, LeavesTheBufferAloneWhenNoFadeIsAsked)
{
    LogCapture capture;
    const auto buffer = filled(1, 100, 44100.0, 1.0f);
    EXPECT_EQ(fade(buffer, 0.0, 0.0, RampType::linear, RampType::linear), buffer);
    // A duration that is not a number or is negative counts as no fade, just as 0 does.
    EXPECT_EQ(fade(buffer, std::nan(""), -1.0, RampType::linear, RampType::linear), buffer);
    EXPECT_TRUE(logged(capture, "Error fading buffer, returning original..."));
    auto integers =
        AVAudioPCMBuffer::make(AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 44100.0, 1, false), 8);
    // A fade is asked for here, but 16-bit samples are not faded and the same pointer comes back.
    EXPECT_EQ(fade(integers, 0.1, 0.0, RampType::linear, RampType::linear), integers);
}

// Half a second is 22050 frames, and frame i gets a gain of (i + 1) / 22050. The first frame is
// therefore not quite silent, frame 11024 sits at 0.5 and frame 22049 already reaches full level.
TEST(PCMBufferFade, LinearFadeInStepsOncePerFrameOnEveryChannel)
{
    for (AVAudioChannelCount channels : {1u, 2u}) {
        SCOPED_TRACE(channels);
        const auto faded =
            fade(filled(channels, 44100, 44100.0, 1.0f), 0.5, 0.0, RampType::linear, RampType::linear);
        ASSERT_TRUE(faded);
        EXPECT_FLOAT_EQ(at(faded, 0, 0), 1.0f / 22050.0f);
        EXPECT_NEAR(at(faded, 0, 11024), 0.5f, 1e-4);
        EXPECT_NEAR(at(faded, 0, 22049), 1.0f, 1e-5);
        EXPECT_EQ(at(faded, 0, 22050), 1.0f);
        EXPECT_EQ(at(faded, 0, 44099), 1.0f);
        // For mono this compares the channel with itself; in stereo it would catch a gain that
        // advances once per sample instead of once per frame.
        for (AVAudioFrameCount i = 0; i < 44100; i += 1001) {
            EXPECT_EQ(at(faded, channels - 1, i), at(faded, 0, i)) << "frame " << i;
        }
    }
}

TEST(PCMBufferFade, ExponentialFadeOutFallsFromItsStartFrame)
{
    const auto faded =
        fade(filled(2, 44100, 44100.0, 1.0f), 0.0, 0.5, RampType::linear, RampType::exponential);
    // The fade covers the last 22050 of 44100 frames, so frame 22050 is its starting point and
    // still at full level; the first drop is at 22051.
    for (AVAudioFrameCount i : {0u, 10000u, 22050u}) {
        EXPECT_EQ(at(faded, 0, i), 1.0f) << i;
    }
    // The whole fade ends at a gain of 0.0016, so one frame's factor is the 22050th root of that.
    // Frame 44099 has taken 22049 steps and lies about 5e-7 above 0.0016, within the tolerance.
    const float firstStep = static_cast<float>(std::pow(0.0016, 1.0 / 22050.0));
    EXPECT_FLOAT_EQ(at(faded, 0, 22051), firstStep);
    EXPECT_FLOAT_EQ(at(faded, 1, 22051), firstStep);
    EXPECT_NEAR(at(faded, 1, 44099), 0.0016, 1e-6);
}

// Every curve rises smoothly from near silence to full level over the fade-in, and its
// fade-out falls smoothly to near silence by the last frame.
TEST(PCMBufferFade, EveryCurveIsASmoothRampAcrossTheFade)
{
    struct Case {
        RampType type;
        double middleOfFadeIn; // gain half-way through a fade-in
        double endOfFadeOut;
    };
    // The logarithmic middle is log10(1 + 9t) at t = 0.5, about 0.74. Only the exponential curve
    // ends its fade-out above zero.
    const Case cases[] = {
        {RampType::linear, 0.5, 0.0},
        {RampType::exponential, 0.1, 0.0016},
        {RampType::logarithmic, std::log10(5.5), 0.0},
        {RampType::sCurve, 0.5, 0.0},
    };
    // A low rate keeps the ramps short: one second is 1000 frames, so a linear ramp moves 0.001 a
    // frame, well under the limit of 0.01. In the 4000 frames the fade-in covers 0 to 999 and the
    // fade-out 3000 to 3999.
    constexpr AVAudioFrameCount rate = 1000;
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const auto in = fade(filled(1, 4 * rate, rate, 1.0f), 1.0, 0.0, c.type, c.type);
        const auto out = fade(filled(1, 4 * rate, rate, 1.0f), 0.0, 1.0, c.type, c.type);
        ASSERT_TRUE(in && out);
        EXPECT_LT(at(in, 0, 0), 0.02f);
        EXPECT_NEAR(at(in, 0, rate / 2 - 1), c.middleOfFadeIn, 0.005);
        EXPECT_NEAR(at(in, 0, rate - 1), 1.0, 1e-3);
        EXPECT_NEAR(at(out, 0, 4 * rate - 1), c.endOfFadeOut, 2e-3);
        // No jump: neighbouring frames differ by less than a small gain step.
        double largestStepIn = 0.0;
        double largestStepOut = 0.0;
        // The loop runs over the whole buffer, so the seam between a ramp and the untouched part
        // is held to the same limits.
        for (AVAudioFrameCount i = 1; i < 4 * rate; ++i) {
            EXPECT_GE(at(in, 0, i), at(in, 0, i - 1));
            EXPECT_LE(at(out, 0, i), at(out, 0, i - 1));
            largestStepIn = std::max(largestStepIn, double(at(in, 0, i) - at(in, 0, i - 1)));
            largestStepOut = std::max(largestStepOut, double(at(out, 0, i - 1) - at(out, 0, i)));
        }
        EXPECT_LT(largestStepIn, 0.01);
        EXPECT_LT(largestStepOut, 0.01);
    }
}

TEST(PCMBufferCopy, AppendsWhatFitsAndRefusesTheRest)
{
    for (bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved);
        const auto source = counting(2, 60, 60, interleaved);
        auto destination = counting(2, 0, 100, interleaved);
        // Reading from frame 10 leaves 50 of the 60 source frames. The next call offers all 60,
        // but only 50 of the 100 places remain, so it is cut to 50.
        EXPECT_EQ(copy(*destination, *source, 10, 0), 50u);
        EXPECT_EQ(copy(*destination, *source, 0, 0), 50u);
        EXPECT_EQ(destination->frameLength(), 100u);
        for (AVAudioFrameCount i = 0; i < 50; ++i) {
            EXPECT_EQ(at(destination, 1, i), at(source, 1, i + 10));
            EXPECT_EQ(at(destination, 0, 50 + i), at(source, 0, i));
        }
        LogCapture capture;
        EXPECT_EQ(copy(*destination, *source, 0, 0), 0u);
        EXPECT_TRUE(logged(capture, "AVAudioBuffer copy(from) - no capacity!"));
    }

    struct Refusal {
        const char *what;
        std::shared_ptr<AVAudioPCMBuffer> source;
        AVAudioFrameCount readOffset;
        const char *message;
    };
    // The formats differ in channel count. An offset of 10 equals the length and is the first one
    // refused; with 500, an unsigned 10 - 500 would wrap to 4294966806 frames if it were not
    // caught first.
    const Refusal refusals[] = {
        {"other format", counting(1, 10), 0, "AVAudioBuffer copy(from) - formats must match!"},
        {"offset at the end", counting(2, 10), 10, "AVAudioBuffer copy(from) - No frames to copy!"},
        {"offset beyond the end", counting(2, 10), 500, "AVAudioBuffer copy(from) - No frames to copy!"},
    };
    for (const auto &r : refusals) {
        LogCapture capture;
        auto destination = counting(2, 0, 20);
        EXPECT_EQ(copy(*destination, *r.source, r.readOffset, 0), 0u) << r.what;
        EXPECT_EQ(destination->frameLength(), 0u) << r.what;
        EXPECT_TRUE(logged(capture, r.message)) << r.what;
    }
}

TEST(PCMBufferCopy, CutsFromAStartOrToACount)
{
    const auto buffer = counting(2, 60);
    // Starting at the length leaves nothing, which gives null and not an empty buffer.
    EXPECT_EQ(copyFrom(*buffer, 60), nullptr);
    const auto tail = copyFrom(*buffer, 10);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->frameLength(), 50u);
    EXPECT_EQ(at(tail, 1, 0), at(buffer, 1, 10));

    // The count asked for sets the capacity, while the length stops at the 60 frames that exist.
    const auto head = copyTo(*buffer, 100);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->frameCapacity(), 100u);
    EXPECT_EQ(head->frameLength(), 60u);
    const auto first = copyTo(*buffer, 5);
    EXPECT_EQ(first->frameLength(), 5u);
    EXPECT_EQ(at(first, 0, 4), 5.0f);
}

TEST(PCMBufferPeak, FindsTheBlockOfTheLargestSample)
{
    struct Case {
        const char *what;
        AVAudioFrameCount frames;
        std::vector<std::pair<AVAudioChannelCount, AVAudioFrameCount>> peaks; // at -0.8
        // The start of the 512-frame block that holds the peak, not the peak's own frame: 1500 /
        // 512 is 2 in whole blocks, hence 1024. Of two equal peaks the earlier block wins,
        // whatever order they are listed in.
        AVAudioFramePosition position;
    };
    const Case cases[] = {
        {"within the first block", 100, {{0, 50}}, 0},
        {"in the third block", 2000, {{0, 1500}}, 1024},
        {"two equal peaks", 2000, {{0, 1900}, {0, 700}}, 512},
        {"only in the second channel", 2000, {{1, 1100}}, 1024},
    };
    for (const auto &c : cases) {
        auto buffer = filled(2, c.frames, 48000.0, 0.1f);
        for (auto [channel, frame] : c.peaks) {
            buffer->floatChannelData()[channel][frame] = -0.8f;
        }
        const auto found = peak(*buffer);
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->amplitude, 0.8f) << c.what;
        EXPECT_EQ(found->framePosition, c.position) << c.what;
        EXPECT_EQ(found->time, double(c.position) / 48000.0) << c.what;
        EXPECT_EQ(peakTime(*buffer), found->time) << c.what;
    }
    // With no valid frames there is no peak, even though the buffer has room for 4; the time then
    // falls back to 0.
    EXPECT_FALSE(peak(*filled(1, 0, 48000.0, 0.0f, 4)));
    EXPECT_EQ(peakTime(*filled(1, 0, 48000.0, 0.0f, 4)), 0.0);

    // The minimum is a static setting that other searches share, so it is put back straight after
    // the one call that needs it. At 0.5 no block rises above the floor of 0.9, so the result
    // keeps the floor as its amplitude and position 0.
    const float saved = AVAudioPCMBufferPeak::min();
    AVAudioPCMBufferPeak::setMin(0.9f);
    const auto floored = peak(*filled(1, 2000, 48000.0, 0.5f));
    AVAudioPCMBufferPeak::setMin(saved);
    EXPECT_EQ(floored->amplitude, 0.9f);
    EXPECT_EQ(floored->framePosition, 0);
    EXPECT_EQ(AVAudioPCMBufferPeak().amplitude, 1.0f);
}
