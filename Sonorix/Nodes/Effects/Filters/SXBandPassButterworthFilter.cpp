/*
 * Creates the band-pass node through the shared create(), with the values in parameter order:
 * centre frequency, bandwidth.
 */
#include "Sonorix/Nodes/Effects/Filters/SXBandPassButterworthFilter.hpp"

std::shared_ptr<SXBandPassButterworthFilter>
SXBandPassButterworthFilter::make(const std::shared_ptr<SXNode> &input, double centerFrequency,
                                  double bandwidth)
{
    return create(input, {centerFrequency, bandwidth});
}
