/*
 * Creates the DC blocker node with an empty value list.
 */
#include "Sonorix/Nodes/Effects/Filters/SXDCBlock.hpp"

std::shared_ptr<SXDCBlock> SXDCBlock::make(const std::shared_ptr<SXNode> &input)
{
    return create(input, {});
}
