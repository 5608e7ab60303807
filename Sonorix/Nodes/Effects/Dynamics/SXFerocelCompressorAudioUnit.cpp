/*
 * Describes the five parameters in a constant table and builds the unit's parameter tree from it.
 * createParameters sets up the kernel and input bus, makes one parameter per row, and publishes
 * them together once each has its value.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXFerocelCompressorAudioUnit.hpp"

#include <array>

namespace {

// A row's position becomes its address, so the rows must follow the kernel's Address order:
// swapping the first two would make the ratio control drive the threshold.
struct Parameter {
    const char *identifier;
    const char *name;
    AUValue minimum, maximum, value;
    AudioUnitParameterUnit unit;
};
// Units as the tree has always labelled them: the ratio in hertz, the milliseconds in seconds.
constexpr std::array<Parameter, 5> kParameters{{
    {"ratio", "Ratio to compress with, a value > 1 will compress", 1, 20, 1, AudioUnitParameterUnit::Hertz},
    {"threshold", "Threshold (in dB) 0 = max", -100, 0, 0, AudioUnitParameterUnit::Generic},
    {"attackDuration", "Attack duration", 0.1f, 500, 0.1f, AudioUnitParameterUnit::Seconds},
    {"releaseDuration", "Release duration", 0.1f, 500, 0.1f, AudioUnitParameterUnit::Seconds},
    {"rage", "Rage Amount", 0.1f, 20, 0.1f, AudioUnitParameterUnit::Generic},
}};

} // namespace

void SXFerocelCompressorAudioUnit::createParameters()
{
    setUpKernelAndInputBus();
    std::vector<std::shared_ptr<AUParameter>> parameters;
    for (std::size_t address = 0; address < kParameters.size(); ++address) {
        const Parameter &p = kParameters[address];
        auto parameter = parameterWithIdentifier(p.identifier, p.name, address, p.minimum, p.maximum, p.unit);
        // The defaults 1, 0, 0.1, 0.1 and 0.1 equal the kernel rampers' starting values, so both
        // sides agree at the outset.
        parameter->setValue(p.value);
        parameters.push_back(std::move(parameter));
    }
    publishParameters(parameters);
}
