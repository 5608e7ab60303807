#pragma once

// The polyphonic synthesizer: a note-playing node without input whose audio unit owns the
// synth kernel. The node keeps a plain copy of every value and a handle to every tree
// parameter, and plays notes through the kernel's plain functions.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXSynthDSP.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>

class SXSynth : public SXPolyphonicNode, public SXComponent<SXSynth, SXSynthAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("SXsy");

    /// The initializer's values, in its order; the defaults are the tree's.
    struct Parameters {
        double masterVolume = 1;
        double pitchBend = 0;
        double vibratoDepth = 0;
        double filterCutoff = 4;
        double filterStrength = 20;
        double filterResonance = 0;
        double attackDuration = 0;
        double decayDuration = 0;
        double sustainLevel = 1;
        double releaseDuration = 0;
        /// Accepted and ignored: the voices always filter.
        bool filterEnable = false;
        double filterAttackDuration = 0;
        double filterDecayDuration = 0;
        double filterSustainLevel = 1;
        double filterReleaseDuration = 0;
    };

    /// Registers the unit class, instantiates the unit, finds the handles and sends every
    /// value at once. A subclass (for tests) goes through the same steps.
    template <std::derived_from<SXSynth> Node = SXSynth>
    static std::shared_ptr<Node> make(const Parameters &values)
    {
        std::shared_ptr<Node> node(new Node(values));
        node->construct();
        return node;
    }
    template <std::derived_from<SXSynth> Node = SXSynth> static std::shared_ptr<Node> make()
    {
        return make<Node>(Parameters{});
    }
    ~SXSynth() override;

    std::shared_ptr<SXSynthAudioUnit> internalAU;

    // Values: reading returns the node's copy; assigning sends a changed value to the kernel.
    double masterVolume() const { return values_[0]; }
    void setMasterVolume(double v) { setValue(0, v); }
    double pitchBend() const { return values_[1]; }
    void setPitchBend(double v) { setValue(1, v); }
    double vibratoDepth() const { return values_[2]; }
    void setVibratoDepth(double v) { setValue(2, v); }
    double filterCutoff() const { return values_[3]; }
    void setFilterCutoff(double v) { setValue(3, v); }
    double filterStrength() const { return values_[4]; }
    void setFilterStrength(double v) { setValue(4, v); }
    double filterResonance() const { return values_[5]; }
    void setFilterResonance(double v) { setValue(5, v); }
    double attackDuration() const { return values_[6]; }
    void setAttackDuration(double v) { setValue(6, v); }
    double decayDuration() const { return values_[7]; }
    void setDecayDuration(double v) { setValue(7, v); }
    double sustainLevel() const { return values_[8]; }
    void setSustainLevel(double v) { setValue(8, v); }
    double releaseDuration() const { return values_[9]; }
    void setReleaseDuration(double v) { setValue(9, v); }
    double filterAttackDuration() const { return values_[10]; }
    void setFilterAttackDuration(double v) { setValue(10, v); }
    double filterDecayDuration() const { return values_[11]; }
    void setFilterDecayDuration(double v) { setValue(11, v); }
    double filterSustainLevel() const { return values_[12]; }
    void setFilterSustainLevel(double v) { setValue(12, v); }
    double filterReleaseDuration() const { return values_[13]; }
    void setFilterReleaseDuration(double v) { setValue(13, v); }
    /// Seconds; sent (as address 14) on every assignment, even of the same value.
    double rampDuration() const { return rampDuration_; }
    void setRampDuration(double seconds);

    /// The tree parameter at an address 0…13; none until the unit is instantiated.
    const std::shared_ptr<AUParameter> &parameter(std::size_t address) const { return handles_[address]; }
    const std::shared_ptr<AUParameter> &masterVolumeParameter() const { return handles_[0]; }
    const std::shared_ptr<AUParameter> &pitchBendParameter() const { return handles_[1]; }
    const std::shared_ptr<AUParameter> &vibratoDepthParameter() const { return handles_[2]; }
    const std::shared_ptr<AUParameter> &filterCutoffParameter() const { return handles_[3]; }
    const std::shared_ptr<AUParameter> &filterStrengthParameter() const { return handles_[4]; }
    const std::shared_ptr<AUParameter> &filterResonanceParameter() const { return handles_[5]; }
    const std::shared_ptr<AUParameter> &attackDurationParameter() const { return handles_[6]; }
    const std::shared_ptr<AUParameter> &decayDurationParameter() const { return handles_[7]; }
    const std::shared_ptr<AUParameter> &sustainLevelParameter() const { return handles_[8]; }
    const std::shared_ptr<AUParameter> &releaseDurationParameter() const { return handles_[9]; }
    const std::shared_ptr<AUParameter> &filterAttackDurationParameter() const { return handles_[10]; }
    const std::shared_ptr<AUParameter> &filterDecayDurationParameter() const { return handles_[11]; }
    const std::shared_ptr<AUParameter> &filterSustainLevelParameter() const { return handles_[12]; }
    const std::shared_ptr<AUParameter> &filterReleaseDurationParameter() const { return handles_[13]; }

    // Notes: each does nothing without a unit.
    using SXPolyphonicNode::play;
    /// The channel is not used.
    void play(uint8_t noteNumber, uint8_t velocity, double frequency, uint8_t channel) override;
    void stop(uint8_t noteNumber) override;
    /// Ends the note at once, without release, even with the pedal down.
    virtual void silence(uint8_t noteNumber);
    virtual void sustainPedal(bool pedalDown);

  protected:
    explicit SXSynth(const Parameters &values);
    /// Registers the unit class under ComponentDescription; tests register a recording unit.
    virtual void registerAudioUnit();

  private:
    static constexpr std::size_t valueCount = SXSynthParameters.size();

    void construct();
    void setValue(std::size_t address, double v);
    SXSynthDSP *kernel() const;

    std::array<double, valueCount> values_{};
    std::array<std::shared_ptr<AUParameter>, valueCount> handles_;
    double rampDuration_;
};
