#pragma once

// What the bank and filter-synth kernels share: one preallocated voice per MIDI note number,
// the playing list (newest first), a ramper per published parameter stepped once per render
// call, MIDI note handling, and the command queue that hands note and reset calls from other
// threads to the render thread.

#include "Sonorix/Core/ParameterRamper.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Engines/LockFreeQueue.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthParameters.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct sp_adsr;

class SXPolysynthDSPKernel : public SXModuleKernel, public SXOutputBuffered {
  public:
    enum Stage : int32_t { stageOff = 0, stageOn = 1, stageRelease = 2 };
    static constexpr std::size_t noteCount = 128;
    /// Below this a released voice has ended.
    static constexpr float releaseEnd = 0.00001f;
    static constexpr float highestFrequency = 22050.0f;

    /// One note number's voice. Members add their oscillator and render it in run().
    class Voice {
      public:
        explicit Voice(SXPolysynthDSPKernel &owner);
        Voice(const Voice &) = delete;
        Voice &operator=(const Voice &) = delete;
        virtual ~Voice();

        /// Re-initialises the voice's modules in place when a note starts from stageOff.
        virtual void init() noexcept = 0;
        virtual void clear() noexcept;
        /// Starts (pushed at the head of the list when off), retriggers or, at velocity 0,
        /// releases; members then take the frequency and the velocity's amplitude.
        virtual void noteOn(uint8_t note, uint8_t velocity, float frequency) noexcept;
        /// At 440 × 2^((note − 69) / 12).
        void noteOn(uint8_t note, uint8_t velocity) noexcept;
        /// Adds the voice's frames to the channels; `outR` is null on a one-channel output.
        virtual void run(uint32_t frameCount, float *outL, float *outR) noexcept = 0;

        Voice *next = nullptr;
        Voice *prev = nullptr;
        SXPolysynthDSPKernel &kernel;
        Stage stage = stageOff;
        float gate = 0.0f;
        float amp = 0.0f;
        sp_adsr *adsr = nullptr;

      protected:
        /// Copies the amplitude envelope's settings from the kernel.
        void takeEnvelope() noexcept;
        /// A released voice whose envelope has died away leaves the list.
        void endIfFaded() noexcept;
    };

    /// The base table first, then the member's own parameters.
    SXPolysynthDSPKernel(std::span<const SXPolysynthParameter> shared,
                         std::span<const SXPolysynthParameter> own);
    ~SXPolysynthDSPKernel() override;

    /// The context at the rate and channel count; every ramper's value made current.
    void init(int32_t channelCount, double rate) override;
    /// Silences every voice at once and marks the kernel set up; values stay.
    virtual void reset() noexcept;

    // Parameters: unknown addresses are ignored and read as 0.
    void setParameter(AUParameterAddress address, float value) noexcept;
    float getParameter(AUParameterAddress address) const noexcept;
    void startRamp(AUParameterAddress address, float value, uint32_t durationInFrames) noexcept override;
    /// The unit setter's path: the value (already clamped) at once, without a ramp.
    void setImmediate(AUParameterAddress address, float value) noexcept;
    /// The parameter published at the address, or null.
    const SXPolysynthParameter *parameter(AUParameterAddress address) const noexcept;
    /// Every published parameter, in tree order.
    std::span<const SXPolysynthParameter *const> parameters() const noexcept
    {
        return {order_.data(), orderCount_};
    }
    /// The working value of this render call (at construction the initial value).
    float value(AUParameterAddress address) const noexcept { return values_[address]; }

    void startNote(uint8_t note, uint8_t velocity) noexcept;
    void startNote(uint8_t note, uint8_t velocity, float frequency) noexcept;
    void stopNote(uint8_t note) noexcept;
    void handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    // Calls from other threads while the unit renders. A full queue drops the call.
    struct Command {
        enum Kind : uint8_t { noteOn, noteOnAtFrequency, noteOff, reset, setImmediate } kind;
        uint8_t note = 0;
        uint8_t velocity = 0;
        float value = 0.0f;
        AUParameterAddress address = 0;
    };
    bool post(const Command &command) noexcept { return commands_.push(command); }
    void perform(const Command &command) noexcept;
    /// Render thread, at the start of each render call.
    void drainCommands() noexcept;

    /// Room for the shared modulation of calls up to this many frames (off the render thread).
    void reserveFrames(uint32_t frames);
    /// The factors 2^(depth × sin(4π × rate × n / sampleRate)) of this call's frames, the same
    /// for every voice, computed by the first voice that asks (slot 0 vibrato, 1 filter LFO);
    /// null when the call is longer than the room reserved.
    const float *modulation(uint32_t slot, float depth, float rate, uint32_t frameCount) noexcept;

    std::array<std::unique_ptr<Voice>, noteCount> noteStates;
    Voice *playingNotes = nullptr;
    int32_t playingNotesCount = 0;
    uint64_t currentRunningIndex = 0;
    std::atomic<bool> resetted{false};
    double frequencyScale;

  protected:
    template <class V> void makeVoices()
    {
        for (auto &voice : noteStates) {
            voice = std::make_unique<V>(*this);
        }
    }

  private:
    void add(const SXPolysynthParameter &parameter);

    std::array<std::unique_ptr<ParameterRamper>, SXPolysynthAddressCount> rampers_;
    std::array<const SXPolysynthParameter *, SXPolysynthAddressCount> parameters_{};
    std::array<const SXPolysynthParameter *, SXPolysynthAddressCount> order_{};
    std::size_t orderCount_ = 0;
    std::array<float, SXPolysynthAddressCount> values_{};
    SonorixCore::LockFreeQueue<Command, 512> commands_;
    std::array<std::vector<float>, 2> modulation_;
    std::array<uint64_t, 2> modulationCall_{};
    uint64_t call_ = 1;
};

namespace SXPolysynth {

/// 440 × 2^((note − 69) / 12) in double precision, as a float.
inline float equalTemperament(uint8_t note) noexcept
{
    return float(440.0 * std::pow(2.0, (double(note) - 69.0) / 12.0));
}

/// (velocity / 127)² in double precision, as a float.
inline float squaredVelocity(uint8_t velocity) noexcept
{
    const double v = double(velocity) / 127.0;
    return float(v * v);
}

/// The angle 4π × rate × n / sampleRate of the vibrato and the filter LFO, formed in double
/// precision from the integer 4n. The running index moves by half a call's frames, so the
/// phase runs at twice the rate within a call and steps back at the next.
inline float modulationAngle(uint64_t n, float rate, float sampleRate) noexcept
{
    return float(double(4 * n) * M_PI * double(rate) / double(sampleRate));
}

/// 2^(depth × sin θ) at frame i of the call: the vibrato's and the filter LFO's factor.
inline float modulationFactor(const SXPolysynthDSPKernel &kernel, uint32_t i, float depth,
                              float rate) noexcept
{
    return std::exp2f(depth *
                      std::sin(modulationAngle(kernel.currentRunningIndex + i, rate, kernel.sampleRate)));
}

/// f × 2^(semitones / 12), held to 0…22050 Hz.
inline float bent(float frequency, float semitones) noexcept
{
    const float f = frequency * std::exp2f(semitones / 12.0f);
    return std::min(std::max(f, 0.0f), SXPolysynthDSPKernel::highestFrequency);
}

inline float heldCutoff(float cutoff) noexcept
{
    return std::min(std::max(cutoff, 0.0f), SXPolysynthDSPKernel::highestFrequency);
}

} // namespace SXPolysynth
