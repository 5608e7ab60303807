/*
 * Builds the Costello reverb node, connects it to its unit's parameters and supplies presets. make
 * creates the node with the requested values, instantiates the unit, then looks up the tree's
 * parameters and sends the values on by address.
 */
#include "Sonorix/Nodes/Effects/SXCostelloReverb.hpp"

#include <string>

std::shared_ptr<SXCostelloReverb> SXCostelloReverb::make(const std::shared_ptr<SXNode> &input,
                                                         double feedback, double cutoffFrequency)
{
    auto node = std::make_shared<SXCostelloReverb>(Key{}, feedback, cutoffFrequency);
    instantiate(node, input);
    auto tree = node->parameterTreeOrLog();
    if (!tree) {
        return node;
    }
    node->feedbackParameter = parameterForKey(*tree, "feedback");
    node->cutoffFrequencyParameter = parameterForKey(*tree, "cutoffFrequency");
    // The unit gave its parameters the table defaults when it was set up, so the requested values
    // have to follow; sent as immediate, they do not ramp from those defaults.
    node->internalAU->setParameterImmediatelyWithAddress(SXCostelloReverbDSP::feedback, float(feedback));
    node->internalAU->setParameterImmediatelyWithAddress(SXCostelloReverbDSP::cutoffFrequency,
                                                         float(cutoffFrequency));
    return node;
}

void SXCostelloReverb::presetShortTailCostelloReverb()
{
    setCutoffFrequency(3849.614);
    setFeedback(0.172);
}

void SXCostelloReverb::presetLowRingingLongTailCostelloReverb()
{
    setCutoffFrequency(860.435);
    // A loop gain this near 1 loses little on each pass, hence the long tail.
    setFeedback(0.99);
}

void SXCostelloReverb::printCurrentValuesAsPreset() const
{
    SXLog({"public func presetSomeNewReverb() {"});
    SXLog({SXPresetLine("cutoffFrequency", cutoffFrequency_)});
    SXLog({SXPresetLine("feedback", feedback_)});
    SXLog({"}\n"});
}
