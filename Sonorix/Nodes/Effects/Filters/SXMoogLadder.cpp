/*
 * Creates the ladder node, with cutoff in slot 0 and resonance in slot 1.
 */
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"

std::shared_ptr<SXMoogLadder> SXMoogLadder::make(const std::shared_ptr<SXNode> &input, double cutoffFrequency,
                                                 double resonance)
{
    return create(input, {cutoffFrequency, resonance});
}
