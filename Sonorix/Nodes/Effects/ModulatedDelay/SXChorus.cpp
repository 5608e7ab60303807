/*
 * Builds the chorus node, then adds the mode, which the four-value base constructor does not take.
 */
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXChorus.hpp"

std::shared_ptr<SXChorus> SXChorus::make(const std::shared_ptr<SXNode> &input, double frequency, double depth,
                                         double feedback, double dryWetMix, int chorusMode)
{
    auto node = std::make_shared<SXChorus>(Key{}, frequency, depth, feedback, dryWetMix, chorusMode);
    // Without a tree, the mode's parameter handle stays empty and the mode is not sent to the
    // unit.
    if (auto tree = setUp(node, input)) {
        node->chorusModeParameter = parameterForKey(*tree, "chorusMode");
        node->internalAU->setParameterImmediatelyWithAddress(SXModulatedDelayDSP::chorusModeAddress,
                                                             float(chorusMode));
    }
    return node;
}
