#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/SXOscillatorFilterSynth.hpp"

std::shared_ptr<SXOscillatorFilterSynth> SXOscillatorFilterSynth::make(SXTable waveform, Settings settings)
{
    SXPolysynthValues values;
    SXPolysynth::append(values, settings.envelope);
    SXPolysynth::append(values, settings.filter, false, false);
    auto node = build(values, [waveform](auto &unit) { SXPolysynth::upload(unit, waveform); });
    node->waveform_ = std::move(waveform);
    return node;
}

void SXOscillatorFilterSynth::setWaveform(std::optional<SXTable> waveform)
{
    if (waveform && internalAU && !SXPolysynth::write(*internalAU, *waveform)) {
        return;
    }
    waveform_ = std::move(waveform);
}

void SXOscillatorFilterSynth::reset()
{
    if (internalAU) {
        internalAU->reset();
    }
}
