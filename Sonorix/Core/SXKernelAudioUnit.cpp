/*
 * Turns a table of parameter descriptions into live parameters on an audio unit. Initialisation
 * runs the base step first, then publishes whatever table the virtual call returns, so a node kind
 * changes its parameters without overriding the initialisation.
 */
#include "Sonorix/Core/SXKernelAudioUnit.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"

#include <string>
#include <vector>

void publishParameterTable(SXAudioUnitBase &unit, std::span<const SXParameterInfo> table)
{
    std::vector<std::shared_ptr<AUParameter>> parameters;
    parameters.reserve(table.size());
    for (const SXParameterInfo &info : table) {
        parameters.push_back(parameterWithIdentifier(std::string(info.identifier), std::string(info.name),
                                                     info.address, AUValue(info.minimum),
                                                     AUValue(info.maximum), info.unit, info.flags));
    }
    unit.setParameterTree(treeWithChildren(parameters));
    // Element k was built from table[k], so one index pairs each parameter with its default.
    // Values set before the tree is installed would miss its observer.
    for (std::size_t k = 0; k < table.size(); ++k) {
        parameters[k]->setValue(AUValue(table[k].defaultValue));
    }
}

void SXKernelAudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                                     AudioComponentInstantiationOptions options)
{
    SXAudioUnitBase::initWithComponentDescription(description, options);
    publishParameterTable(*this, parameterTable());
}
