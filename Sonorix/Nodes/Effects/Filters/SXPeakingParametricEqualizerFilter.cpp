/*
 * Builds the peaking equaliser node; the braced values follow the parameter table's address order:
 * centerFrequency, gain, q.
 */
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilter.hpp"

std::shared_ptr<SXPeakingParametricEqualizerFilter>
SXPeakingParametricEqualizerFilter::make(const std::shared_ptr<SXNode> &input, double centerFrequency,
                                         double gain, double q)
{
    return create(input, {centerFrequency, gain, q});
}
