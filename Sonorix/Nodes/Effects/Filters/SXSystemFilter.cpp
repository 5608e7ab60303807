/*
 * Wires the input to a system filter unit through the base, then keeps the starting values and
 * limits.
 */
#include "Sonorix/Nodes/Effects/Filters/SXSystemFilter.hpp"

SXSystemFilter::SXSystemFilter(const AudioComponentDescription &description,
                               const std::shared_ptr<SXNode> &input, double cutoffFrequency, double second,
                               Limits cutoffLimits, Limits secondLimits)
    : SXSystemEffectWrapper(wire(description, input), InputMixerOnDetach::leaves),
      cutoffFrequency_(cutoffFrequency), second_(second), cutoffLimits_(cutoffLimits),
      secondLimits_(secondLimits)
{
    // The unit gets the values narrowed to float, while the getters keep returning the stored
    // doubles.
    au().setParameter(0, float(cutoffFrequency_));
    au().setParameter(1, float(second_));
}
