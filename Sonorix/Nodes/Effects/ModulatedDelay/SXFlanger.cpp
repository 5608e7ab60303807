/*
 * Creates the flanger node first, then hands it to setUp, which instantiates its unit and sends
 * the four values.
 */
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXFlanger.hpp"

std::shared_ptr<SXFlanger> SXFlanger::make(const std::shared_ptr<SXNode> &input, double frequency, double depth,
                                           double feedback, double dryWetMix)
{
    auto node = std::make_shared<SXFlanger>(Key{}, frequency, depth, feedback, dryWetMix);
    setUp(node, input);
    return node;
}
