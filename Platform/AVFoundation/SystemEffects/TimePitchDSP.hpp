#pragma once

// The system time-pitch unit: a phase vocoder with phases locked at spectral peaks. A 2048
// point Hann window at 44.1 and 48 kHz (the power of two nearest 2048 × rate / 44.1 kHz
// elsewhere), synthesis hop = window / overlap, analysis hop = synthesis hop × rate / shift
// for a pitch shift of 2^(cents / 1200): the vocoder stretches by shift / rate and the
// stretched signal is read back at `shift` samples per sample, which puts the pitch up by the
// shift and the length at 1 / rate. Each bin of a peak's region (bins are given to their
// nearest peak) turns by its peak's phase correction, so partials keep their shape.
//
// Parameters [defaults]: rate 1/32 … 32 [1], pitch −2400 … 2400 cents [0], overlap 3 … 32 [8];
// kept as written, used inside the ranges, read once per analysis frame.
//
// The unit takes its input at its own pace: render pulls as many frames as the frames it is
// asked for need (rate × as many, in pulls of at most the maximum frame count).

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"
#include "Platform/AudioToolbox/AURenderBlock.hpp"

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

struct kiss_fftr_state;

class TimePitchDSP : public SystemEffectDSPBase<3> {
  public:
    enum Parameter : AUParameterAddress { rate = 0, pitch = 1, overlap = 2 };
    static constexpr std::array<SystemEffectParameter, 3> kParameters{{
        {rate, "rate", "Rate", 1.0f / 32.0f, 32.0f, 1.0f, AudioUnitParameterUnit::Rate},
        {pitch, "pitch", "Pitch", -2400.0f, 2400.0f, 0.0f, AudioUnitParameterUnit::Cents},
        {overlap, "overlap", "Overlap", 3.0f, 32.0f, 8.0f, AudioUnitParameterUnit::Generic},
    }};

    TimePitchDSP() : SystemEffectDSPBase(kParameters) {}
    ~TimePitchDSP();
    TimePitchDSP(const TimePitchDSP &) = delete;
    TimePitchDSP &operator=(const TimePitchDSP &) = delete;

    /// Throws std::bad_alloc when the transforms cannot be made.
    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    /// `frames` frames into the output, pulling input through `pull` as they need.
    OSStatus render(const AURenderPullInputBlock &pull, const AudioTimeStamp *timestamp, AudioBufferList &output,
                    std::uint32_t frames) noexcept;
    std::uint32_t windowSize() const noexcept { return window_; }

  private:
    using Complex = std::complex<float>;
    struct Channel {
        std::vector<float> input;      // from absolute frame inputBase_
        std::vector<float> pulled;     // one pull
        std::vector<Complex> previous; // last analysis spectrum
        std::vector<Complex> synthesis; // last synthesis spectrum
        std::vector<float> sum;        // overlap-add, the next window's frames
        std::vector<float> stretched;  // from absolute frame stretchedBase_
    };
    /// Makes sure the input holds [start, start + window); false when a pull fails.
    bool fill(std::int64_t start, const AURenderPullInputBlock &pull, const AudioTimeStamp *timestamp,
              OSStatus &status) noexcept;
    Complex peakTurn(const Channel &c, std::uint32_t k, std::int64_t analysisHop, std::uint32_t synthesisHop) const
        noexcept;
    /// One analysis and synthesis frame: one synthesis hop more stretched frames.
    bool step(const AURenderPullInputBlock &pull, const AudioTimeStamp *timestamp, OSStatus &status) noexcept;

    double sampleRate_ = 44100.0;
    std::uint32_t window_ = 2048;
    std::uint32_t bins_ = 1025;
    std::uint32_t maximumFrames_ = 0;
    std::uint32_t channelCount_ = 0;
    kiss_fftr_state *forward_ = nullptr;
    kiss_fftr_state *inverse_ = nullptr;
    std::vector<Complex> steps_; // e^(−2πi·m / window)
    std::vector<float> hann_;
    std::vector<float> frame_;
    std::vector<Complex> spectrum_;
    std::vector<float> power_;
    std::vector<std::int32_t> owner_; // each bin's peak
    std::vector<Complex> turn_;       // each peak's phase correction
    std::vector<Channel> channels_;

    std::int64_t inputBase_ = 0;      // absolute input frame of input[0]
    std::size_t inputFill_ = 0;
    double analysis_ = 0.0;           // absolute input frame of the next analysis window
    std::int64_t lastStart_ = 0;
    bool hasPrevious_ = false;
    std::int64_t stretchedBase_ = 0;
    std::size_t stretchedFill_ = 0;
    double read_ = 0.0;               // absolute stretched position of the next output frame
};
