/*
 * Sends frequency to slot 0 and quality factor to slot 1; left out, they are 500 Hz and 50.
 */
#include "Sonorix/Nodes/Effects/Filters/SXModalResonanceFilter.hpp"

std::shared_ptr<SXModalResonanceFilter> SXModalResonanceFilter::make(const std::shared_ptr<SXNode> &input,
                                                                     double frequency, double qualityFactor)
{
    return create(input, {frequency, qualityFactor});
}
