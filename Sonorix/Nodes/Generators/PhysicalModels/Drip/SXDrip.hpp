/*
 * Puts the drip instrument's parameter rows, kernel, audio unit and node in one place. Values set
 * on the node go by row number, are found in the kernel under the matching Address, and are copied
 * into the sp_drip module by applyParameters. Triggers take another path: trigger() marks burst_,
 * and the next computeSample passes it to the module. The enum, the ranges, make and the accessors
 * share one row order, so they have to change together.
 */
#pragma once

// Water drops ringing three resonators. A fresh drip plays one burst of 0.9 s of energy;
// `trigger()` starts another.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/SXPhysicalModel.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

// The full type is needed only where drip_ is dereferenced, in the source file.
struct sp_drip;

// Minimum, maximum and default follow the address in each row; the three resonances default to
// 450, 600 and 750 Hz, 150 Hz apart.
inline constexpr std::array<SXParameterInfo, 7> SXDripParameters{{
    {"intensity", "The intensity of the dripping sounds.", 0, 0.0, 100.0, 10.0, AudioUnitParameterUnit::Generic},
    {"dampingFactor", "The damping factor. Maximum value is 2.0.", 1, 0.0, 2.0, 0.2,
     AudioUnitParameterUnit::Generic},
    {"energyReturn", "The amount of energy to add back into the system.", 2, 0.0, 100.0, 0.0,
     AudioUnitParameterUnit::Generic},
    {"mainResonantFrequency", "Main resonant frequency.", 3, 0.0, 22000.0, 450.0, AudioUnitParameterUnit::Hertz},
    {"firstResonantFrequency", "The first resonant frequency.", 4, 0.0, 22000.0, 600.0,
     AudioUnitParameterUnit::Hertz},
    {"secondResonantFrequency", "The second resonant frequency.", 5, 0.0, 22000.0, 750.0,
     AudioUnitParameterUnit::Hertz},
    {"amplitude", "Amplitude.", 6, 0.0, 1.0, 0.3, AudioUnitParameterUnit::Generic},
}};

class SXDripDSP final : public SXGeneratorDSP<SXDripDSP, 7> {
  public:
    enum Address : AUParameterAddress {
        // Counted up from 0, so amplitude is 6 and rampDuration 7; a name inserted in the middle
        // shifts the ones after it away from their rows.
        intensity = 0,
        dampingFactor,
        energyReturn,
        mainResonantFrequency,
        firstResonantFrequency,
        secondResonantFrequency,
        amplitude,
        rampDuration
    };

    SXDripDSP() noexcept : SXGeneratorDSP(SXDripParameters, true, false) {}
    // Overrides a virtual destructor, so deleting the kernel through an SXDSPBase pointer still
    // releases the module.
    ~SXDripDSP() override;

    // Throws std::bad_alloc when the module cannot be made.
    void init(int32_t channelCount, double rate) override;
    // Can be called twice or before init: a null drip_ makes it do nothing.
    void deinit() override;
    // Only records the request, so it touches no module and can come before init.
    void trigger() override { burst_.set(); }

    // Needs a live drip_; init also calls it once, after making the module.
    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    sp_drip *drip_ = nullptr;
    SXPendingTrigger burst_;
};

std::unique_ptr<SXDSPBase> createDripDSP(int32_t channelCount, double sampleRate);

class SXDripAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXDripParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The arguments change places on the way: rate first here, channel count first in the
        // factory.
        return createDripDSP(int32_t(channelCount), sampleRate);
    }
};

class SXDrip final : public SXTriggeredNode<SXDrip, SXDripAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("drip");
    static constexpr auto intensityRange = SXDripParameters[0].range();
    static constexpr auto dampingFactorRange = SXDripParameters[1].range();
    static constexpr auto energyReturnRange = SXDripParameters[2].range();
    static constexpr auto mainResonantFrequencyRange = SXDripParameters[3].range();
    static constexpr auto firstResonantFrequencyRange = SXDripParameters[4].range();
    static constexpr auto secondResonantFrequencyRange = SXDripParameters[5].range();
    static constexpr auto amplitudeRange = SXDripParameters[6].range();
    // Copies of the defaults in SXDripParameters; a change to one side has to be made on the
    // other.
    static constexpr double defaultIntensity = 10.0;
    static constexpr double defaultDampingFactor = 0.2;
    static constexpr double defaultEnergyReturn = 0.0;
    static constexpr double defaultMainResonantFrequency = 450.0;
    static constexpr double defaultFirstResonantFrequency = 600.0;
    static constexpr double defaultSecondResonantFrequency = 750.0;
    static constexpr double defaultAmplitude = 0.3;

    static std::shared_ptr<SXDrip> make(double intensity = defaultIntensity,
                                        double dampingFactor = defaultDampingFactor,
                                        double energyReturn = defaultEnergyReturn,
                                        double mainResonantFrequency = defaultMainResonantFrequency,
                                        double firstResonantFrequency = defaultFirstResonantFrequency,
                                        double secondResonantFrequency = defaultSecondResonantFrequency,
                                        double amplitude = defaultAmplitude)
    {
        // Matched by position: amplitude comes last here, not second as in the oscillators.
        return create(nullptr, {intensity, dampingFactor, energyReturn, mainResonantFrequency,
                                firstResonantFrequency, secondResonantFrequency, amplitude});
    }
    explicit SXDrip(Key key) : SXTriggeredNode(key, SXDripParameters) {}

    double intensity() const { return value(0); }
    void setIntensity(double intensity) { setValue(0, intensity); }
    double dampingFactor() const { return value(1); }
    void setDampingFactor(double factor) { setValue(1, factor); }
    double energyReturn() const { return value(2); }
    void setEnergyReturn(double energy) { setValue(2, energy); }
    double mainResonantFrequency() const { return value(3); }
    void setMainResonantFrequency(double hertz) { setValue(3, hertz); }
    double firstResonantFrequency() const { return value(4); }
    void setFirstResonantFrequency(double hertz) { setValue(4, hertz); }
    double secondResonantFrequency() const { return value(5); }
    void setSecondResonantFrequency(double hertz) { setValue(5, hertz); }
    double amplitude() const { return value(6); }
    void setAmplitude(double amplitude) { setValue(6, amplitude); }
};
