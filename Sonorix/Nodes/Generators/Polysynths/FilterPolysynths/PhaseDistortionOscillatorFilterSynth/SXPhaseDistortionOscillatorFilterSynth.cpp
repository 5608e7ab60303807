#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/SXPhaseDistortionOscillatorFilterSynth.hpp"

std::shared_ptr<SXPhaseDistortionOscillatorFilterSynth>
SXPhaseDistortionOscillatorFilterSynth::make(SXTable waveform, Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{18, settings.phaseDistortion}});
    SXPolysynth::append(values, settings.envelope);
    SXPolysynth::append(values, settings.filter, false, false);
    auto node = build(values, [waveform](auto &unit) { SXPolysynth::upload(unit, waveform); });
    node->waveform_ = std::move(waveform);
    return node;
}
