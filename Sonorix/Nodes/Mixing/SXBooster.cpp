#include "Sonorix/Nodes/Mixing/SXBooster.hpp"

#include <cmath>

std::shared_ptr<SXBooster> SXBooster::make(const std::shared_ptr<SXNode> &input, double gain)
{
    // `gain` holds what both channels were given, so that a later set of the same value is
    // rightly skipped and a set of another value is not.
    auto booster = create(input, {gain, gain});
    booster->gain_ = gain;
    return booster;
}

void SXBooster::pushInitialValues()
{
    SXKernelNode::pushInitialValues();
    const auto &unit = kernelUnit();
    unit->setParameterImmediatelyWithAddress(SXBoosterDSP::rampDuration, AUValue(rampDuration()));
    const auto type = static_cast<int>(rampType_);
    internalAU()->rampType = type;
    unit->setParameterWithAddress(SXBoosterDSP::rampType, AUValue(type));
}

void SXBooster::setGain(double gain)
{
    if (gain != gain_) {
        sendRamped(0, gain);
        sendRamped(1, gain);
    }
    gain_ = gain;
}

double SXBooster::dB() const
{
    return 20.0 * std::log10(gain_);
}

void SXBooster::setDB(double decibels)
{
    setGain(std::pow(10.0, decibels / 20.0));
}

void SXBooster::setRampType(SXSettings::RampType type)
{
    const auto raw = static_cast<int>(type);
    if (const auto unit = internalAU()) {
        unit->rampType = raw;
        unit->setParameterWithAddress(SXBoosterDSP::rampType, AUValue(raw));
    }
    rampType_ = type;
}
