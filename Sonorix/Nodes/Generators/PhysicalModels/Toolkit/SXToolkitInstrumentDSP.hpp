#pragma once

// The kernel of the toolkit's melodic instruments (electric piano, bells, flute, clarinet): a
// frequency and an amplitude, ramped in 8-frame steps, reach the instrument only through
// noteOn when a note is triggered. The instrument is ticked once per frame and its sample
// written to every channel, so stereo sounds as mono does.

#include "Sonorix/Nodes/Generators/PhysicalModels/SXPhysicalModel.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkit.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

#include <array>
#include <atomic>
#include <span>
#include <string_view>

namespace stk {
class Instrmnt;
}

/// frequency 0 … 20,000 Hz, amplitude 0 … 10; the defaults are what the unit sets.
constexpr std::array<SXParameterInfo, 2> toolkitInstrumentParameters(double frequency, double amplitude)
{
    return {{
        {"frequency", "Frequency (Hz)", 0, 0.0, 20000.0, frequency, AudioUnitParameterUnit::Hertz},
        {"amplitude", "Amplitude", 1, 0.0, 10.0, amplitude, AudioUnitParameterUnit::Generic},
    }};
}

/// The waves of the toolkit's FM instruments.
inline constexpr std::string_view SXFMRawWaves[] = {"sinewave.raw", "fwavblnk.raw"};

/// What tells one member from another.
struct SXToolkitModel {
    const std::array<SXParameterInfo, 2> &parameters;
    /// Where the kernel's ramps start, before the unit sets its values.
    float initialFrequency;
    float initialAmplitude;
    /// Written before the instrument is built; none for instruments without raw waves.
    std::span<const std::string_view> rawWaves;
    stk::Instrmnt *(*build)() noexcept;
};

class SXToolkitInstrumentDSP : public SXGeneratorDSP<SXToolkitInstrumentDSP, 2> {
  public:
    enum Address : AUParameterAddress { frequency = 0, amplitude = 1, rampDuration = 2 };

    explicit SXToolkitInstrumentDSP(const SXToolkitModel &model) noexcept;
    ~SXToolkitInstrumentDSP() override;

    /// Writes the raw waves, sets the toolkit's rate and builds a new instrument.
    void init(int32_t channelCount, double rate) override;
    /// The kernel takes values through its parameters only, never from render events.
    void startRamp(uint64_t, float, uint32_t) noexcept override {}
    void trigger() override { pending_.set(); }
    /// The note starts at these values, without a glide.
    void triggerFrequencyAmplitude(float frequency, float amplitude) override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    bool hasInstrument() const noexcept { return instrument_ != nullptr; }

    void applyParameters() noexcept {}
    float computeSample() noexcept;

  protected:
    /// Starts the note with the values in force; called before each tick of a call that took
    /// up a trigger.
    virtual void startNote(stk::Instrmnt &instrument) noexcept;

  private:
    const SXToolkitModel &model_;
    SXToolkit::Owned<stk::Instrmnt> instrument_;
    SXPendingTrigger pending_;
    /// The trigger this process call took up: noteOn precedes each of its ticks.
    bool noteOnThisCall_ = false;
};
