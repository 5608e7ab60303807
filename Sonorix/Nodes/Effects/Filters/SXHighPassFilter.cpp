/*
 * Builds the node through make_shared, supplying the Key that the constructor takes ahead of
 * input, cutoff and resonance.
 */
#include "Sonorix/Nodes/Effects/Filters/SXHighPassFilter.hpp"

std::shared_ptr<SXHighPassFilter> SXHighPassFilter::make(const std::shared_ptr<SXNode> &input,
                                                         double cutoffFrequency, double resonance)
{
    return std::make_shared<SXHighPassFilter>(Key{}, input, cutoffFrequency, resonance);
}
