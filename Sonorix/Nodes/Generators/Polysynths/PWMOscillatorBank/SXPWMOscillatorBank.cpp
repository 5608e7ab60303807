/*
 * Turns the settings into address and value pairs, the pulse width at address 8, and builds the
 * node from them.
 */
#include "Sonorix/Nodes/Generators/Polysynths/PWMOscillatorBank/SXPWMOscillatorBank.hpp"

std::shared_ptr<SXPWMOscillatorBank> SXPWMOscillatorBank::make(Settings settings)
{
    SXPolysynthValues values;
    values.insert(values.end(), {{8, settings.pulseWidth}});
    SXPolysynth::append(values, settings.envelope);
    auto node = build(values);
    return node;
}
