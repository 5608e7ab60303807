/*
 * Wraps the table oscillator's audio unit as a node: make builds it from four parameter values and
 * the waveform's upload, and the accessors then read and write by row number in
 * SXOscillatorParameters. The value list, ranges and accessors rely on that row order, so a new
 * row means changing them together.
 */
#pragma once

// Plays a waveform table at a frequency, detuned by a multiplier and an offset. Silent until
// started; start it after the engine has started.

#include "Sonorix/Nodes/Generators/Oscillators/SXOscillatorAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorNode.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXOscillator final : public SXKernelBackedNode<SXOscillator, SXOscillatorAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("oscl");
    // Taken from the table, so the limits are written in one place; frequency gives 0 to 20000 Hz.
    static constexpr std::pair<double, double> frequencyRange = SXOscillatorParameters[0].range();
    static constexpr std::pair<double, double> amplitudeRange = SXOscillatorParameters[1].range();
    static constexpr std::pair<double, double> detuningOffsetRange = SXOscillatorParameters[2].range();
    static constexpr std::pair<double, double> detuningMultiplierRange = SXOscillatorParameters[3].range();
    // Repeated by hand from the table's default column, so the two must be changed together.
    static constexpr double defaultFrequency = 440.0;
    static constexpr double defaultAmplitude = 1.0;
    static constexpr double defaultDetuningOffset = 0.0;
    static constexpr double defaultDetuningMultiplier = 1.0;

    // The default table is built anew on each call, so nodes made without one do not share a sine.
    static std::shared_ptr<SXOscillator>
    make(std::shared_ptr<SXTable> waveform = std::make_shared<SXTable>(SXTableType::sine),
         double frequency = defaultFrequency, double amplitude = defaultAmplitude,
         double detuningOffset = defaultDetuningOffset, double detuningMultiplier = defaultDetuningMultiplier)
    {
        auto node = create(nullptr, {frequency, amplitude, detuningOffset, detuningMultiplier},
                           waveformUpload(waveform));
        // Moved only after the upload has been built from it; an earlier move would leave waveform
        // null.
        node->waveform_ = std::move(waveform);
        return node;
    }
    explicit SXOscillator(Key key) : SXKernelBackedNode(key, SXOscillatorParameters) {}

    const std::shared_ptr<SXTable> &waveform() const { return waveform_; }
    /// Hz.
    double frequency() const { return value(0); }
    void setFrequency(double hertz) { setValue(0, hertz); }
    double amplitude() const { return value(1); }
    void setAmplitude(double amplitude) { setValue(1, amplitude); }
    /// Hz, added after the multiplier.
    double detuningOffset() const { return value(2); }
    void setDetuningOffset(double hertz) { setValue(2, hertz); }
    double detuningMultiplier() const { return value(3); }
    void setDetuningMultiplier(double multiplier) { setValue(3, multiplier); }

  private:
    std::shared_ptr<SXTable> waveform_;
};
