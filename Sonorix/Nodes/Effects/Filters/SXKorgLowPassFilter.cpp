/*
 * Passes cutoff, resonance and saturation by position as slots 0 to 2; all are doubles, so a swap
 * would still compile.
 */
#include "Sonorix/Nodes/Effects/Filters/SXKorgLowPassFilter.hpp"

std::shared_ptr<SXKorgLowPassFilter> SXKorgLowPassFilter::make(const std::shared_ptr<SXNode> &input,
                                                               double cutoffFrequency, double resonance,
                                                               double saturation)
{
    return create(input, {cutoffFrequency, resonance, saturation});
}
