#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"

std::shared_ptr<SXCompressor> SXCompressor::make(const std::shared_ptr<SXNode> &input, double threshold,
                                                 double headRoom, double attackDuration,
                                                 double releaseDuration, double masterGain)
{
    return std::make_shared<SXCompressor>(Key{}, input, threshold, headRoom, attackDuration, releaseDuration,
                                          masterGain);
}

// The input reaches the input mixer once and the input mixer each gain mixer once, so a
// stopped compressor passes its input at unity gain.
SXCompressor::SXCompressor(Key, const std::shared_ptr<SXNode> &input, double threshold, double headRoom,
                           double attackDuration, double releaseDuration, double masterGain)
    : SXDynamicsUnitWrapper(input, InputMixerOnDetach::stays, {0.0001, 0.2}, attackDuration, releaseDuration,
                            masterGain),
      threshold_(threshold), headRoom_(headRoom)
{
    au().setParameter(0, float(threshold_));
    au().setParameter(1, float(headRoom_));
    sendTimesAndGain();
}

void SXCompressor::setThreshold(double value)
{
    threshold_ = send(0, value, -40, 20);
}

void SXCompressor::setHeadRoom(double value)
{
    headRoom_ = send(1, value, 0.1, 40);
}
