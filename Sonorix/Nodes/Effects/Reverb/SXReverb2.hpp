#pragma once

// The second system reverb ("rvb2") in the node graph, driven by parameter identifier: mix,
// gain, the two delay times, the decay times at 0 Hz and at Nyquist and the randomisation
// of reflections. Setters clamp and write every assignment (the mix in percent); construction
// sends the values as given. Without an underlying unit, values are stored and nothing is sent.

#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"
#include "Sonorix/Nodes/Effects/SXMixToggle.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <array>
#include <memory>

class SXReverb2 : public SXNode, public SXMixToggle, public SXInput {
    struct Key {};

  public:
    static constexpr AudioComponentDescription cd{kAudioUnitType_Effect, fourCharCode("rvb2"), fourCharCode("appl"),
                                                  0, 0};
    /// In parameter order 0 … 6.
    using Values = std::array<double, 7>;
    static constexpr Values kInitialValues{0.5, 0.0, 0.008, 0.05, 1.0, 0.5, 1.0};

    static std::shared_ptr<SXReverb2> make(const std::shared_ptr<SXNode> &input = nullptr, double dryWetMix = 0.5,
                                           double gain = 0, double minDelayTime = 0.008, double maxDelayTime = 0.05,
                                           double decayTimeAt0Hz = 1.0, double decayTimeAtNyquist = 0.5,
                                           double randomizeReflections = 1);
    SXReverb2(Key, const Values &values);

    const std::shared_ptr<AVAudioUnitEffect> &internalEffect() const { return internalEffect_; }
    const std::shared_ptr<AUAudioUnit> &internalAU() const { return internalAU_; }

    double dryWetMix() const { return values_[0]; }
    void setDryWetMix(double value) { set(0, value); }
    double gain() const { return values_[1]; }
    void setGain(double value) { set(1, value); }
    double minDelayTime() const { return values_[2]; }
    void setMinDelayTime(double value) { set(2, value); }
    double maxDelayTime() const { return values_[3]; }
    void setMaxDelayTime(double value) { set(3, value); }
    double decayTimeAt0Hz() const { return values_[4]; }
    void setDecayTimeAt0Hz(double value) { set(4, value); }
    double decayTimeAtNyquist() const { return values_[5]; }
    void setDecayTimeAtNyquist(double value) { set(5, value); }
    double randomizeReflections() const { return values_[6]; }
    void setRandomizeReflections(double value) { set(6, value); }

  protected:
    double toggledMix() const override { return dryWetMix(); }
    void setToggledMix(double mix) override { setDryWetMix(mix); }

  private:
    void set(std::size_t index, double value);
    void send(std::size_t index) const;

    std::shared_ptr<AVAudioUnitEffect> internalEffect_;
    std::shared_ptr<AUAudioUnit> internalAU_;
    Values values_;
};
