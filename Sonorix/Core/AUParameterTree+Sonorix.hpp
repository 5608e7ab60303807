#pragma once

// Building parameters and trees for the framework's units, and finding parameters by key.

#include "Platform/AudioToolbox/AUParameters.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

/// A parameter with no unit name, value strings or dependent parameters.
std::shared_ptr<AUParameter> parameterWithIdentifier(std::string identifier, std::string name,
                                                     AUParameterAddress address, AUValue min, AUValue max,
                                                     AudioUnitParameterUnit unit,
                                                     AudioUnitParameterOptions flags = 0);

/// The same, with the bounds of a closed range of doubles.
std::shared_ptr<AUParameter> createParameter(std::string identifier, std::string name,
                                             AUParameterAddress address, std::pair<double, double> range,
                                             AudioUnitParameterUnit unit, AudioUnitParameterOptions flags);

/// A tree whose display text shows the given value, or the current one, with three decimals.
std::shared_ptr<AUParameterTree> treeWithChildren(std::vector<std::shared_ptr<AUParameter>> children);

/// The tree's child parameter with this identifier, or null.
std::shared_ptr<AUParameter> parameterForKey(const AUParameterTree &tree, const std::string &key);

/// A display-text callback that prints the value (or the current one) with a printf format.
AUImplementorStringFromValueCallback formattedValueText(const char *format);
