/*
 * Checks a set of waveform tables and builds a node whose upload step copies them point by point
 * into the unit's kernel. A set that fails the check still yields a node, but its upload copies
 * nothing.
 */
#include "Sonorix/Nodes/Generators/Oscillators/SXMorphingOscillator.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>

std::vector<std::shared_ptr<SXTable>> SXMorphingOscillator::defaultWaveforms()
{
    // The order fixes what the morph index means: 0 triangle, 1 square, 2 sine, 3 sawtooth.
    return {std::make_shared<SXTable>(SXTableType::triangle), std::make_shared<SXTable>(SXTableType::square),
            std::make_shared<SXTable>(SXTableType::sine), std::make_shared<SXTable>(SXTableType::sawtooth)};
}

std::shared_ptr<SXMorphingOscillator>
SXMorphingOscillator::make(std::vector<std::shared_ptr<SXTable>> waveformArray, double frequency, double amplitude,
                           double index, double detuningOffset, double detuningMultiplier, double phase)
{
    // The size test comes first, so element 0 exists when the lambda reads it; a null first table
    // ends the check before its count is used.
    const bool usable =
        waveformArray.size() == SXMorphingOscillatorDSP::tableCount &&
        std::all_of(waveformArray.begin(), waveformArray.end(), [&](const std::shared_ptr<SXTable> &t) {
            return t && t->count() == waveformArray[0]->count();
        });
    if (!usable) {
        SXLog({"SXMorphingOscillator needs four tables of one size"});
    }
    // Captures its own copy of the array, which shares the tables, because the original is moved
    // into the node below.
    auto upload = [waveformArray, usable](SXMorphingOscillatorAudioUnit &unit) {
        SXDSPBase *kernel = unit.kernel();
        if (!usable || kernel == nullptr) {
            return;
        }
        for (uint32_t i = 0; i < waveformArray.size(); ++i) {
            const SXTable &table = *waveformArray[i];
            // Each table is given its size before its points are written.
            kernel->setupIndividualWaveform(i, uint32_t(table.count()));
            for (int64_t k = 0; k < table.count(); ++k) {
                kernel->setIndividualWaveformValue(i, uint32_t(k), table[k]);
            }
        }
    };
    auto node = create(nullptr, {frequency, amplitude, index, detuningOffset, detuningMultiplier}, upload);
    node->waveforms_ = std::move(waveformArray);
    node->phase_ = phase;
    return node;
}
