/*
 * Offers the morphing oscillator's five kernel parameters as typed accessors, each tied to its row
 * in the parameter table by position. The waveform list and the phase live in the node itself and
 * not among those parameters. Tables reach the kernel through the upload that make builds, whereas
 * parameter changes go through setValue at any later time.
 */
#pragma once

// Crossfades between four waveform tables of one size by a fractional index 0 … 3.

#include "Sonorix/Nodes/Generators/Oscillators/SXMorphingOscillatorAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"
#include "Sonorix/Internals/SXTable.hpp"

#include <vector>

class SXMorphingOscillator final : public SXKernelBackedNode<SXMorphingOscillator, SXMorphingOscillatorAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("morf");
    // Limits come from the parameter table, so rows and names must keep the same order: frequency,
    // amplitude, index, detuning offset, detuning multiplier.
    static constexpr std::pair<double, double> frequencyRange = SXMorphingOscillatorParameters[0].range();
    static constexpr std::pair<double, double> amplitudeRange = SXMorphingOscillatorParameters[1].range();
    static constexpr std::pair<double, double> indexRange = SXMorphingOscillatorParameters[2].range();
    static constexpr std::pair<double, double> detuningOffsetRange = SXMorphingOscillatorParameters[3].range();
    static constexpr std::pair<double, double> detuningMultiplierRange = SXMorphingOscillatorParameters[4].range();
    static constexpr double defaultFrequency = 440.0;
    static constexpr double defaultAmplitude = 0.5;
    // Index 0 selects the first table alone, which is the triangle in the default set.
    static constexpr double defaultIndex = 0.0;
    static constexpr double defaultDetuningOffset = 0.0;
    static constexpr double defaultDetuningMultiplier = 1.0;
    static constexpr double defaultPhase = 0.0;

    /// Triangle, square, sine and sawtooth of 4096 points.
    static std::vector<std::shared_ptr<SXTable>> defaultWaveforms();

    /// Any array but four tables of one size is logged and uploads nothing: the node is silent.
    static std::shared_ptr<SXMorphingOscillator>
    make(std::vector<std::shared_ptr<SXTable>> waveformArray = defaultWaveforms(),
         double frequency = defaultFrequency, double amplitude = defaultAmplitude, double index = defaultIndex,
         double detuningOffset = defaultDetuningOffset, double detuningMultiplier = defaultDetuningMultiplier,
         double phase = defaultPhase);
    explicit SXMorphingOscillator(Key key) : SXKernelBackedNode(key, SXMorphingOscillatorParameters) {}

    const std::vector<std::shared_ptr<SXTable>> &waveformArray() const { return waveforms_; }
    double frequency() const { return value(0); }
    void setFrequency(double hertz) { setValue(0, hertz); }
    double amplitude() const { return value(1); }
    void setAmplitude(double amplitude) { setValue(1, amplitude); }
    /// 0 … 3, fractions crossfade neighbouring tables.
    double index() const { return value(2); }
    // With the default tables, 1.5 lies halfway between square and sine, and 2.25 between sine and
    // sawtooth, nearer the sine.
    void setIndex(double index) { setValue(2, index); }
    double detuningOffset() const { return value(3); }
    // Offset and multiplier are separate parameters; their defaults, 0.0 and 1.0, are the neutral
    // values for adding and multiplying.
    void setDetuningOffset(double hertz) { setValue(3, hertz); }
    double detuningMultiplier() const { return value(4); }
    void setDetuningMultiplier(double multiplier) { setValue(4, multiplier); }
    /// Kept as given; the tables always start at phase 0.
    double phase() const { return phase_; }
    // Changes only the stored number; nothing is sent to the kernel.
    void setPhase(double phase) { phase_ = phase; }

  private:
    // Holds the array as it was passed to make, even one that failed the check, so a reader of
    // waveformArray() must not assume four entries or non-null tables.
    std::vector<std::shared_ptr<SXTable>> waveforms_;
    double phase_ = defaultPhase;
};
