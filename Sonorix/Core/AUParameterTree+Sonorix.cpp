/*
 * Builds audio-unit parameters and the tree that holds them, and finds parameters again by key.
 * The range overload of createParameter narrows its bounds to float and goes through
 * parameterWithIdentifier, which fills in the remaining arguments of the platform factory.
 * treeWithChildren installs the callback made by formattedValueText on its new tree.
 */
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"

#include <cstdio>

std::shared_ptr<AUParameter> parameterWithIdentifier(std::string identifier, std::string name,
                                                     AUParameterAddress address, AUValue min, AUValue max,
                                                     AudioUnitParameterUnit unit,
                                                     AudioUnitParameterOptions flags)
{
    return AUParameterTree::createParameter(std::move(identifier), std::move(name), address, min, max, unit,
                                            std::nullopt, flags, {}, {});
}

std::shared_ptr<AUParameter> createParameter(std::string identifier, std::string name,
                                             AUParameterAddress address, std::pair<double, double> range,
                                             AudioUnitParameterUnit unit, AudioUnitParameterOptions flags)
{
    return parameterWithIdentifier(std::move(identifier), std::move(name), address, float(range.first),
                                   float(range.second), unit, flags);
}

AUImplementorStringFromValueCallback formattedValueText(const char *format)
{
    // Captures the pointer, not the characters, so the format must outlive the callback, as a
    // string literal does. Its conversion must take a double.
    return [format](AUParameter &parameter, std::optional<AUValue> value) {
        char text[64];
        // Text that does not fit is cut to 63 characters plus the terminator.
        std::snprintf(text, sizeof text, format, double(value ? *value : parameter.value()));
        return std::string(text);
    };
}

std::shared_ptr<AUParameterTree> treeWithChildren(std::vector<std::shared_ptr<AUParameter>> children)
{
    auto tree = AUParameterTree::createTree({children.begin(), children.end()});
    tree->setImplementorStringFromValueCallback(formattedValueText("%.3f"));
    return tree;
}

std::shared_ptr<AUParameter> parameterForKey(const AUParameterTree &tree, const std::string &key)
{
    // The cast also gives null when the key leads to something that is not a parameter.
    return std::dynamic_pointer_cast<AUParameter>(tree.valueForKey(key));
}
