#pragma once

// What a node with an audio unit of its own provides: its static ComponentDescription, its
// unit class, and the registration of that class as "Local " + the node's type name.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Core/SXCoreSupport.hpp"

#include <cstdint>
#include <string>

/// Mixed into a node type: `class SXTremolo : public SXNode, public SXComponent<SXTremolo,
/// SXTremoloAudioUnit>` with `static inline const AudioComponentDescription ComponentDescription =
/// effectDescription("trem");`.
template <class Node, class AudioUnitType> class SXComponent {
  public:
    using SXAudioUnitType = AudioUnitType;

    static void registerComponent()
    {
        AUAudioUnit::registerSubclass<AudioUnitType>(Node::ComponentDescription, "Local " + typeName<Node>(),
                                                     UINT32_MAX);
    }
};
