#pragma once

// The system reverb: a room, hall or plate chosen as a factory preset, each an eight-line
// feedback delay network (sp_revsc) with its own feedback and low-pass, behind a pre-delay;
// out = (1 − m)·dry + m·wet for a mix m of `wetDryMix` / 100 (0 … 100 % [100]). A medium
// room until another preset is loaded. A preset loaded from any thread is taken up by the
// render thread at its next cycle; the room's tail is kept.

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"
#include "Sonorix/DSP/CostelloReverb.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

enum class AVAudioUnitReverbPreset : std::int64_t {
    smallRoom = 0,
    mediumRoom = 1,
    largeRoom = 2,
    mediumHall = 3,
    largeHall = 4,
    plate = 5,
};

class ReverbDSP : public SystemEffectDSPBase<1> {
  public:
    enum Parameter : AUParameterAddress { wetDryMix = 0 };
    static constexpr std::array<SystemEffectParameter, 1> kParameters{{
        {wetDryMix, "wetDryMix", "Wet Dry Mix", 0.0f, 100.0f, 100.0f, AudioUnitParameterUnit::Percent},
    }};

    struct Room {
        float feedback;      // of every line
        float cutoff;        // Hz, of the lines' low-pass
        float preDelay;      // seconds
    };
    static Room room(AVAudioUnitReverbPreset preset) noexcept;
    static constexpr double kLongestPreDelay = 0.05;

    ReverbDSP() : SystemEffectDSPBase(kParameters) {}
    ~ReverbDSP();
    ReverbDSP(const ReverbDSP &) = delete;
    ReverbDSP &operator=(const ReverbDSP &) = delete;

    /// Any thread.
    void loadPreset(AVAudioUnitReverbPreset preset) noexcept { preset_.store(preset, std::memory_order_relaxed); }
    AVAudioUnitReverbPreset preset() const noexcept { return preset_.load(std::memory_order_relaxed); }

    /// Throws std::bad_alloc when the lines cannot be made.
    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    void process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept;

  private:
    std::atomic<AVAudioUnitReverbPreset> preset_{AVAudioUnitReverbPreset::mediumRoom};
    double sampleRate_ = 44100.0;
    sp_data sp_{};
    sp_revsc *reverb_ = nullptr;
    std::array<std::vector<float>, 2> preDelay_;
    std::size_t write_ = 0;
};
