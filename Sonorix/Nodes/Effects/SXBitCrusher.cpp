/*
 * Creates the node and its unit, looks up both parameter handles by key and sends the starting
 * values.
 */
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"

std::shared_ptr<SXBitCrusher> SXBitCrusher::make(const std::shared_ptr<SXNode> &input, double bitDepth,
                                                 double sampleRate)
{
    auto node = std::make_shared<SXBitCrusher>(Key{}, bitDepth, sampleRate);
    instantiate(node, input);
    auto tree = node->parameterTreeOrLog();
    if (!tree) {
        return node;
    }
    node->bitDepthParameter = parameterForKey(*tree, "bitDepth");
    node->sampleRateParameter = parameterForKey(*tree, "sampleRate");
    // The constructor only stored the values in the node; these calls carry them to the unit,
    // replacing the table defaults.
    node->internalAU->setParameterImmediatelyWithAddress(SXBitCrusherDSP::bitDepth, float(bitDepth));
    node->internalAU->setParameterImmediatelyWithAddress(SXBitCrusherDSP::sampleRate, float(sampleRate));
    return node;
}
