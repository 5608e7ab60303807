/*
 * Gives a mixed-down source a position by moving the environment node's listener. Sources enter
 * the input mixer, which feeds the environment node over one mono connection.
 */
#include "Sonorix/Nodes/Mixing/SX3DPanner.hpp"

#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

SX3DPanner::SX3DPanner(Key, std::shared_ptr<AVAudioEnvironmentNode> environment)
    : SXNode(environment, true), environment_(std::move(environment)), inputMixer_(SXMixer::make())
{
}

std::shared_ptr<SX3DPanner> SX3DPanner::make(std::shared_ptr<SXNode> input, double x, double y, double z)
{
    auto panner = std::make_shared<SX3DPanner>(Key{}, AVAudioEnvironmentNode::make());
    panner->setX(x);
    panner->setY(y);
    panner->setZ(z);
    if (input) {
        panner->inputMixer_->connectInput(input);
    }
    // An environment node spatialises only inputs connected in mono; a stereo connection would
    // pass through without a position.
    const AVAudioFormat mono(SXSettings::audioFormat().sampleRate(), 1);
    SXManager::connect(panner->inputMixer_->avAudioNode(), panner->environment_, 0, 0, mono);
    return panner;
}

// With x = 2 the listener goes to -2, so a source at the origin is heard 2 to the right. The
// position is read first so that y and z survive the write.
void SX3DPanner::setX(double x)
{
    AVAudio3DPoint position = environment_->listenerPosition();
    position.x = -float(x);
    environment_->setListenerPosition(position);
    x_ = x;
}

void SX3DPanner::setY(double y)
{
    AVAudio3DPoint position = environment_->listenerPosition();
    position.y = -float(y);
    environment_->setListenerPosition(position);
    y_ = y;
}

void SX3DPanner::setZ(double z)
{
    AVAudio3DPoint position = environment_->listenerPosition();
    position.z = -float(z);
    environment_->setListenerPosition(position);
    z_ = z;
}

// Nodes without an engine are left out, so a repeated detach finds nothing and returns early.
void SX3DPanner::detach()
{
    std::vector<std::shared_ptr<AVAudioNode>> attached;
    for (const auto &node : {std::shared_ptr<AVAudioNode>(environment_), inputMixer_->avAudioNode()}) {
        if (node->engine()) {
            attached.push_back(node);
        }
    }
    if (attached.empty()) {
        return;
    }
    // The result is unused, but AVAudioEngine creates its input node on first access.
    if (SXSettings::audioInputEnabled()) {
        SXManager::engine()->inputNode();
    }
    SXManager::detach(attached);
}
