#include "Sonorix/Nodes/Generators/Polysynths/MorphingOscillatorBank/SXMorphingOscillatorBank.hpp"

std::shared_ptr<SXMorphingOscillatorBank> SXMorphingOscillatorBank::make(std::vector<SXTable> waveformArray,
                                                                         Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{8, settings.index}});
    SXPolysynth::append(values, settings.envelope);
    auto node = build(
        values, [waveformArray](auto &unit) { SXPolysynth::uploadMorph(unit, waveformArray); }, true);
    node->waveformArray_ = std::move(waveformArray);
    return node;
}

void SXMorphingOscillatorBank::setWaveformArray(std::vector<SXTable> waveformArray)
{
    waveformArray_ = std::move(waveformArray);
    if (internalAU) {
        SXPolysynth::writeMorph(*internalAU, waveformArray_);
    }
}

void SXMorphingOscillatorBank::reset()
{
    if (internalAU) {
        internalAU->reset();
    }
}
