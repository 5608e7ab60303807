/*
 * Builds a panner node whose value at index 0 starts at the given pan.
 */
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"

std::shared_ptr<SXPanner> SXPanner::make(const std::shared_ptr<SXNode> &input, double pan)
{
    return create(input, {pan});
}
