/*
 * Keeps the delay's settings as seconds, fractions and hertz, and passes them to the system unit,
 * which takes feedback and mix in percent. make builds the node, connects the input and sends the
 * first values; after that each setter updates the stored value and the unit together. Presets go
 * through the setters and so obey the same limits.
 */
#include "Sonorix/Nodes/Effects/Delay/SXDelay.hpp"

#include <algorithm>
#include <cstdio>

namespace {
// 0.204 becomes 20.4.
float percentOf(double fraction)
{
    return float(fraction) * 100.0f;
}
} // namespace

std::shared_ptr<SXDelay> SXDelay::make(const std::shared_ptr<SXNode> &input, double time, double feedback,
                                       double lowPassCutoff, double dryWetMix)
{
    auto node = std::make_shared<SXDelay>(Key{}, time, feedback, lowPassCutoff, dryWetMix);
    if (input) {
        input->connect(std::static_pointer_cast<SXInput>(node));
    }
    const auto &unit = node->delayAU_;
    // The constructor only stores the values, so the unit first receives them here.
    unit->setDelayTime(time);
    unit->setFeedback(percentOf(feedback));
    unit->setLowPassCutoff(float(lowPassCutoff));
    unit->setWetDryMix(percentOf(std::clamp(dryWetMix, 0.0, 1.0)));
    return node;
}

// The base creates the unit and delayAU_ is then fetched back from it, so both pointers name one
// object. This relies on SXNode being initialised before the members.
SXDelay::SXDelay(Key, double time, double feedback, double lowPassCutoff, double dryWetMix)
    : SXNode(std::static_pointer_cast<AVAudioUnit>(AVAudioUnitDelay::make()), true), SXMixToggle(0.5),
      delayAU_(std::static_pointer_cast<AVAudioUnitDelay>(avAudioUnit())), time_(time), feedback_(feedback),
      lowPassCutoff_(lowPassCutoff), dryWetMix_(dryWetMix)
{
}

void SXDelay::setTime(double time)
{
    time_ = std::max(time, 0.0);
    delayAU_->setDelayTime(time_);
}

void SXDelay::setFeedback(double feedback)
{
    feedback_ = std::clamp(feedback, 0.0, 1.0);
    delayAU_->setFeedback(percentOf(feedback_));
}

void SXDelay::setLowPassCutoff(double cutoff)
{
    lowPassCutoff_ = std::max(cutoff, 0.0);
    delayAU_->setLowPassCutoff(float(lowPassCutoff_));
}

void SXDelay::setDryWetMix(double mix)
{
    // Kept unclamped: after 1.5 the getter returns 1.5 while the unit is at 100 percent.
    dryWetMix_ = mix;
    delayAU_->setWetDryMix(percentOf(std::clamp(mix, 0.0, 1.0)));
}

void SXDelay::applyPreset(double time, double feedback, double lowPassCutoff, double dryWetMix)
{
    setTime(time);
    setFeedback(feedback);
    setLowPassCutoff(lowPassCutoff);
    setDryWetMix(dryWetMix);
}

void SXDelay::presetShortDelay()
{
    // The unit receives 0.125 s, 20.4 percent, 5,077.644 Hz and 10 percent.
    applyPreset(0.125, 0.204, 5077.644, 0.1);
}

void SXDelay::presetDenseLongDelay()
{
    applyPreset(0.795, 0.9, 5453.823, 0.924);
}

void SXDelay::presetElectricCircuitsDelay()
{
    applyPreset(0.025, 0.797, 13960.832, 0.747);
}

void SXDelay::printCurrentValuesAsPreset() const
{
    // The text is a Swift function. Values are rounded to three decimals, so a pasted preset can
    // differ slightly from the current settings.
    std::printf("public func presetSomeNewDelay() {\n");
    std::printf("    time = %0.3f\n", time_);
    std::printf("    feedback = %0.3f\n", feedback_);
    std::printf("    lowPassCutoff = %0.3f\n", lowPassCutoff_);
    std::printf("    dryWetMix = %0.3f\n", dryWetMix_);
    std::printf("}\n\n");
    // Shows the text at once even where standard output is buffered.
    std::fflush(stdout);
}
