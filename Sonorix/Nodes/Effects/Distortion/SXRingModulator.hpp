#pragma once

// The ring-modulator stage of the system distortion unit: two oscillator frequencies, their
// balance and a dry/wet mix. The unit's other stages keep its own values.

#include "Sonorix/Nodes/Effects/Distortion/SXDistortionUnitNode.hpp"

#include <memory>

class SXRingModulator : public SXDistortionUnitNode {
    struct Key {};

  public:
    /// Fed by the input when one is given. The values are sent to the unit as given.
    static std::shared_ptr<SXRingModulator> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                 double frequency1 = 100, double frequency2 = 100,
                                                 double balance = 0.5, double mix = 1);
    SXRingModulator(Key, double frequency1, double frequency2, double balance, double mix);

    /// Hz, 0.1 … 8000.
    double frequency1() const { return frequency1_; }
    void setFrequency1(double value);
    double frequency2() const { return frequency2_; }
    void setFrequency2(double value);
    /// 0 … 1, sent in percent.
    double balance() const { return balance_; }
    void setBalance(double value);
    /// The unit's final mix, 0 … 1.
    double mix() const { return mix_; }
    void setMix(double value);

  protected:
    double toggledMix() const override { return mix_; }
    void setToggledMix(double mix) override { setMix(mix); }

  private:
    double frequency1_, frequency2_, balance_, mix_;
};
