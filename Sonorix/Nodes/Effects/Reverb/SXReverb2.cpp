/*
 * Keeps seven values whose array index is also the parameter identifier, so one `set` and one
 * `send` serve all the setters. The constructor stores the values and places the effect in the
 * engine; `make` then connects the input, fetches the underlying unit and sends every value.
 */
#include "Sonorix/Nodes/Effects/Reverb/SXReverb2.hpp"

#include "Platform/AudioToolbox/AudioUnitParameters.hpp"
#include "Sonorix/Internals/SXManager.hpp"

#include <algorithm>

namespace {
// Low and high limit by parameter index; `set` reads them, `make` does not.
constexpr std::array<std::pair<double, double>, 7> kRanges{{
    {0.0, 1.0}, {-20.0, 20.0}, {0.0001, 1.0}, {0.0001, 1.0}, {0.001, 20.0}, {0.001, 20.0}, {1.0, 1000.0},
}};
} // namespace

std::shared_ptr<SXReverb2> SXReverb2::make(const std::shared_ptr<SXNode> &input, double dryWetMix, double gain,
                                           double minDelayTime, double maxDelayTime, double decayTimeAt0Hz,
                                           double decayTimeAtNyquist, double randomizeReflections)
{
    auto node = std::make_shared<SXReverb2>(
        Key{}, Values{dryWetMix, gain, minDelayTime, maxDelayTime, decayTimeAt0Hz, decayTimeAtNyquist,
                      randomizeReflections});
    if (input) {
        input->connect(std::static_pointer_cast<SXInput>(node));
    }
    node->internalAU_ = node->internalEffect_->audioUnit();
    // `internalAU_` has to be assigned before this loop, or each `send` would return without
    // writing.
    for (std::size_t i = 0; i < node->values_.size(); ++i) {
        node->send(i);
    }
    return node;
}

// The node's own engine node stays the plain one the base makes; the effect is its unit, and
// so its place in the graph.
SXReverb2::SXReverb2(Key, const Values &values)
    : SXMixToggle(kInitialValues[0]), internalEffect_(AVAudioUnitEffect::make(cd)), values_(values)
{
    setAvAudioUnit(internalEffect_);
    // The engine accepts connections only for attached nodes, and `make` connects the input after
    // this.
    SXManager::engine()->attach(internalEffect_);
}

void SXReverb2::set(std::size_t index, double value)
{
    const auto [low, high] = kRanges[index];
    // A gain of 30 is stored as 20. NaN fails both comparisons and is stored unchanged.
    values_[index] = value < low ? low : value > high ? high : value;
    send(index);
}

void SXReverb2::send(std::size_t index) const
{
    if (!internalAU_) {
        return;
    }
    const double value = index == 0 ? values_[index] * 100.0 : values_[index];
    AudioUnitSetParameter(internalAU_.get(), AudioUnitParameterID(index), kAudioUnitScope_Global, 0,
                          AudioUnitParameterValue(value), 0);
}
