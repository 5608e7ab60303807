/*
 * Creates the node with its cutoff in slot 0; no arguments means 500 Hz.
 */
#include "Sonorix/Nodes/Effects/Filters/SXHighPassButterworthFilter.hpp"

std::shared_ptr<SXHighPassButterworthFilter>
SXHighPassButterworthFilter::make(const std::shared_ptr<SXNode> &input, double cutoffFrequency)
{
    return create(input, {cutoffFrequency});
}
