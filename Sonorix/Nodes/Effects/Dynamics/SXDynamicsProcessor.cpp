/*
 * Controls the system dynamics unit through seven parameters: addresses 0 to 3 are stored here, 4
 * to 6 in the wrapper. Construction writes all seven exactly as given. Later changes go through
 * send together with the parameter's limits, and the member keeps what send returns, so a getter
 * may answer with something other than the value passed in.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicsProcessor.hpp"

std::shared_ptr<SXDynamicsProcessor>
SXDynamicsProcessor::make(const std::shared_ptr<SXNode> &input, double threshold, double headRoom,
                          double expansionRatio, double expansionThreshold, double attackDuration,
                          double releaseDuration, double masterGain, double, double, double)
{
    // The last three arguments have no names and end here; only the seven settings and the input
    // go on.
    return std::make_shared<SXDynamicsProcessor>(Key{}, input, threshold, headRoom, expansionRatio,
                                                 expansionThreshold, attackDuration, releaseDuration,
                                                 masterGain);
}

// The base wires the input and stores the times and gain before the body runs. The attack range
// 0.001 … 0.3 is kept for later setAttackDuration calls and does not limit the starting value.
SXDynamicsProcessor::SXDynamicsProcessor(Key, const std::shared_ptr<SXNode> &input, double threshold,
                                         double headRoom, double expansionRatio, double expansionThreshold,
                                         double attackDuration, double releaseDuration, double masterGain)
    : SXDynamicsUnitWrapper(input, InputMixerOnDetach::leaves, {0.001, 0.3}, attackDuration, releaseDuration,
                            masterGain),
      threshold_(threshold), headRoom_(headRoom), expansionRatio_(expansionRatio),
      expansionThreshold_(expansionThreshold)
{
    au().setParameter(0, float(threshold_));
    au().setParameter(1, float(headRoom_));
    au().setParameter(2, float(expansionRatio_));
    au().setParameter(3, float(expansionThreshold_));
    // The base constructor only stores attack, release and master gain; without this call the unit
    // would not receive them.
    sendTimesAndGain();
}

void SXDynamicsProcessor::setThreshold(double value)
{
    // The stored value is send's result, not the argument, so threshold() reports what came out of
    // the limits.
    threshold_ = send(0, value, -100, 20);
}

void SXDynamicsProcessor::setHeadRoom(double value)
{
    headRoom_ = send(1, value, 0.1, 40);
}

void SXDynamicsProcessor::setExpansionRatio(double value)
{
    expansionRatio_ = send(2, value, 1, 50);
}

void SXDynamicsProcessor::setExpansionThreshold(double value)
{
    expansionThreshold_ = send(3, value, -120, 0);
}
