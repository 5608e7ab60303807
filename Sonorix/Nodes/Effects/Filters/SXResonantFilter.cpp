/*
 * Builds the resonant filter node; the braced values follow the table's order, frequency and then
 * bandwidth.
 */
#include "Sonorix/Nodes/Effects/Filters/SXResonantFilter.hpp"

std::shared_ptr<SXResonantFilter> SXResonantFilter::make(const std::shared_ptr<SXNode> &input,
                                                         double frequency, double bandwidth)
{
    return create(input, {frequency, bandwidth});
}
