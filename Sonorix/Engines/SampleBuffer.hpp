#pragma once

#include <memory>

namespace SonorixCore {

/// One loaded sample, planar: all frames of channel 0, then channel 1, ...
struct SampleBuffer {
    std::unique_ptr<float[]> samples;
    float sampleRate = 0;
    int channelCount = 0;
    int sampleCount = 0;
    float startPoint = 0;
    float endPoint = 0;
    bool isLooping = false;
    float loopStartPoint = 0;
    float loopEndPoint = 0;
    float noteFrequency = 0;
    int noteNumber = 0;
    int minimumNoteNumber = 0;
    int maximumNoteNumber = 0;
    int minimumVelocity = 0;
    int maximumVelocity = 0;

    /// Allocates channelCount × frameCount values (not cleared) and spans the whole sample.
    void init(float rate, int channels, int frameCount);
    /// Keeps the first frameCount frames of each channel (fewer than held) and spans them.
    void shorten(int frameCount);
    /// Writes outside the data are ignored.
    void setData(unsigned index, float value);

    /// Frame `frame` of `channel`, 0 outside the data.
    float frame(int channel, long frame) const
    {
        return frame >= 0 && frame < sampleCount
                   ? samples[size_t(channel) * size_t(sampleCount) + size_t(frame)]
                   : 0.0f;
    }
};

} // namespace SonorixCore
