#pragma once

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/SXPhaseDistortionOscillatorFilterSynthDSP.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthAudioUnit.hpp"

class SXPhaseDistortionOscillatorFilterSynthAudioUnit final
    : public SXPolysynthMemberAudioUnit<SXFilterSynthAudioUnit,
                                        SXPhaseDistortionOscillatorFilterSynthDSPKernel> {
  public:
    SX_POLYSYNTH_UNIT_VALUE(phaseDistortion, PhaseDistortion, 18)
    /// A new table of zeros; voices that start afterwards read it.
    void setupWaveform(int32_t size) { kernel_.waveform.setup(kernel_.sp, size); }
    /// Refused, with a log line, at or beyond the table's size.
    void setWaveformValue(float value, uint32_t index) { kernel_.waveform.setValue(value, index); }
    uint32_t waveformSize() const noexcept { return kernel_.waveform.size(); }
};
