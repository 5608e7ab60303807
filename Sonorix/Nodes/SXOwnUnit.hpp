#pragma once

// How a node with its own audio-unit class takes its unit: the step the note-playing nodes
// share after registering the class.

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <memory>
#include <optional>

/// Instantiates the unit of the description; in the completion the node takes it as its audio
/// unit and node, and keeps its audio unit in `internalAU` when it is of the class `Unit`. A
/// node gone by then is logged as "Error: self is nil".
template <class Unit, class Node>
void instantiateOwnUnit(const std::shared_ptr<Node> &node, std::shared_ptr<Unit> Node::*internalAU,
                        const AudioComponentDescription &description)
{
    std::weak_ptr<Node> weak = node;
    AVAudioUnit::instantiate(description, kAudioComponentInstantiation_Default,
                             [weak, internalAU](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError>) {
                                 auto self = weak.lock();
                                 if (!self) {
                                     SXLog({"Error: self is nil"});
                                     return;
                                 }
                                 if (!unit) {
                                     return;
                                 }
                                 self->setAvAudioUnit(unit);
                                 self->setAvAudioNode(unit);
                                 (*self).*internalAU = std::dynamic_pointer_cast<Unit>(unit->audioUnit());
                             });
}
