/*
 * Builds the low-pass node with make_shared; with no arguments it has no input, 6900 Hz and 0 dB.
 */
#include "Sonorix/Nodes/Effects/Filters/SXLowPassFilter.hpp"

std::shared_ptr<SXLowPassFilter> SXLowPassFilter::make(const std::shared_ptr<SXNode> &input,
                                                       double cutoffFrequency, double resonance)
{
    return std::make_shared<SXLowPassFilter>(Key{}, input, cutoffFrequency, resonance);
}
