/*
 * Builds the filter node from four starting values, which are matched to parameters by position,
 * so their order must follow addresses 0 to 3.
 */
#include "Sonorix/Nodes/Effects/Filters/SXRolandTB303Filter.hpp"

std::shared_ptr<SXRolandTB303Filter> SXRolandTB303Filter::make(const std::shared_ptr<SXNode> &input,
                                                               double cutoffFrequency, double resonance,
                                                               double distortion, double resonanceAsymmetry)
{
    return create(input, {cutoffFrequency, resonance, distortion, resonanceAsymmetry});
}
