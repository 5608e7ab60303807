#pragma once

#include "Platform/AVFoundation/AVAudioTypes.hpp"

#include <memory>

class AVAudioNode;

// One destination of an output bus: a node, held weakly, and its input bus.
struct AVAudioConnectionPoint {
    AVAudioConnectionPoint(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus) : node(node), bus(bus) {}

    std::weak_ptr<AVAudioNode> node;
    AVAudioNodeBus bus;
};
