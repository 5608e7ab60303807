#pragma once

// Hosts the piano's unit from the component registry, with the sampler sound engine in place
// of the conductor and a presets manager whose presets the test sets.

#include "../DataModel/PresetStorageFixture.hpp"
#include "SamplerSoundEngine.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"

#include <memory>
#include <span>
#include <vector>

namespace pianotest {

class ListedPresets : public PresetsManager {
  public:
    std::vector<TessalyPianoPreset> presets;
    std::vector<TessalyPianoPreset> allPresets() const override { return presets; }
};

/// Stereo host memory for one render call.
struct HostBuffers {
    explicit HostBuffers(AUAudioFrameCount frames) : left(frames, 7.0f), right(frames, 7.0f)
    {
        list.mNumberBuffers = 2;
        list.mBuffers[0] = {1, uint32_t(frames * sizeof(float)), left.data()};
        list.mBuffers[1] = {1, uint32_t(frames * sizeof(float)), right.data()};
    }
    std::vector<float> left, right;
    AudioBufferList list;
    std::span<const float> leftSpan(std::size_t from, std::size_t to) const
    {
        return std::span<const float>(left).subspan(from, to - from);
    }
};

class PianoUnitTest : public presettest::StorageTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// Instantiates by description, as a host does; fails the test without a unit.
    std::shared_ptr<TessalyPiano_AudioUnit> instantiate();
    /// Renders through the host-side block at the running sample time.
    OSStatus render(HostBuffers &buffers, AUAudioFrameCount frames);
    /// Renders straight through the internal block with an event list of the caller's.
    OSStatus renderWithEvents(HostBuffers &buffers, AUAudioFrameCount frames, const AURenderEvent *events);
    void scheduleMIDI(AUEventSampleTime offset, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    std::shared_ptr<ListedPresets> presets;
    std::shared_ptr<SamplerSoundEngine> sound;
    std::shared_ptr<TessalyPiano_AudioUnit> unit;
    double sampleTime = 0;
};

} // namespace pianotest
