#pragma once

// A two-input switch or cross-fader: output = (1 − balance) · input 1 + balance · input 2.
// The chain connects to the two attenuators directly; a plain connection lands on input 1.

#include "Sonorix/Nodes/Mixing/SXDryWetMixer.hpp"

class BalanceMixer : public SXDryWetMixer {
  public:
    /// Balance 0.5: both inputs at half.
    BalanceMixer() = default;

    /// Where input 2 connects (under the name the chain knows it by).
    const std::shared_ptr<SXMixer> &input2Attentuator() const { return input2Attenuator(); }
};
