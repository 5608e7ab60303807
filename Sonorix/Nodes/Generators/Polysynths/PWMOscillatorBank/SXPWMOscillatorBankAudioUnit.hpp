/*
 * Joins the shared bank unit to the pulse kernel, which it holds by value, and exposes parameter
 * 8.
 */
#pragma once

#include "Sonorix/Nodes/Generators/Polysynths/PWMOscillatorBank/SXPWMOscillatorBankDSP.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXBankAudioUnit.hpp"

class SXPWMOscillatorBankAudioUnit final
    : public SXPolysynthMemberAudioUnit<SXBankAudioUnit, SXPWMOscillatorBankDSPKernel> {
  public:
    SX_POLYSYNTH_UNIT_VALUE(pulseWidth, PulseWidth, 8)
};
