/*
 * Builds the node with an empty value list, having no parameters.
 */
#include "Sonorix/Nodes/Effects/SXChowningReverb.hpp"

std::shared_ptr<SXChowningReverb> SXChowningReverb::make(const std::shared_ptr<SXNode> &input)
{
    return create(input, {});
}
