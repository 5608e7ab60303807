/*
 * Builds the low-shelf node in one make_shared call, forwarding input, cutoff and gain in
 * constructor order.
 */
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfFilter.hpp"

std::shared_ptr<SXLowShelfFilter> SXLowShelfFilter::make(const std::shared_ptr<SXNode> &input,
                                                         double cutoffFrequency, double gain)
{
    return std::make_shared<SXLowShelfFilter>(Key{}, input, cutoffFrequency, gain);
}
