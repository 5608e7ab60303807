#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessorAudioUnit.hpp"

#include <array>

namespace {

struct Parameter {
    const char *identifier;
    const char *name;
    AUValue minimum, maximum, value;
};
// The three equaliser gains have always shared one display name.
constexpr std::array<Parameter, 6> kParameters{{
    {"preGain", "Pregain", 0, 10, 5},
    {"postGain", "Postgain", 0, 1, 0.7f},
    {"lowGain", "Low frequencies.", -1, 1, 0},
    {"midGain", "Low frequencies.", -1, 1, 0},
    {"highGain", "Low frequencies.", -1, 1, 0},
    {"distortion", "Distortion Amount", 1, 20, 1},
}};

} // namespace

void SXTarkelGuitarProcessorAudioUnit::createParameters()
{
    setUpKernelAndInputBus();
    std::vector<std::shared_ptr<AUParameter>> parameters;
    for (std::size_t address = 0; address < kParameters.size(); ++address) {
        const Parameter &p = kParameters[address];
        auto parameter = parameterWithIdentifier(p.identifier, p.name, address, p.minimum, p.maximum,
                                                 AudioUnitParameterUnit::Generic);
        parameter->setValue(p.value);
        parameters.push_back(std::move(parameter));
    }
    publishParameters(parameters);
}
