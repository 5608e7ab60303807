/*
 * Collects the starting values, then builds the node with a callback that uploads the table to its
 * unit.
 */
#include "Sonorix/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/SXPhaseDistortionOscillatorBank.hpp"

std::shared_ptr<SXPhaseDistortionOscillatorBank> SXPhaseDistortionOscillatorBank::make(SXTable waveform,
                                                                                       Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{8, settings.phaseDistortion}});
    SXPolysynth::append(values, settings.envelope);
    auto node = build(values, [waveform](auto &unit) { SXPolysynth::upload(unit, waveform); });
    // The callback holds its own copy of the table, so this one can be moved into the node.
    node->waveform_ = std::move(waveform);
    return node;
}
