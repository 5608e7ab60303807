/*
 * Allocates, trims and edits the planar storage of one sample, held as floats or as 16-bit
 * integers. init and init16 start with the whole sample spanned and silentFrom at the end, a bound
 * that findSilence tightens once the values are in place.
 */
#include "Sonorix/Engines/SampleBuffer.hpp"

#include <algorithm>

namespace SonorixCore {

void SampleBuffer::init(float rate, int channels, int frameCount)
{
    samples.reset(new float[size_t(channels) * size_t(frameCount)]);
    samples16.reset();
    span(rate, channels, frameCount);
}

void SampleBuffer::init16(float rate, int channels, int frameCount)
{
    samples16.reset(new std::int16_t[size_t(channels) * size_t(frameCount)]);
    samples.reset();
    span(rate, channels, frameCount);
}

void SampleBuffer::span(float rate, int channels, int frameCount)
{
    sampleRate = rate;
    channelCount = channels;
    sampleCount = frameCount;
    startPoint = 0;
    loopStartPoint = 0;
    endPoint = float(frameCount - 1);
    loopEndPoint = float(frameCount - 1);
    silentFrom = frameCount; // not yet known
}

void SampleBuffer::shorten(int frameCount)
{
    if (frameCount < 0 || frameCount >= sampleCount) {
        return;
    }
    // Closes the gaps between channels in place: going from 10 frames to 4, channel 1 moves from
    // index 10 to index 4. Ascending order matters, as each channel lands below the data of those
    // still to move. The allocation keeps its size.
    const auto relay = [&](auto *values) {
        for (int c = 1; c < channelCount; ++c) {
            const auto *from = values + size_t(c) * size_t(sampleCount);
            std::copy(from, from + frameCount, values + size_t(c) * size_t(frameCount));
        }
    };
    if (samples16) {
        relay(samples16.get());
    } else if (samples) {
        relay(samples.get());
    }
    sampleCount = frameCount;
    endPoint = float(frameCount - 1);
    loopEndPoint = float(frameCount - 1);
    silentFrom = std::min(silentFrom, frameCount);
}

void SampleBuffer::setData(unsigned index, float value)
{
    if (samples && size_t(index) < size_t(channelCount) * size_t(sampleCount)) {
        samples[index] = value;
        if (value != 0.0f) {
            // Index 13 with 10 frames per channel is frame 3, so silentFrom becomes at least 4.
            // Writing a zero never lowers it.
            silentFrom = std::max(silentFrom, int(index % unsigned(sampleCount)) + 1);
        }
    }
}

void SampleBuffer::findSilence()
{
    const auto lastSounding = [&](const auto *values) {
        int from = 0;
        for (int c = 0; c < channelCount; ++c) {
            const auto *channel = values + size_t(c) * size_t(sampleCount);
            int end = sampleCount;
            // Later channels are scanned back only as far as the latest sounding frame found so
            // far.
            while (end > from && channel[end - 1] == 0) {
                --end;
            }
            from = std::max(from, end);
        }
        return from;
    };
    if (samples16) {
        silentFrom = lastSounding(samples16.get());
    } else if (samples) {
        silentFrom = lastSounding(samples.get());
    } else {
        silentFrom = sampleCount;
    }
}

} // namespace SonorixCore
