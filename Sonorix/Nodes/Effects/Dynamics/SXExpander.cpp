/*
 * Runs the system dynamics unit as an expander, writing just addresses 2 and 3 itself and leaving
 * 4 to 6 to the wrapper. As in the dynamics processor, starting values go out unlimited, while the
 * setters pass limits to send and store its result.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXExpander.hpp"

std::shared_ptr<SXExpander> SXExpander::make(const std::shared_ptr<SXNode> &input, double, double,
                                             double expansionRatio, double expansionThreshold,
                                             double attackDuration, double releaseDuration, double masterGain,
                                             double, double, double)
{
    // The argument order matches the dynamics processor's make, so the expansion ratio is the
    // fourth argument although it is the first setting used.
    return std::make_shared<SXExpander>(Key{}, input, expansionRatio, expansionThreshold, attackDuration,
                                        releaseDuration, masterGain);
}

// The range 0.0001 … 0.2 governs later attack changes only. Unlike the dynamics processor, this
// node asks for its input mixer to stay on detach.
SXExpander::SXExpander(Key, const std::shared_ptr<SXNode> &input, double expansionRatio,
                       double expansionThreshold, double attackDuration, double releaseDuration,
                       double masterGain)
    : SXDynamicsUnitWrapper(input, InputMixerOnDetach::stays, {0.0001, 0.2}, attackDuration, releaseDuration,
                            masterGain),
      expansionRatio_(expansionRatio), expansionThreshold_(expansionThreshold)
{
    au().setParameter(2, float(expansionRatio_));
    au().setParameter(3, float(expansionThreshold_));
    // Needed for addresses 4 to 6, which the base constructor stores without sending.
    sendTimesAndGain();
}

void SXExpander::setExpansionRatio(double value)
{
    expansionRatio_ = send(2, value, 1, 50);
}

// A threshold in dB, limited to the unit's threshold range: −10 dB stays −10 dB.
void SXExpander::setExpansionThreshold(double value)
{
    expansionThreshold_ = send(3, value, -120, 0);
}
