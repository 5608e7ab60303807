#pragma once

// A plucked string sized for 110 Hz and up, silent until plucked. Values are not clamped.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/SXPhysicalModel.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

struct sp_pluck;

inline constexpr std::array<SXParameterInfo, 2> SXPluckedStringParameters{{
    {"frequency",
     "Variable frequency. Values less than the initial frequency  will be doubled until it is greater than that.",
     0, 0.0, 22000.0, 110.0, AudioUnitParameterUnit::Hertz},
    {"amplitude", "Amplitude", 1, 0.0, 1.0, 0.5, AudioUnitParameterUnit::Generic},
}};

class SXPluckedStringDSP final : public SXGeneratorDSP<SXPluckedStringDSP, 2> {
  public:
    enum Address : AUParameterAddress { frequency = 0, amplitude, rampDuration };

    SXPluckedStringDSP() noexcept : SXGeneratorDSP(SXPluckedStringParameters, false, false) {}
    ~SXPluckedStringDSP() override;

    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    void trigger() override { pluck_.set(); }
    /// Plucks at these values, without a glide.
    void triggerFrequencyAmplitude(float frequency, float amplitude) override;
    /// A pluck taken up excites the string on every frame of the call that takes it.
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    sp_pluck *string_ = nullptr;
    SXPendingTrigger pluck_;
    float pluckThisCall_ = 0.0f;
};

std::unique_ptr<SXDSPBase> createPluckedStringDSP(int32_t channelCount, double sampleRate);

class SXPluckedStringAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXPluckedStringParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createPluckedStringDSP(int32_t(channelCount), sampleRate);
    }
};

class SXPluckedString final : public SXTriggeredNode<SXPluckedString, SXPluckedStringAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("pluk");
    static constexpr auto frequencyRange = SXPluckedStringParameters[0].range();
    static constexpr auto amplitudeRange = SXPluckedStringParameters[1].range();
    static constexpr double defaultFrequency = 110.0;
    /// The string is always sized for this; there is no input for another.
    static constexpr double defaultLowestFrequency = 110.0;
    static constexpr double defaultAmplitude = 0.5;

    static std::shared_ptr<SXPluckedString> make(double frequency = defaultFrequency,
                                                 double amplitude = defaultAmplitude)
    {
        return create(nullptr, {frequency, amplitude});
    }
    explicit SXPluckedString(Key key) : SXTriggeredNode(key, SXPluckedStringParameters) {}

    double frequency() const { return value(0); }
    void setFrequency(double hertz) { setValue(0, hertz); }
    double amplitude() const { return value(1); }
    void setAmplitude(double amplitude) { setValue(1, amplitude); }

    using SXTriggeredNode::trigger;
    /// Sets both values, then starts the unit and plucks at them at once.
    void trigger(double frequency, double amplitude)
    {
        setFrequency(frequency);
        setAmplitude(amplitude);
        if (auto unit = internalAU()) {
            unit->start();
            unit->triggerFrequency(float(frequency), float(amplitude));
        }
    }
};
