/*
 * Creates the equaliser node through the shared create(), with the values in parameter order:
 * centre frequency, bandwidth, gain.
 */
#include "Sonorix/Nodes/Effects/Filters/SXEqualizerFilter.hpp"

std::shared_ptr<SXEqualizerFilter> SXEqualizerFilter::make(const std::shared_ptr<SXNode> &input,
                                                           double centerFrequency, double bandwidth,
                                                           double gain)
{
    return create(input, {centerFrequency, bandwidth, gain});
}
