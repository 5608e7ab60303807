/*
 * Builds a limiter by having the base class wire the mixers and the unit, then writes the three
 * values to unit parameters 0, 1 and 2. The constructor stores and sends them as given, while the
 * setters go through send(), so a later getter returns the limited value.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXPeakLimiter.hpp"

std::shared_ptr<SXPeakLimiter> SXPeakLimiter::make(const std::shared_ptr<SXNode> &input,
                                                   double attackDuration, double decayDuration,
                                                   double preGain)
{
    return std::make_shared<SXPeakLimiter>(Key{}, input, attackDuration, decayDuration, preGain);
}

SXPeakLimiter::SXPeakLimiter(Key, const std::shared_ptr<SXNode> &input, double attackDuration,
                             double decayDuration, double preGain)
    : SXSystemEffectWrapper(wire(ComponentDescription, input), InputMixerOnDetach::leaves),
      attackDuration_(attackDuration), decayDuration_(decayDuration), preGain_(preGain)
{
    au().setParameter(0, float(attackDuration_));
    au().setParameter(1, float(decayDuration_));
    au().setParameter(2, float(preGain_));
}

void SXPeakLimiter::setAttackDuration(double value)
{
    attackDuration_ = send(0, value, 0.001, 0.03);
}

void SXPeakLimiter::setDecayDuration(double value)
{
    decayDuration_ = send(1, value, 0.001, 0.06);
}

void SXPeakLimiter::setPreGain(double value)
{
    // A value of 55 is sent and stored as 40.
    preGain_ = send(2, value, -40, 40);
}
