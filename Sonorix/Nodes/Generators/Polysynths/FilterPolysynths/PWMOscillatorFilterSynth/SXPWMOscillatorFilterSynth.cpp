#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/SXPWMOscillatorFilterSynth.hpp"

std::shared_ptr<SXPWMOscillatorFilterSynth> SXPWMOscillatorFilterSynth::make(Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{18, settings.pulseWidth}});
    SXPolysynth::append(values, settings.envelope);
    SXPolysynth::append(values, settings.filter, true, true);
    auto node = build(values);
    // Shown by the node, but left at the unit's own values until set.
    using A = SXFilterSynthParameter;
    for (const auto &[address, value] : SXPolysynthValues{
             {A::pitchAttackDuration, 0.1}, {A::pitchDecayDuration, 0.1}, {A::pitchReleaseDuration, 0.1}}) {
        node->storeValue(address, value);
    }
    return node;
}
