/*
 * Hands the three values on in table order: frequency in slot 0, gain in slot 1, q in slot 2.
 */
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilter.hpp"

std::shared_ptr<SXHighShelfParametricEqualizerFilter>
SXHighShelfParametricEqualizerFilter::make(const std::shared_ptr<SXNode> &input, double centerFrequency,
                                           double gain, double q)
{
    return create(input, {centerFrequency, gain, q});
}
