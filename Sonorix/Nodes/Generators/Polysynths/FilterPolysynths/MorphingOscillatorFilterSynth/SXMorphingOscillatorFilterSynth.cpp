#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/SXMorphingOscillatorFilterSynth.hpp"

std::shared_ptr<SXMorphingOscillatorFilterSynth>
SXMorphingOscillatorFilterSynth::make(std::vector<SXTable> waveformArray, Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{18, settings.index}});
    SXPolysynth::append(values, settings.envelope);
    SXPolysynth::append(values, settings.filter, true, false);
    SXPolysynth::append(values, settings.pitch);
    auto node = build(
        values, [waveformArray](auto &unit) { SXPolysynth::uploadMorph(unit, waveformArray); }, true);
    node->waveformArray_ = std::move(waveformArray);
    return node;
}

void SXMorphingOscillatorFilterSynth::setWaveformArray(std::vector<SXTable> waveformArray)
{
    waveformArray_ = std::move(waveformArray);
    if (internalAU) {
        SXPolysynth::writeMorph(*internalAU, waveformArray_);
    }
}

void SXMorphingOscillatorFilterSynth::reset()
{
    if (internalAU) {
        internalAU->reset();
    }
}
