#pragma once

// The sampler's realtime kernel: the sample-playback engine behind the kernel base. It maps
// the sampler's parameter addresses onto the engine, smooths the continuous ones, renders in
// chunks of 16 frames and plays render-event MIDI at its sample offsets.

#include "Sonorix/Core/SXDSPBase.hpp"
#include "Sonorix/Core/SXParameterRamp.hpp"
#include "Sonorix/Engines/SXCoreSampler.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

/// The sampler's parameter addresses; 39 is the ramp duration in seconds.
enum class SXSamplerParameter : uint64_t {
    masterVolume = 0,
    pitchBend,
    vibratoDepth,
    vibratoFrequency,
    voiceVibratoDepth,
    voiceVibratoFrequency,
    filterCutoff,
    filterStrength,
    filterResonance,
    glideRate,
    attackDuration,
    holdDuration,
    decayDuration,
    sustainLevel,
    releaseHoldDuration,
    releaseDuration,
    filterAttackDuration,
    filterDecayDuration,
    filterSustainLevel,
    filterReleaseDuration,
    filterEnable,
    restartVoiceLFO,
    pitchAttackDuration,
    pitchDecayDuration,
    pitchSustainLevel,
    pitchReleaseDuration,
    pitchADSRSemitones,
    loopThruRelease,
    monophonic,
    legato,
    isOSC,
    oscWidth,
    isVintageFilterADSR,
    isJunoFilter,
    isGlideOn,
    userCutoff,
    keyATuning,
    keyTracking,
    filterEnvelopeVelocityScaling,
    rampDuration,
};

/// SXDSPBase comes first, so a kernel pointer and its SXDSPBase pointer are the same address.
class SXSamplerDSP : public SXDSPBase, public SonorixCore::SXCoreSampler {
  public:
    static constexpr uint32_t chunkFrames = 16;

    /// Provisional format until `init`: address 39 already converts seconds with this rate.
    SXSamplerDSP(int32_t channelCount = 2, double sampleRate = 44100);
    ~SXSamplerDSP() override;

    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    void handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept override;

    /// Every voice stops at once and every key counts as released; the pedal and later notes
    /// work as before. Render thread.
    void allNotesOff() noexcept;

    /// Loads a WavPack file (at most two channels); a file that cannot be opened is reported on
    /// standard output and loads nothing. Callers' threads.
    void loadCompressedFile(const SXSampleFileDescriptor &descriptor);
    /// As loadCompressedFile, for a WAV (plain, extensible or RF64) or AIFF file of linear PCM
    /// or floats, whatever its name; 8- and 16-bit samples are kept as 16-bit integers. Any
    /// other file, or one whose header claims more frames than it holds, loads nothing: false,
    /// with the reason in `failure` when given, else reported on standard output.
    bool loadPCMFile(const SXSampleFileDescriptor &descriptor, std::string *failure = nullptr);

    /// Ramp durations in samples, as the render thread applies them.
    int64_t rampDurationSamples() const noexcept { return rampSamples.load(std::memory_order_relaxed); }

  private:
    // One smoothed parameter. Setters write the atomics on their own thread; the render
    // thread moves the ramp and publishes the goal it has taken up.
    struct SharedRamp {
        explicit SharedRamp(float initial) noexcept
            : ramp(initial), target(initial), goalInForce(initial), immediateValue(initial)
        {
        }
        void set(float value, bool immediate) noexcept;
        float advance(int64_t sampleTime, int64_t duration) noexcept;
        /// No immediate value pending, the target taken up and reached: advancing changes nothing.
        bool atRest() const noexcept;

        SXLinearParameterRamp ramp;
        std::atomic<float> target;
        std::atomic<float> goalInForce;
        std::atomic<float> immediateValue;
        std::atomic<uint32_t> immediateCount{0};
        uint32_t immediateSeen = 0;
    };

    enum Ramp : std::size_t {
        masterVolumeRamp,
        pitchBendRamp,
        vibratoDepthRamp,
        vibratoFrequencyRamp,
        voiceVibratoDepthRamp,
        voiceVibratoFrequencyRamp,
        filterCutoffRamp,
        filterStrengthRamp,
        filterResonanceRamp,
        pitchADSRSemitonesRamp,
        glideRateRamp,
        rampCount
    };

    std::atomic<float> &engineMember(Ramp ramp) noexcept;
    void setRamped(Ramp ramp, float value, bool immediate) noexcept;
    void updateRampSamples() noexcept;

    std::array<SharedRamp, rampCount> ramps;
    // The engine has no voices before its first init: until then nothing renders.
    bool initialised = false;
    std::atomic<float> rampSeconds{0};
    std::atomic<int64_t> rampSamples{0};
    // Where the right channel goes when the output has a single buffer.
    std::array<float, chunkFrames> monoLeft{};
    std::array<float, chunkFrames> monoRight{};
};

// The plain-function interface. `dsp` is the kernel as made by createSXSamplerDSP (its
// SXDSPBase pointer, which the unit's dsp() returns); a null kernel does nothing.
void *createSXSamplerDSP(int channelCount, double sampleRate);
void doSXSamplerLoadData(void *dsp, SXSampleDataDescriptor *descriptor);
void doSXSamplerLoadCompressedFile(void *dsp, SXSampleFileDescriptor *descriptor);
/// False when nothing loaded (no kernel, or loadPCMFile failed).
bool doSXSamplerLoadPCMFile(void *dsp, SXSampleFileDescriptor *descriptor, std::string *failure = nullptr);
void doSXSamplerUnloadAllSamples(void *dsp);
void doSXSamplerSetNoteFrequency(void *dsp, int noteNumber, float noteFrequency);
void doSXSamplerBuildSimpleKeyMap(void *dsp);
void doSXSamplerBuildKeyMap(void *dsp);
void doSXSamplerSetLoopThruRelease(void *dsp, bool value);
void doSXSamplerPlayNote(void *dsp, uint8_t noteNumber, uint8_t velocity, double adjustment);
void doSXSamplerStopNote(void *dsp, uint8_t noteNumber, bool immediate);
void doSXSamplerStopAllVoices(void *dsp);
void doSXSamplerRestartVoices(void *dsp);
void doSXSamplerSustainPedal(void *dsp, bool down);
