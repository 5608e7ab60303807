/*
 * Passes the four values to the inherited create in the row order of the parameter table (ratio,
 * threshold, attack, release), so changing the order here would assign them to the wrong
 * parameters.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicRangeCompressor.hpp"

std::shared_ptr<SXDynamicRangeCompressor> SXDynamicRangeCompressor::make(const std::shared_ptr<SXNode> &input,
                                                                         double ratio, double threshold,
                                                                         double attackDuration,
                                                                         double releaseDuration)
{
    return create(input, {ratio, threshold, attackDuration, releaseDuration});
}
