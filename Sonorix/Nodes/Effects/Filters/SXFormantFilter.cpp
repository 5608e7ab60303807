/*
 * Creates the formant node through the shared create(), with the values in parameter order: centre
 * frequency, attack, decay.
 */
#include "Sonorix/Nodes/Effects/Filters/SXFormantFilter.hpp"

std::shared_ptr<SXFormantFilter> SXFormantFilter::make(const std::shared_ptr<SXNode> &input,
                                                       double centerFrequency, double attackDuration,
                                                       double decayDuration)
{
    return create(input, {centerFrequency, attackDuration, decayDuration});
}
