#include "Sonorix/Nodes/Generators/Polysynths/OscillatorBank/SXOscillatorBank.hpp"

std::shared_ptr<SXOscillatorBank> SXOscillatorBank::make(SXTable waveform, Settings settings)
{
    SXPolysynthValues values;
    SXPolysynth::append(values, settings.envelope);
    auto node = build(values, [waveform](auto &unit) { SXPolysynth::upload(unit, waveform); });
    node->waveform_ = std::move(waveform);
    return node;
}

void SXOscillatorBank::setWaveform(std::optional<SXTable> waveform)
{
    if (waveform && internalAU && !SXPolysynth::write(*internalAU, *waveform)) {
        return;
    }
    waveform_ = std::move(waveform);
}

void SXOscillatorBank::reset()
{
    if (internalAU) {
        internalAU->reset();
    }
}
