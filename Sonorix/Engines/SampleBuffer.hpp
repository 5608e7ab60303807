#pragma once

#include <cstdint>
#include <memory>

namespace SonorixCore {

/// One loaded sample, planar: all frames of channel 0, then channel 1, ... Held as floats, or,
/// from a 16-bit source, as its integers (`samples16`, each standing for v / 32768, exact in
/// float): the same values in half the memory. A loaded sample has one of the two.
struct SampleBuffer {
    /// v / 32768 as a float is exact: what a 16-bit value stands for.
    static constexpr float unit16 = 1.0f / 32768.0f;

    std::unique_ptr<float[]> samples;
    std::unique_ptr<std::int16_t[]> samples16;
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
    /// From this frame to the end every channel holds zeros (sampleCount: the last frame may
    /// sound). A voice reading only there adds nothing.
    int silentFrom = 0;

    /// Allocates channelCount × frameCount values (not cleared) and spans the whole sample.
    void init(float rate, int channels, int frameCount);
    /// As init, the values 16-bit.
    void init16(float rate, int channels, int frameCount);
    /// Keeps the first frameCount frames of each channel (fewer than held) and spans them.
    void shorten(int frameCount);
    /// Writes outside the data, or to 16-bit values, are ignored.
    void setData(unsigned index, float value);
    /// Sets silentFrom from the values.
    void findSilence();

    /// Frame `frame` of `channel`, 0 outside the data.
    float frame(int channel, long frame) const
    {
        if (frame < 0 || frame >= sampleCount) {
            return 0.0f;
        }
        const size_t index = size_t(channel) * size_t(sampleCount) + size_t(frame);
        return samples16 ? float(samples16[index]) * unit16 : samples[index];
    }

  private:
    void span(float rate, int channels, int frameCount);
};

} // namespace SonorixCore
