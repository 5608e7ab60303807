#include "Sonorix/Nodes/Effects/Distortion/SXDistortionUnitNode.hpp"

#include "Sonorix/Internals/SXManager.hpp"

#include <algorithm>

SXDistortionUnitNode::SXDistortionUnitNode(double lastKnownMix)
    : SXNode(std::static_pointer_cast<AVAudioUnit>(AVAudioUnitEffect::make(ComponentDescription)), true),
      au_{avAudioUnit()}, lastKnownMix_(lastKnownMix)
{
}

void SXDistortionUnitNode::connectInput(const std::shared_ptr<SXNode> &input)
{
    if (input) {
        input->connect(std::dynamic_pointer_cast<SXInput>(shared_from_this()));
    }
}

void SXDistortionUnitNode::start()
{
    if (!isStarted_) {
        setToggledMix(lastKnownMix_);
        isStarted_ = true;
    }
}

void SXDistortionUnitNode::stop()
{
    if (isStarted_) {
        lastKnownMix_ = toggledMix();
        setToggledMix(0.0);
        isStarted_ = false;
    }
}

void SXDistortionUnitNode::detach()
{
    stop();
    SXNode::detach();
}

double SXDistortionUnitNode::send(AudioUnitParameterID parameter, double value, double minimum,
                                  double maximum, double scale) const
{
    const double limited = std::clamp(value, minimum, maximum);
    au_.setParameter(parameter, float(limited * scale));
    return limited;
}
