#include "Sonorix/Engines/SampleBuffer.hpp"

#include <algorithm>

namespace SonorixCore {

void SampleBuffer::init(float rate, int channels, int frameCount)
{
    sampleRate = rate;
    channelCount = channels;
    sampleCount = frameCount;
    samples.reset(new float[size_t(channels) * size_t(frameCount)]);
    startPoint = 0;
    loopStartPoint = 0;
    endPoint = float(frameCount - 1);
    loopEndPoint = float(frameCount - 1);
}

void SampleBuffer::shorten(int frameCount)
{
    if (frameCount < 0 || frameCount >= sampleCount) {
        return;
    }
    for (int c = 1; c < channelCount; ++c) {
        const float *from = samples.get() + size_t(c) * size_t(sampleCount);
        std::copy(from, from + frameCount, samples.get() + size_t(c) * size_t(frameCount));
    }
    sampleCount = frameCount;
    endPoint = float(frameCount - 1);
    loopEndPoint = float(frameCount - 1);
}

void SampleBuffer::setData(unsigned index, float value)
{
    if (size_t(index) < size_t(channelCount) * size_t(sampleCount)) {
        samples[index] = value;
    }
}

} // namespace SonorixCore
