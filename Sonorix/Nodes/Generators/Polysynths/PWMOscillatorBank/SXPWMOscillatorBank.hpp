/*
 * Ties the bank's unit type, its settings and its factory functions into one node. Instances come
 * from make(), which hands the starting values to build(); afterwards pulseWidth is reached
 * through its address.
 */
#pragma once

// SXPWMOscillatorBank: a polyphonic instrument node, band-limited pulse voices with a shared, sweepable
// width.

#include "Sonorix/Nodes/Generators/Polysynths/PWMOscillatorBank/SXPWMOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXPWMOscillatorBank final : public SXPolysynthNode<SXPWMOscillatorBank, SXPWMOscillatorBankAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("pwmb");
    struct Settings {
        double pulseWidth = 0.5;
        SXBankSettings envelope;
    };

    static std::shared_ptr<SXPWMOscillatorBank> make(Settings settings);
    static std::shared_ptr<SXPWMOscillatorBank> make() { return make(Settings{}); }
    explicit SXPWMOscillatorBank(Token) {}

    // The address must stay equal to the one make() fills and the one the unit and kernel use.
    SX_POLYSYNTH_NODE_VALUE(pulseWidth, PulseWidth, 8)
};
