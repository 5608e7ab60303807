#include "Sonorix/Nodes/Generators/Polysynths/FMOscillatorBank/SXFMOscillatorBank.hpp"

std::shared_ptr<SXFMOscillatorBank> SXFMOscillatorBank::make(SXTable waveform, Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{8, settings.carrierMultiplier},
                                 {9, settings.modulatingMultiplier},
                                 {10, settings.modulationIndex}});
    SXPolysynth::append(values, settings.envelope);
    auto node = build(values, [waveform](auto &unit) { SXPolysynth::upload(unit, waveform); });
    node->waveform_ = std::move(waveform);
    return node;
}

void SXFMOscillatorBank::setWaveform(std::optional<SXTable> waveform)
{
    if (waveform && internalAU && !SXPolysynth::write(*internalAU, *waveform)) {
        return;
    }
    waveform_ = std::move(waveform);
}
