#pragma once

// How a node with its own audio-unit class takes its unit: the step the nodes of that kind
// share after registering the class.

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AudioToolbox/AUParameters.hpp"
#include "Sonorix/Internals/SXConnection.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>

/// The property-write rule of nodes over their own units: an unchanged value is only stored; a
/// changed one goes through the tree parameter once the unit is set up (so observers see it),
/// else to `beforeSetUp`; without a unit it is only stored.
template <class Unit, std::invocable<double> BeforeSetUp>
void updateOwnUnitValue(double &stored, double value, const Unit *unit, const std::shared_ptr<AUParameter> &handle,
                        BeforeSetUp &&beforeSetUp)
{
    if (value != stored && unit) {
        if (unit->isSetUp()) {
            if (handle) {
                handle->setValue(AUValue(value));
            }
        } else {
            beforeSetUp(value);
        }
    }
    stored = value;
}

/// What the completion logs besides taking the unit.
struct SXOwnUnitLogging {
    /// "Error: self is nil" when the node is gone.
    bool selfGone = true;
    /// "Error creating AVAudioUnit: …" and "Error: AVAudioUnit is nil" when no unit came.
    bool failures = false;
};

/// Settings applied to nothing: for nodes whose completion only takes the unit.
struct SXNoUnitSettings {
    template <class Node, class Unit> void operator()(Node &, Unit &) const noexcept {}
};

/// Instantiates the unit of the description; in the completion the node takes it as its audio
/// unit and node, and keeps its audio unit in `internalAU` when it is of the class `Unit`.
/// `settings(node, unit)` then runs for a unit of that class, and the input, when given, is
/// connected to the node whatever the unit's class. Without a unit nothing is connected.
template <class Unit, class Node, class Settings = SXNoUnitSettings>
void instantiateOwnUnit(const std::shared_ptr<Node> &node, std::shared_ptr<Unit> Node::*internalAU,
                        const AudioComponentDescription &description, Settings settings = {},
                        std::shared_ptr<SXOutput> input = nullptr, SXOwnUnitLogging logging = {})
{
    std::weak_ptr<Node> weak = node;
    AVAudioUnit::instantiate(
        description, kAudioComponentInstantiation_Default,
        [weak, internalAU, settings = std::move(settings), input = std::move(input),
         logging](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError> error) {
            auto self = weak.lock();
            if (!self) {
                if (logging.selfGone) {
                    SXLog({"Error: self is nil"});
                }
                return;
            }
            if (error) {
                if (logging.failures) {
                    SXLog({"Error creating AVAudioUnit: " + error->description()});
                }
                return;
            }
            if (!unit) {
                if (logging.failures) {
                    SXLog({"Error: AVAudioUnit is nil"});
                }
                return;
            }
            self->setAvAudioUnit(unit);
            self->setAvAudioNode(unit);
            (*self).*internalAU = std::dynamic_pointer_cast<Unit>(unit->audioUnit());
            if (const auto &own = (*self).*internalAU) {
                settings(*self, *own);
            }
            if constexpr (std::is_base_of_v<SXInput, Node>) {
                if (input) {
                    input->connect(std::static_pointer_cast<SXInput>(self));
                }
            }
        });
}
