#include "Sonorix/Core/SXKernelAudioUnit.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"

#include <string>
#include <vector>

void SXKernelAudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                                     AudioComponentInstantiationOptions options)
{
    SXAudioUnitBase::initWithComponentDescription(description, options);
    const auto specs = parameterSpecs();
    std::vector<std::shared_ptr<AUParameter>> parameters;
    parameters.reserve(specs.size());
    for (const SXParameterSpec &spec : specs) {
        parameters.push_back(parameterWithIdentifier(
            std::string(spec.identifier), std::string(spec.name), spec.address, AUValue(spec.minimum),
            AUValue(spec.maximum), spec.unit, SXDefaultParameterFlags));
    }
    setParameterTree(treeWithChildren(parameters));
    for (std::size_t k = 0; k < specs.size(); ++k) {
        parameters[k]->setValue(AUValue(specs[k].defaultValue));
    }
}
