/*
 * Gives the distortion nodes their shared unit handling: the constructor creates the effect and
 * wraps it in au_, through which derived nodes write their parameters.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXDistortionUnitNode.hpp"

#include "Sonorix/Internals/SXManager.hpp"

#include <algorithm>

SXDistortionUnitNode::SXDistortionUnitNode(double lastKnownMix)
    : SXNode(std::static_pointer_cast<AVAudioUnit>(AVAudioUnitEffect::make(ComponentDescription)), true),
      SXMixToggle(lastKnownMix), au_{avAudioUnit()}
{
}

void SXDistortionUnitNode::connectInput(const std::shared_ptr<SXNode> &input)
{
    if (input) {
        // shared_from_this() needs an owning shared_ptr, so the factories call this after
        // make_shared and not from a constructor.
        input->connect(std::dynamic_pointer_cast<SXInput>(shared_from_this()));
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
    // Limiting comes before scaling: 1.5 in 0 to 1 with scale 100 sends 100 and returns 1.
    const double limited = std::clamp(value, minimum, maximum);
    au_.setParameter(parameter, float(limited * scale));
    return limited;
}
