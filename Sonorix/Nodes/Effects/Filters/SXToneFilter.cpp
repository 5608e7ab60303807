/*
 * Builds the low-pass node from its one value at address 0.
 */
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"

std::shared_ptr<SXToneFilter> SXToneFilter::make(const std::shared_ptr<SXNode> &input, double halfPowerPoint)
{
    return create(input, {halfPowerPoint});
}
