/*
 * Keeps attack, release and master gain for the nodes built on the system dynamics unit. The
 * constructor sends nothing; a derived constructor has to call sendTimesAndGain itself. Later
 * changes go through send with fixed limits, except attack, whose limits the derived node
 * supplies.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicsUnitWrapper.hpp"

SXDynamicsUnitWrapper::SXDynamicsUnitWrapper(const std::shared_ptr<SXNode> &input,
                                             InputMixerOnDetach inputMixerOnDetach, AttackRange attackRange,
                                             double attackDuration, double releaseDuration, double masterGain)
    : SXSystemEffectWrapper(wire(ComponentDescription, input), inputMixerOnDetach), attackRange_(attackRange),
      attackDuration_(attackDuration), releaseDuration_(releaseDuration), masterGain_(masterGain)
{
}

void SXDynamicsUnitWrapper::setAttackDuration(double value)
{
    attackDuration_ = send(4, value, attackRange_.minimum, attackRange_.maximum);
}

void SXDynamicsUnitWrapper::setReleaseDuration(double value)
{
    releaseDuration_ = send(5, value, 0.01, 3);
}

void SXDynamicsUnitWrapper::setMasterGain(double value)
{
    masterGain_ = send(6, value, -40, 40);
}

void SXDynamicsUnitWrapper::sendTimesAndGain() const
{
    // No limits apply here: a starting attack of 0.5 goes out as 0.5 even where the setter's range
    // ends at 0.3.
    au().setParameter(4, float(attackDuration_));
    au().setParameter(5, float(releaseDuration_));
    au().setParameter(6, float(masterGain_));
}
