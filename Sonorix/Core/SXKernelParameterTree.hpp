#pragma once

// The tree of a unit that holds its kernel by value: each parameter's value is handed to the
// kernel, then the tree is installed with changes and reads going to the kernel (until an
// allocation installs the ramping observer of SXAudioUnit).

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"

#include <memory>
#include <vector>

/// `kernel` names the unit's kernel member; the kernel offers setParameter(address, value)
/// and getParameter(address).
template <class Unit, class Kernel>
void publishKernelParameters(Unit &unit, Kernel Unit::*kernel,
                             const std::vector<std::shared_ptr<AUParameter>> &parameters)
{
    for (const auto &parameter : parameters) {
        (unit.*kernel).setParameter(parameter->address(), parameter->value());
    }
    auto tree = treeWithChildren(parameters);
    unit.setParameterTree(tree);
    // The tree may outlive the unit.
    std::weak_ptr<Unit> weak = std::static_pointer_cast<Unit>(unit.shared_from_this());
    tree->setImplementorValueObserver([weak, kernel](AUParameter &parameter, AUValue value) {
        if (auto alive = weak.lock()) {
            ((*alive).*kernel).setParameter(parameter.address(), value);
        }
    });
    tree->setImplementorValueProvider([weak, kernel](AUParameter &parameter) {
        auto alive = weak.lock();
        return alive ? ((*alive).*kernel).getParameter(parameter.address()) : 0.0f;
    });
}
