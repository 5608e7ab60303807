#pragma once

// The system sampler's voices: zones of decoded samples played by MIDI, or a SoundFont
// synthesiser, with one-shot and looping zones, envelopes, bend, volume, pan and sustain.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SamplerSample {
    std::vector<float> left;
    std::vector<float> right; // empty for a mono file
    double sampleRate = 44100;
    std::size_t frames() const noexcept { return left.size(); }
};

struct SamplerZone {
    std::uint8_t minKey = 0;
    std::uint8_t maxKey = 127;
    std::uint8_t rootKey = 60;
    bool pitchTracking = true;
    bool loopEnabled = false;
    bool oneShot = false;    // note-offs are ignored
    double attack = 0;       // seconds
    double release = 0;      // seconds
    double gain = 1;
    std::shared_ptr<const SamplerSample> sample;
};

struct SamplerSoundBank; // a SoundFont synthesiser (SamplerDSP.cpp)

/// What the sampler plays; built off the render thread and handed over whole.
struct SamplerProgram {
    SamplerProgram();
    ~SamplerProgram();
    SamplerProgram(const SamplerProgram &) = delete;
    SamplerProgram &operator=(const SamplerProgram &) = delete;

    std::vector<SamplerZone> zones;
    int voiceCount = 64;
    std::uint64_t serial = 0; // tells a new program from an old one at the same address
    std::unique_ptr<SamplerSoundBank> soundBank;
};

class SamplerDSP {
  public:
    static constexpr int kMaxVoices = 128;
    static constexpr double kBendSemitones = 2.0;
    static constexpr double kShortestRelease = 0.005; // seconds: no click on a note-off

    void prepare(double sampleRate) noexcept;
    /// Every voice off, controllers at rest.
    void reset() noexcept;
    /// The program to play from now on; a new one ends every voice of the old.
    void setProgram(const SamplerProgram *program) noexcept;
    void handleMIDI(const std::uint8_t *bytes, std::size_t length) noexcept;
    /// Writes (not adds) `frames` into two distinct channels.
    /// Returns false when nothing sounded.
    bool render(float *left, float *right, std::uint32_t frames) noexcept;

    // Unit-wide settings, read at every render call.
    double masterGainDB = 0;
    double stereoPan = 0;     // -100…100
    double globalTuning = 0;  // cents

    int activeVoices() const noexcept;

  private:
    enum class Stage : std::uint8_t { off, attack, sustain, release };
    struct Voice {
        Stage stage = Stage::off;
        std::uint8_t note = 0;
        std::uint8_t channel = 0;
        bool held = false; // note-off came while the pedal was down
        const SamplerZone *zone = nullptr;
        double position = 0; // in sample frames
        double level = 0;
        double gain = 0;
        double attackStep = 1;
        double releaseStep = 1;
        std::uint64_t age = 0;
    };
    struct Channel {
        std::uint16_t bend = 8192;
        std::uint8_t volume = 127;
        std::uint8_t pan = 64;
        bool sustain = false;
    };
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) noexcept;
    void noteOff(std::uint8_t channel, std::uint8_t note) noexcept;
    void release(Voice &voice) noexcept;
    Voice &freeVoice() noexcept;
    void renderVoice(Voice &voice, float *left, float *right, std::uint32_t frames, double tuningCents) noexcept;

    const SamplerProgram *program_ = nullptr;
    std::uint64_t serial_ = 0;
    std::array<Voice, kMaxVoices> voices_{};
    std::array<Channel, 16> channels_{};
    double sampleRate_ = 44100;
    std::uint64_t clock_ = 0;
};
