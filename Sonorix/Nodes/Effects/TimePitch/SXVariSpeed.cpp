#include "Sonorix/Nodes/Effects/TimePitch/SXVariSpeed.hpp"

#include <algorithm>

std::shared_ptr<SXVariSpeed> SXVariSpeed::make(const std::shared_ptr<SXNode> &input, double rate)
{
    auto node = std::make_shared<SXVariSpeed>(Key{}, rate);
    if (input) {
        input->connect(std::static_pointer_cast<SXInput>(node));
    }
    node->variSpeedAU_->setRate(float(rate));
    return node;
}

SXVariSpeed::SXVariSpeed(Key, double rate)
    : SXNode(std::static_pointer_cast<AVAudioUnit>(AVAudioUnitVarispeed::make()), true),
      variSpeedAU_(std::static_pointer_cast<AVAudioUnitVarispeed>(avAudioUnit())), rate_(rate), lastKnownRate_(rate)
{
}

void SXVariSpeed::setRate(double rate)
{
    rate_ = std::min(std::max(rate, 0.25), 4.0);
    variSpeedAU_->setRate(float(rate_));
}

// Acting only on a change of state: a second stop would otherwise remember 1, and a start on
// a running node would undo a rate set since.
void SXVariSpeed::start()
{
    if (!isStarted()) {
        setRate(lastKnownRate_);
    }
}

void SXVariSpeed::stop()
{
    if (isStarted()) {
        lastKnownRate_ = rate_;
        setRate(1.0);
    }
}
