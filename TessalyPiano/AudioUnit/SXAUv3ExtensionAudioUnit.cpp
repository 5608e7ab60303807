/*
 * Builds the bus and its array in locals, then moves both into the members, so a throw while
 * building leaves the old pair.
 */
#include "TessalyPiano/AudioUnit/SXAUv3ExtensionAudioUnit.hpp"

#include "Sonorix/Internals/SXSettings.hpp"

void SXAUv3ExtensionAudioUnit::setOutputBusArrays()
{
    auto bus = AUAudioUnitBus::make(SXSettings::audioFormat());
    auto array = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::output,
                                                       std::vector<std::shared_ptr<AUAudioUnitBus>>{bus});
    outputBus_ = std::move(bus);
    outputBusArray_ = std::move(array);
}
