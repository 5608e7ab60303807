/*
 * Wraps AVAudioUnitTimePitch in a node that keeps rate, pitch and overlap as doubles beside the
 * unit's floats. The setters limit a value, store it and pass it on, while make stores and passes
 * its start values as given.
 */
#include "Sonorix/Nodes/Effects/TimePitch/SXTimePitch.hpp"

#include <algorithm>

namespace {
// Raised to the lower bound first, then lowered to the upper.
double limited(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}
} // namespace

std::shared_ptr<SXTimePitch> SXTimePitch::make(const std::shared_ptr<SXNode> &input, double rate, double pitch,
                                               double overlap)
{
    auto node = std::make_shared<SXTimePitch>(Key{}, rate, pitch, overlap);
    if (input) {
        // Connecting needs a shared pointer to the node, so it happens here and not in the
        // constructor.
        input->connect(std::static_pointer_cast<SXInput>(node));
    }
    node->timePitchAU_->setRate(float(rate));
    node->timePitchAU_->setPitch(float(pitch));
    node->timePitchAU_->setOverlap(float(overlap));
    return node;
}

// The base is built first, so avAudioUnit() can already return the unit, kept here under its
// concrete type.
SXTimePitch::SXTimePitch(Key, double rate, double pitch, double overlap)
    : SXNode(std::static_pointer_cast<AVAudioUnit>(AVAudioUnitTimePitch::make()), true),
      timePitchAU_(std::static_pointer_cast<AVAudioUnitTimePitch>(avAudioUnit())), rate_(rate), pitch_(pitch),
      overlap_(overlap)
{
}

void SXTimePitch::setRate(double rate)
{
    // The bounds are 1/32 and 32, so a rate of 50 is stored as 32.
    rate_ = limited(rate, 0.03125, 32.0);
    timePitchAU_->setRate(float(rate_));
}

void SXTimePitch::setPitch(double pitch)
{
    // In cents: 2400 is two octaves either way.
    pitch_ = limited(pitch, -2400.0, 2400.0);
    timePitchAU_->setPitch(float(pitch_));
}

void SXTimePitch::setOverlap(double overlap)
{
    // A request for 1 is stored, and read back, as 3.
    overlap_ = limited(overlap, 3.0, 32.0);
    timePitchAU_->setOverlap(float(overlap_));
}
