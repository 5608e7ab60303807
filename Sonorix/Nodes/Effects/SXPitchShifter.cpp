/*
 * Creates the node with its three starting values in table order: shift, window size, crossfade.
 */
#include "Sonorix/Nodes/Effects/SXPitchShifter.hpp"

std::shared_ptr<SXPitchShifter> SXPitchShifter::make(const std::shared_ptr<SXNode> &input, double shift,
                                                     double windowSize, double crossfade)
{
    return create(input, {shift, windowSize, crossfade});
}
