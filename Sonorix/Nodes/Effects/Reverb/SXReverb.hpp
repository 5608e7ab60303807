#pragma once

// The system reverb unit in the node graph, held directly: a factory preset and a mix that
// its setter clamps (construction sends it as given). Stopping sets the mix to 0.

#include "Platform/AVFoundation/AVAudioUnitReverb.hpp"
#include "Sonorix/Nodes/Effects/SXMixToggle.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>

class SXReverb : public SXNode, public SXMixToggle, public SXInput {
    struct Key {};

  public:
    static std::shared_ptr<SXReverb> make(const std::shared_ptr<SXNode> &input = nullptr, double dryWetMix = 0.5);
    SXReverb(Key, double dryWetMix);

    const std::shared_ptr<AVAudioUnitReverb> &reverbAU() const { return reverbAU_; }

    double dryWetMix() const { return dryWetMix_; }
    /// Clamped to 0 … 1; the unit gets percent.
    void setDryWetMix(double mix);
    /// Leaves the mix and the started state as they are.
    void loadFactoryPreset(AVAudioUnitReverbPreset preset) { reverbAU_->loadFactoryPreset(preset); }

  protected:
    double toggledMix() const override { return dryWetMix_; }
    void setToggledMix(double mix) override { setDryWetMix(mix); }

  private:
    std::shared_ptr<AVAudioUnitReverb> reverbAU_;
    double dryWetMix_;
};
