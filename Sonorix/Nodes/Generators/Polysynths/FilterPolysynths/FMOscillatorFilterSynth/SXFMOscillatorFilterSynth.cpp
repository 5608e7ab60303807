#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/SXFMOscillatorFilterSynth.hpp"

std::shared_ptr<SXFMOscillatorFilterSynth> SXFMOscillatorFilterSynth::make(SXTable waveform,
                                                                           Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{18, settings.carrierMultiplier},
                                 {26, settings.modulatingMultiplier},
                                 {27, settings.modulationIndex}});
    SXPolysynth::append(values, settings.envelope);
    SXPolysynth::append(values, settings.filter, false, false);
    auto node = build(values, [waveform](auto &unit) { SXPolysynth::upload(unit, waveform); });
    node->waveform_ = std::move(waveform);
    return node;
}

void SXFMOscillatorFilterSynth::setWaveform(std::optional<SXTable> waveform)
{
    if (waveform && internalAU && !SXPolysynth::write(*internalAU, *waveform)) {
        return;
    }
    waveform_ = std::move(waveform);
}
