#include "Sonorix/Nodes/Generators/Polysynths/MorphingOscillatorBank/SXMorphingOscillatorBank.hpp"

std::shared_ptr<SXMorphingOscillatorBank> SXMorphingOscillatorBank::make(std::vector<SXTable> waveformArray,
                                                                         Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{8, settings.index}});
    SXPolysynth::append(values, settings.envelope);
    auto node = build(
        values,
        [waveformArray](auto &unit) {
            for (std::size_t t = 0; t < waveformArray.size(); ++t) {
                unit.setupWaveform(uint32_t(t), int32_t(waveformArray[t].count()));
                for (int64_t i = 0; i < waveformArray[t].count(); ++i) {
                    unit.setWaveform(uint32_t(t), waveformArray[t][i], uint32_t(i));
                }
            }
        },
        true);
    node->waveformArray_ = std::move(waveformArray);
    return node;
}

void SXMorphingOscillatorBank::setWaveformArray(std::vector<SXTable> waveformArray)
{
    waveformArray_ = std::move(waveformArray);
    if (!internalAU) {
        return;
    }
    for (std::size_t t = 0; t < waveformArray_.size(); ++t) {
        if (uint64_t(waveformArray_[t].count()) > internalAU->waveformSize()) {
            SXLog({"Morph table " + std::to_string(t) + " refused: longer than the tables set up"});
            continue;
        }
        for (int64_t i = 0; i < waveformArray_[t].count(); ++i) {
            internalAU->setWaveform(uint32_t(t), waveformArray_[t][i], uint32_t(i));
        }
    }
}

std::vector<SXTable> SXMorphingOscillatorBank::defaultWaveforms()
{
    return {SXTable(SXTableType::triangle, 0.0f, 4096), SXTable(SXTableType::square, 0.0f, 4096),
            SXTable(SXTableType::sine, 0.0f, 4096), SXTable(SXTableType::sawtooth, 0.0f, 4096)};
}

void SXMorphingOscillatorBank::reset()
{
    if (internalAU) {
        internalAU->reset();
    }
}
