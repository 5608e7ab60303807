#pragma once

// The system delay unit in the node graph, held directly: the node's audio unit is the unit.
// Setters clamp and write every assignment; construction sends the feedback and cut-off as
// given. Stopping sets the unit's mix to 0, remembering it.

#include "Platform/AVFoundation/AVAudioUnitDelay.hpp"
#include "Sonorix/Nodes/Effects/SXMixToggle.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>

class SXDelay : public SXNode, public SXMixToggle, public SXInput {
    struct Key {};

  public:
    static std::shared_ptr<SXDelay> make(const std::shared_ptr<SXNode> &input = nullptr, double time = 1.0,
                                         double feedback = 0.5, double lowPassCutoff = 15000,
                                         double dryWetMix = 0.5);
    SXDelay(Key, double time, double feedback, double lowPassCutoff, double dryWetMix);

    const std::shared_ptr<AVAudioUnitDelay> &delayAU() const { return delayAU_; }

    double time() const { return time_; }
    /// Below 0 becomes 0; no upper bound.
    void setTime(double time);
    double feedback() const { return feedback_; }
    /// Clamped to 0 … 1; the unit gets percent.
    void setFeedback(double feedback);
    double lowPassCutoff() const { return lowPassCutoff_; }
    /// Below 0 becomes 0; no upper bound.
    void setLowPassCutoff(double cutoff);
    double dryWetMix() const { return dryWetMix_; }
    /// Stored as given; the unit gets it clamped to 0 … 1, in percent.
    void setDryWetMix(double mix);

    void presetShortDelay();
    void presetDenseLongDelay();
    void presetElectricCircuitsDelay();
    /// Writes the current values to standard output as the text of a new preset.
    void printCurrentValuesAsPreset() const;

  protected:
    double toggledMix() const override { return dryWetMix_; }
    void setToggledMix(double mix) override { setDryWetMix(mix); }

  private:
    void applyPreset(double time, double feedback, double lowPassCutoff, double dryWetMix);

    std::shared_ptr<AVAudioUnitDelay> delayAU_;
    double time_;
    double feedback_;
    double lowPassCutoff_;
    double dryWetMix_;
};
