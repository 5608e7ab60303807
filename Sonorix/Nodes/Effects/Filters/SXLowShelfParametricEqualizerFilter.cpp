/*
 * Lists corner frequency, gain and q in the order the accessors index them: 0, 1, 2.
 */
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilter.hpp"

std::shared_ptr<SXLowShelfParametricEqualizerFilter>
SXLowShelfParametricEqualizerFilter::make(const std::shared_ptr<SXNode> &input, double cornerFrequency,
                                          double gain, double q)
{
    return create(input, {cornerFrequency, gain, q});
}
