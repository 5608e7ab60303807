/*
 * Creates the band-reject node through the shared create(), with the values in parameter order:
 * centre frequency, bandwidth.
 */
#include "Sonorix/Nodes/Effects/Filters/SXBandRejectButterworthFilter.hpp"

std::shared_ptr<SXBandRejectButterworthFilter>
SXBandRejectButterworthFilter::make(const std::shared_ptr<SXNode> &input, double centerFrequency,
                                    double bandwidth)
{
    return create(input, {centerFrequency, bandwidth});
}
