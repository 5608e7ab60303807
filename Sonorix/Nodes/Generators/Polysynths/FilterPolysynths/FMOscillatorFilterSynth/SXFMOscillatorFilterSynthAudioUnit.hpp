#pragma once

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/SXFMOscillatorFilterSynthDSP.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthAudioUnit.hpp"

class SXFMOscillatorFilterSynthAudioUnit final
    : public SXPolysynthMemberAudioUnit<SXFilterSynthAudioUnit, SXFMOscillatorFilterSynthDSPKernel> {
  public:
    SX_POLYSYNTH_UNIT_VALUE(carrierMultiplier, CarrierMultiplier, 18)
    SX_POLYSYNTH_UNIT_VALUE(modulatingMultiplier, ModulatingMultiplier, 26)
    SX_POLYSYNTH_UNIT_VALUE(modulationIndex, ModulationIndex, 27)
    /// A new table of zeros; voices that start afterwards read it.
    void setupWaveform(int32_t size) { kernel_.waveform.setup(kernel_.sp, size); }
    /// Refused, with a log line, at or beyond the table's size.
    void setWaveformValue(float value, uint32_t index) { kernel_.waveform.setValue(value, index); }
    uint32_t waveformSize() const noexcept { return kernel_.waveform.size(); }
};
