/*
 * Builds the high-pass node from its one value, the half-power point at address 0.
 */
#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilter.hpp"

std::shared_ptr<SXToneComplementFilter> SXToneComplementFilter::make(const std::shared_ptr<SXNode> &input,
                                                                     double halfPowerPoint)
{
    return create(input, {halfPowerPoint});
}
