/*
 * Builds a variable delay node from two start values, given in the parameter table's address
 * order: time, then feedback.
 */
#include "Sonorix/Nodes/Effects/SXVariableDelay.hpp"

std::shared_ptr<SXVariableDelay> SXVariableDelay::make(const std::shared_ptr<SXNode> &input, double time,
                                                       double feedback, double maximumDelayTime)
{
    (void)maximumDelayTime; // the lines always hold 10 seconds
    return create(input, {time, feedback});
}
