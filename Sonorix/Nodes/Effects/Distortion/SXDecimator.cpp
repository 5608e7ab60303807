/*
 * Drives the system distortion unit as a bare decimator. make() builds the node, connects it and
 * writes the starting values straight to the unit, while later changes pass through send(), which
 * limits them and returns the number to store.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXDecimator.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

std::shared_ptr<SXDecimator> SXDecimator::make(const std::shared_ptr<SXNode> &input, double decimation,
                                               double rounding, double mix)
{
    auto node = std::make_shared<SXDecimator>(Key{}, decimation, rounding, mix);
    node->connectInput(input);
    const AUWrapper &au = node->au();
    // Fractions go out in percent, so a decimation of 0.5 is written as 50.
    au.setParameter(3, float(node->decimation_ * 100));
    au.setParameter(4, float(node->rounding_ * 100));
    au.setParameter(15, float(node->mix_ * 100));
    // Polynomial, ring-modulator and delay stages out.
    au.setParameter(9, 0);
    au.setParameter(13, 0);
    au.setParameter(2, 0);
    return node;
}

SXDecimator::SXDecimator(Key, double decimation, double rounding, double mix)
    : SXDistortionUnitNode(1.0), decimation_(decimation), rounding_(rounding), mix_(mix)
{
}

void SXDecimator::setDecimation(double value)
{
    decimation_ = send(3, value, 0, 1, 100);
}

void SXDecimator::setRounding(double value)
{
    rounding_ = send(4, value, 0, 1, 100);
}

void SXDecimator::setMix(double value)
{
    mix_ = send(15, value, 0, 1, 100);
}

void SXDecimator::detach()
{
    stop();
    // The returned node is dropped: the call matters because AVAudioEngine creates its input node
    // on first access. It comes before the unit leaves the engine.
    if (SXSettings::audioInputEnabled()) {
        SXManager::engine()->inputNode();
    }
    SXNode::detach();
}
