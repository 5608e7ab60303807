/*
 * Exposes the five parameters of a pulse-wave kernel as getters and setters, each tied to a row
 * number in SXPWMOscillatorParameters. make passes the starting values in that same order and,
 * unlike the table oscillator's, uploads no waveform. Width sits at row 2, so both detuning rows
 * come one later than in the table oscillator.
 */
#pragma once

// A band-limited pulse wave of a variable width, detuned like the table oscillator.

#include "Sonorix/Nodes/Generators/Oscillators/SXPWMOscillatorAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXPWMOscillator final : public SXKernelBackedNode<SXPWMOscillator, SXPWMOscillatorAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("pwmo");
    // The indices here and in the accessors below must follow the same row order.
    static constexpr std::pair<double, double> frequencyRange = SXPWMOscillatorParameters[0].range();
    static constexpr std::pair<double, double> amplitudeRange = SXPWMOscillatorParameters[1].range();
    static constexpr std::pair<double, double> pulseWidthRange = SXPWMOscillatorParameters[2].range();
    static constexpr std::pair<double, double> detuningOffsetRange = SXPWMOscillatorParameters[3].range();
    static constexpr std::pair<double, double> detuningMultiplierRange = SXPWMOscillatorParameters[4].range();
    static constexpr double defaultFrequency = 440.0;
    static constexpr double defaultAmplitude = 1.0;
    // Half the cycle high and half low: a square wave.
    static constexpr double defaultPulseWidth = 0.5;
    static constexpr double defaultDetuningOffset = 0.0;
    static constexpr double defaultDetuningMultiplier = 1.0;

    static std::shared_ptr<SXPWMOscillator>
    make(double frequency = defaultFrequency, double amplitude = defaultAmplitude,
         double pulseWidth = defaultPulseWidth, double detuningOffset = defaultDetuningOffset,
         double detuningMultiplier = defaultDetuningMultiplier)
    {
        // All five are doubles, so two values in the wrong order would still compile.
        return create(nullptr, {frequency, amplitude, pulseWidth, detuningOffset, detuningMultiplier});
    }
    explicit SXPWMOscillator(Key key) : SXKernelBackedNode(key, SXPWMOscillatorParameters) {}

    double frequency() const { return value(0); }
    void setFrequency(double hertz) { setValue(0, hertz); }
    double amplitude() const { return value(1); }
    void setAmplitude(double amplitude) { setValue(1, amplitude); }
    /// 0 … 1; the module takes any value.
    double pulseWidth() const { return value(2); }
    void setPulseWidth(double width) { setValue(2, width); }
    // The offset moves every pitch by the same number of hertz, the multiplier by the same
    // interval: 1.01 turns 440 into 444.4.
    double detuningOffset() const { return value(3); }
    void setDetuningOffset(double hertz) { setValue(3, hertz); }
    double detuningMultiplier() const { return value(4); }
    void setDetuningMultiplier(double multiplier) { setValue(4, multiplier); }
};
