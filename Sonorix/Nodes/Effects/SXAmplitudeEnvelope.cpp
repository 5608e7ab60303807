/*
 * Forwards the four settings to `create` in table order, attack, decay, sustain, release, which is
 * the order the accessors index by.
 */
#include "Sonorix/Nodes/Effects/SXAmplitudeEnvelope.hpp"

std::shared_ptr<SXAmplitudeEnvelope> SXAmplitudeEnvelope::make(const std::shared_ptr<SXNode> &input,
                                                               double attackDuration, double decayDuration,
                                                               double sustainLevel, double releaseDuration)
{
    return create(input, {attackDuration, decayDuration, sustainLevel, releaseDuration});
}
