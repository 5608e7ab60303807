#pragma once

// The system's own instrument: sixteen sine voices played by MIDI. Enough of an instrument
// for hosts to list, instantiate and hear.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <array>
#include <cstdint>

inline constexpr OSType kAudioUnitSubType_SineInstrument = fourCharCode("sins");

class SineInstrumentDSP {
  public:
    static constexpr int kVoiceCount = 16;
    static constexpr double kAttackSeconds = 0.005;
    static constexpr double kReleaseSeconds = 0.05;
    static constexpr double kPeak = 0.25;
    static constexpr double kBendSemitones = 2.0;

    void prepare(double sampleRate) noexcept;
    void reset() noexcept;
    /// One channel-voice message; others are ignored.
    void handleMIDI(const std::uint8_t *bytes, std::size_t length) noexcept;
    /// Adds nothing: writes the sum of the voices into every channel.
    void render(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept;

  private:
    enum class Stage : std::uint8_t { off, attack, sustain, release };
    struct Voice {
        Stage stage = Stage::off;
        std::uint8_t note = 0;
        std::uint8_t channel = 0;
        double phase = 0;    // in cycles
        double level = 0;    // envelope, 0…1
        double gain = 0;     // peak × velocity / 127
        double release = 0;  // level lost per frame while releasing
        std::uint64_t age = 0;
    };
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) noexcept;
    void noteOff(std::uint8_t channel, std::uint8_t note) noexcept;
    void allNotesOff(std::uint8_t channel) noexcept;
    double increment(const Voice &voice) const noexcept;

    std::array<Voice, kVoiceCount> voices_{};
    std::array<std::uint16_t, 16> bend_{};
    double sampleRate_ = 44100;
    double attackStep_ = 0;
    std::uint64_t clock_ = 0;
};

class AUSineInstrument : public AUAudioUnit {
  public:
    AUSineInstrument();
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }
    void allocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;
    void reset() override { resetPending_.store(true, std::memory_order_release); }

  private:
    SineInstrumentDSP dsp_;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    std::atomic<bool> resetPending_{false};
};

struct AudioComponentRegistration;
/// The instrument under "aumu"/"sins"/"appl": the component registry starts with it.
AudioComponentRegistration AudioComponentSineInstrument();
