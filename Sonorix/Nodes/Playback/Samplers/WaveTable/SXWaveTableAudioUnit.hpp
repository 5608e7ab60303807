#pragma once

// The wave-table player's unit: six parameters of which only rate (4) and volume (5) reach
// the kernel; points, loop and callbacks are properties.

#include "Sonorix/Nodes/Playback/Samplers/SXPlaybackAudioUnit.hpp"
#include "Sonorix/Nodes/Playback/Samplers/WaveTable/SXWaveTableDSPKernel.hpp"

#include <cstdint>

class SXWaveTableAudioUnit : public SXPlaybackAudioUnit<SXWaveTableDSPKernel> {
  public:
    void createParameters() override;

    /// Unclamped and immediate: for a unit that is not rendering (ramp the parameter otherwise).
    void setRate(double rate) noexcept { kernel_.setRate(rate); }
    /// Clamped to 0 … 10; immediate, as setRate.
    void setVolume(float volume) noexcept { kernel_.setVolume(volume); }

    /// Tables of size / 2 points (size counts both channels).
    void setupAudioFileTable(uint32_t size) { kernel_.setupAudioFileTable(size); }
    /// Planar material; runs the load completion on this thread.
    void loadAudioData(const float *data, uint32_t size, float sampleRate, uint32_t channels)
    {
        kernel_.loadAudioData(data, size, sampleRate, channels);
    }
    /// Frees the tables.
    void destroy() { kernel_.destroy(); }
};
