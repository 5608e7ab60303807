/*
 * Creates the node with its cutoff in slot 0, 1000 Hz by default.
 */
#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilter.hpp"

std::shared_ptr<SXLowPassButterworthFilter>
SXLowPassButterworthFilter::make(const std::shared_ptr<SXNode> &input, double cutoffFrequency)
{
    return create(input, {cutoffFrequency});
}
