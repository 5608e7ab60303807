#pragma once

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/SXMorphingOscillatorFilterSynthDSP.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthAudioUnit.hpp"

class SXMorphingOscillatorFilterSynthAudioUnit final
    : public SXPolysynthMemberAudioUnit<SXFilterSynthAudioUnit, SXMorphingOscillatorFilterSynthDSPKernel> {
  public:
    SX_POLYSYNTH_UNIT_VALUE(index, Index, 18)
    /// A new table of zeros in slot 0…3.
    void setupWaveform(uint32_t waveform, int32_t size) { kernel_.tables.setup(kernel_.sp, waveform, size); }
    /// Refused, with a log line, for a slot above 3 or a point outside its table.
    void setWaveform(uint32_t waveform, float value, uint32_t index)
    {
        kernel_.tables.setValue(waveform, value, index);
    }
    uint32_t waveformSize() const noexcept { return kernel_.tables.size(); }
};
