/*
 * Builds the three-pole low-pass node. Distortion precedes the cutoff, as in the table; swapped, a
 * cutoff of 1500 would land on distortion and be clamped to 2.
 */
#include "Sonorix/Nodes/Effects/Filters/SXThreePoleLowpassFilter.hpp"

std::shared_ptr<SXThreePoleLowpassFilter> SXThreePoleLowpassFilter::make(const std::shared_ptr<SXNode> &input,
                                                                         double distortion,
                                                                         double cutoffFrequency,
                                                                         double resonance)
{
    return create(input, {distortion, cutoffFrequency, resonance});
}
