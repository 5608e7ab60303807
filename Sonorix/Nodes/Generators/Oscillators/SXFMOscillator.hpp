/*
 * Gives the FM oscillator its control-side face: typed accessors over five numbered parameters,
 * plus presets that set four of them together. Making a node passes the starting values and a
 * waveform upload to the shared kernel-backed base. Later changes go through setValue by position,
 * so the numbers used here must follow the order of SXFMOscillatorParameters.
 */
#pragma once

// Two-operator frequency modulation from one waveform table: the modulator runs at the base
// frequency × its multiplier and bends the carrier (base × carrier multiplier) by the index.

#include "Sonorix/Nodes/Generators/Oscillators/SXFMOscillatorAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorNode.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXFMOscillator final : public SXKernelBackedNode<SXFMOscillator, SXFMOscillatorAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("fosc");
    // The ranges are read from the parameter table, so a limit changed there changes here too;
    // entry 0, for example, gives 0 to 20000. Reordering the table would silently attach them to
    // the wrong names.
    static constexpr std::pair<double, double> baseFrequencyRange = SXFMOscillatorParameters[0].range();
    static constexpr std::pair<double, double> carrierMultiplierRange = SXFMOscillatorParameters[1].range();
    static constexpr std::pair<double, double> modulatingMultiplierRange = SXFMOscillatorParameters[2].range();
    static constexpr std::pair<double, double> modulationIndexRange = SXFMOscillatorParameters[3].range();
    static constexpr std::pair<double, double> amplitudeRange = SXFMOscillatorParameters[4].range();
    // These defaults repeat the default column of the parameter table and the start values in the
    // kernel's init; change them together.
    static constexpr double defaultBaseFrequency = 440.0;
    static constexpr double defaultCarrierMultiplier = 1.0;
    static constexpr double defaultModulatingMultiplier = 1.0;
    static constexpr double defaultModulationIndex = 1.0;
    static constexpr double defaultAmplitude = 1.0;

    static std::shared_ptr<SXFMOscillator>
    make(std::shared_ptr<SXTable> waveform = std::make_shared<SXTable>(SXTableType::sine),
         double baseFrequency = defaultBaseFrequency, double carrierMultiplier = defaultCarrierMultiplier,
         double modulatingMultiplier = defaultModulatingMultiplier,
         double modulationIndex = defaultModulationIndex, double amplitude = defaultAmplitude)
    {
        // The values are listed in parameter order, 0 to 4. The waveform is still needed here to
        // build the upload, so it is moved into the node only afterwards.
        auto node = create(nullptr, {baseFrequency, carrierMultiplier, modulatingMultiplier, modulationIndex, amplitude},
                           waveformUpload(waveform));
        node->waveform_ = std::move(waveform);
        return node;
    }
    explicit SXFMOscillator(Key key) : SXKernelBackedNode(key, SXFMOscillatorParameters) {}

    const std::shared_ptr<SXTable> &waveform() const { return waveform_; }
    // Each accessor's number is the position of its row in the parameter table: 0 base frequency,
    // 1 carrier, 2 modulator, 3 index, 4 amplitude.
    double baseFrequency() const { return value(0); }
    void setBaseFrequency(double hertz) { setValue(0, hertz); }
    double carrierMultiplier() const { return value(1); }
    void setCarrierMultiplier(double multiplier) { setValue(1, multiplier); }
    double modulatingMultiplier() const { return value(2); }
    void setModulatingMultiplier(double multiplier) { setValue(2, multiplier); }
    double modulationIndex() const { return value(3); }
    void setModulationIndex(double index) { setValue(3, index); }
    double amplitude() const { return value(4); }
    void setAmplitude(double amplitude) { setValue(4, amplitude); }

    // Presets: base frequency, carrier and modulating multipliers and index; amplitude untouched.
    void presetStunRay() { preset(200, 90, 10, 25); }
    // The carrier sits at 25 × 10 = 250 Hz and the modulator at 25 × 5 = 125 Hz.
    void presetFogHorn() { preset(25, 10, 5, 10); }
    void presetBuzzer() { preset(400, 28, 0.5, 100); }
    // A multiplier below 1 puts the modulator under the base: 5 × 0.2 = 1 Hz, a slow sweep around
    // a carrier of 5 × 280 = 1400 Hz.
    void presetSpiral() { preset(5, 280, 0.2, 100); }
    void presetWobble() { preset(20, 10, 0.9, 20); }

  private:
    // Uses the public setters, so a preset is four separate parameter changes and not one atomic
    // step.
    void preset(double base, double carrier, double modulating, double index)
    {
        setBaseFrequency(base);
        setCarrierMultiplier(carrier);
        setModulatingMultiplier(modulating);
        setModulationIndex(index);
    }

    // Assigned only by make; there is no setter, so another table object means another node.
    std::shared_ptr<SXTable> waveform_;
};
