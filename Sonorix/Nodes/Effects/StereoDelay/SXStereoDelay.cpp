/*
 * Builds a stereo delay node in a fixed order: the constructor stores the values, the audio unit
 * is instantiated, the parameter handles are looked up, and the kernel is given its start values.
 */
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelay.hpp"

std::shared_ptr<SXStereoDelay> SXStereoDelay::make(const std::shared_ptr<SXNode> &input, double, double time,
                                                   double feedback, double dryWetMix, bool pingPong)
{
    auto node = std::make_shared<SXStereoDelay>(Key{}, time, feedback, dryWetMix, pingPong);
    instantiate(node, input);
    auto tree = node->parameterTreeOrLog();
    // Without a tree the node is still returned, holding its values, but the lookups and kernel
    // settings below are skipped.
    if (!tree) {
        return node;
    }
    node->timeParameter = parameterForKey(*tree, "time");
    node->feedbackParameter = parameterForKey(*tree, "feedback");
    node->dryWetMixParameter = parameterForKey(*tree, "dryWetMix");
    node->pingPongParameter = parameterForKey(*tree, "pingPong");
    auto &unit = *node->internalAU;
    // Set immediately, so the delay does not glide from the kernel's own start value of 0.5 s.
    unit.setParameterImmediatelyWithAddress(SXStereoDelayDSP::timeAddress, float(time));
    unit.setParameterImmediatelyWithAddress(SXStereoDelayDSP::feedbackAddress, float(feedback));
    unit.setParameterImmediatelyWithAddress(SXStereoDelayDSP::dryWetMixAddress, float(dryWetMix));
    unit.setParameterImmediatelyWithAddress(SXStereoDelayDSP::pingPongAddress, pingPong ? 1.0f : 0.0f);
    return node;
}
