/*
 * Creates a clipper node from an input and a limit.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXClipper.hpp"

std::shared_ptr<SXClipper> SXClipper::make(const std::shared_ptr<SXNode> &input, double limit)
{
    return create(input, {limit});
}
