/*
 * Presents the phase-distortion kernel as a node whose pitch, level, bend and detuning are read
 * and written by row number. make hands over the five values and the waveform's upload together,
 * then keeps the table's pointer so that waveform() can return it. The bend takes row 2, which
 * puts the detuning rows at 3 and 4.
 */
#pragma once

// Reads a waveform table through a bent phase: 0 reads it straight, ±1 squeezes one half of
// the cycle into a point.

#include "Sonorix/Nodes/Generators/Oscillators/SXPhaseDistortionOscillatorAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorNode.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXPhaseDistortionOscillator final
    : public SXKernelBackedNode<SXPhaseDistortionOscillator, SXPhaseDistortionOscillatorAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("phdo");
    static constexpr std::pair<double, double> frequencyRange = SXPhaseDistortionOscillatorParameters[0].range();
    static constexpr std::pair<double, double> amplitudeRange = SXPhaseDistortionOscillatorParameters[1].range();
    // Read from the parameter row, so the limits of -1 and 1 are not written a second time here.
    static constexpr std::pair<double, double> phaseDistortionRange =
        SXPhaseDistortionOscillatorParameters[2].range();
    static constexpr std::pair<double, double> detuningOffsetRange =
        SXPhaseDistortionOscillatorParameters[3].range();
    static constexpr std::pair<double, double> detuningMultiplierRange =
        SXPhaseDistortionOscillatorParameters[4].range();
    // These mirror the default column of the rows and double as make's default arguments.
    static constexpr double defaultFrequency = 440.0;
    static constexpr double defaultAmplitude = 1.0;
    static constexpr double defaultPhaseDistortion = 0.0;
    static constexpr double defaultDetuningOffset = 0.0;
    static constexpr double defaultDetuningMultiplier = 1.0;

    static std::shared_ptr<SXPhaseDistortionOscillator>
    make(std::shared_ptr<SXTable> waveform = std::make_shared<SXTable>(SXTableType::sine),
         double frequency = defaultFrequency, double amplitude = defaultAmplitude,
         double phaseDistortion = defaultPhaseDistortion, double detuningOffset = defaultDetuningOffset,
         double detuningMultiplier = defaultDetuningMultiplier)
    {
        // waveformUpload has to see the pointer before the std::move below empties it.
        auto node = create(nullptr, {frequency, amplitude, phaseDistortion, detuningOffset, detuningMultiplier},
                           waveformUpload(waveform));
        node->waveform_ = std::move(waveform);
        return node;
    }
    explicit SXPhaseDistortionOscillator(Key key) : SXKernelBackedNode(key, SXPhaseDistortionOscillatorParameters) {}

    // Returns a reference to the node's own pointer; copy it to hold the table beyond the node's
    // life.
    const std::shared_ptr<SXTable> &waveform() const { return waveform_; }
    double frequency() const { return value(0); }
    void setFrequency(double hertz) { setValue(0, hertz); }
    double amplitude() const { return value(1); }
    void setAmplitude(double amplitude) { setValue(1, amplitude); }
    double phaseDistortion() const { return value(2); }
    void setPhaseDistortion(double amount) { setValue(2, amount); }
    double detuningOffset() const { return value(3); }
    void setDetuningOffset(double hertz) { setValue(3, hertz); }
    // A ratio: 1.11 raises the pitch by about 1.8 semitones and 0.9 lowers it by about as much.
    double detuningMultiplier() const { return value(4); }
    void setDetuningMultiplier(double multiplier) { setValue(4, multiplier); }

  private:
    std::shared_ptr<SXTable> waveform_;
};
