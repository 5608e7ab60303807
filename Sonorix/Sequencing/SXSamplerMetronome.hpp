#pragma once

// A metronome on the system sampler: a one-shot preset of a beat sound (key 0) and a down-beat
// sound (key 1), clicked sample-accurately from a timeline that loops over one bar of up to 32
// beats. Without usable sound files it writes two beeps of its own and uses those.

#include "Platform/AVFoundation/AVAudioTime.hpp"
#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AudioToolbox/RenderHandover.hpp"

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

class SXTimelineTap;

class SXSamplerMetronome : public AVAudioUnitSampler {
  public:
    using URL = std::filesystem::path;
    static constexpr int kMaxBeats = 32;

    /// Stopped, 120 beats per minute, 4 beats, full volumes.
    static std::shared_ptr<SXSamplerMetronome> make(const std::optional<URL> &sound = std::nullopt,
                                                    const std::optional<URL> &downBeatSound = std::nullopt);
    SXSamplerMetronome(const std::optional<URL> &sound, const std::optional<URL> &downBeatSound);
    ~SXSamplerMetronome() override;
    const char *className() const override { return "SXSamplerMetronome"; }

    double tempo() const;
    void setTempo(double tempo, const std::optional<AVAudioTime> &at = std::nullopt);
    int beatCount() const;
    /// More than 32 beats logs "Beats must be <= 32", fewer than 0 is refused; nothing changes.
    void setBeatCount(int beatCount, const std::optional<AVAudioTime> &at = std::nullopt);
    /// Both at once; the beat position in the bar is kept.
    void setTempoAndBeats(double tempo, int beatCount, const std::optional<AVAudioTime> &at = std::nullopt);
    /// The position in beats within the bar.
    double beatTime(const std::optional<AVAudioTime> &at = std::nullopt) const;
    void setBeatTime(double beats, const std::optional<AVAudioTime> &at = std::nullopt);

    bool isPlaying() const;
    void play(const std::optional<AVAudioTime> &at = std::nullopt);
    void stop();

    const std::optional<URL> &sound() const { return sound_; }
    void setSound(const std::optional<URL> &sound);
    const std::optional<URL> &downBeatSound() const { return downBeatSound_; }
    void setDownBeatSound(const std::optional<URL> &sound);
    /// 0…1 (clamped), stored as a byte of 0…255.
    float beatVolume() const { return float(beatVolume_.load()) / 255.0f; }
    void setBeatVolume(float volume) { beatVolume_.store(volumeByte(volume)); }
    float downBeatVolume() const { return float(downBeatVolume_.load()) / 255.0f; }
    void setDownBeatVolume(float volume) { downBeatVolume_.store(volumeByte(volume)); }

    /// Loads the one-shot preset of the files that exist; false when neither does.
    bool setPresetWithSound(const std::optional<URL> &sound, const std::optional<URL> &downBeatSound);
    /// Writes "lowBeep.caf" (beats) and "highBeep.caf" (down beats) to the temporary folder and
    /// loads them.
    void loadDefaultSounds();

    /// The sample position of beat i within the bar.
    double trigger(int beat) const;
    /// The timeline's loop end: one bar in samples.
    std::uint32_t loopEnd() const;
    /// The velocity a stored volume byte is sent as: 0…127.
    static std::uint8_t velocity(std::uint8_t stored) noexcept { return std::uint8_t((stored * 127 + 127) / 255); }

    /// What the timeline calls for a stretch of `frames` at `offset` in the render buffer.
    void clicks(const AudioTimeStamp &stretch, std::uint32_t offset, std::uint32_t frames) noexcept;

  private:
    struct Bar {
        double beatsPerSample = 0;
        int beatCount = 0;
        std::array<double, kMaxBeats> triggers{};
    };
    static std::uint8_t volumeByte(float volume);
    static AudioTimeStamp stampOf(const std::optional<AVAudioTime> &at);
    void setTempoAndBeats(double tempo, int beatCount, AudioTimeStamp at);

    std::shared_ptr<SXTimelineTap> tap_;
    AUAudioUnit *renderUnit_ = nullptr; // the sampler's own unit, which the clicks go to
    double sampleRate_ = 44100;
    Bar control_;                      // the control side's copy
    RenderHandover<Bar> published_;    // what the render side reads
    std::atomic<bool> hasSound_{false};
    std::optional<URL> sound_, downBeatSound_;
    std::atomic<std::uint8_t> beatVolume_{255}, downBeatVolume_{255};
};
