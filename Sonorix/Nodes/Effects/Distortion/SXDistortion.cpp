/*
 * Exposes the whole distortion unit through one array, values_, whose index is also the unit's
 * parameter identifier. make() writes the array to the unit once. After that the named setters,
 * the preset and the mix toggle go through set(), which looks up the limits and scale in kRanges
 * and keeps the array equal to what was sent.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXDistortion.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <string>

namespace {
struct Range {
    // Limits are in the node's own units and apply before the scale, so a row {0, 1, 100} accepts
    // 0 to 1 and sends 0 to 100.
    double minimum, maximum, scale;
};
// By identifier: the setter's limits and the factor to the unit's value.
constexpr std::array<Range, 16> kRanges{{
    {0.1, 500, 1},
    {0.1, 50, 1},
    {0, 1, 100},
    {0, 1, 100},
    {0, 1, 100},
    {0, 1, 100},
    {0, 1, 100},
    {0, 1, 100},
    {0, 1, 100},
    {0, 1, 100},
    {0.5, 8000, 1},
    {0.5, 8000, 1},
    {0, 1, 100},
    {0, 1, 100},
    {-80, 20, 1},
    {0, 1, 100},
}};
} // namespace

std::shared_ptr<SXDistortion> SXDistortion::make(const std::shared_ptr<SXNode> &input, const Values &values)
{
    auto node = std::make_shared<SXDistortion>(Key{}, values);
    node->connectInput(input);
    // The index picks the value, its scale and the unit parameter together, so the three orders
    // must stay the same. Only the scale is used here, not the limits: a delayMix of 0.5 is sent
    // as 50 and a softClipGain of -6 as -6.
    for (std::size_t id = 0; id < values.size(); ++id) {
        node->au().setParameter(AudioUnitParameterID(id), float(node->values_[id] * kRanges[id].scale));
    }
    return node;
}

std::shared_ptr<SXDistortion> SXDistortion::make(const std::shared_ptr<SXNode> &input, double delay,
                                                 double decay, double delayMix, double decimation,
                                                 double rounding, double decimationMix, double linearTerm,
                                                 double squaredTerm, double cubicTerm, double polynomialMix,
                                                 double ringModFreq1, double ringModFreq2,
                                                 double ringModBalance, double ringModMix,
                                                 double softClipGain, double finalMix)
{
    // Values is filled by position and each argument is a double, so a swapped pair would still
    // compile and reach the wrong parameter.
    return make(input, Values{delay, decay, delayMix, decimation, rounding, decimationMix, linearTerm,
                              squaredTerm, cubicTerm, polynomialMix, ringModFreq1, ringModFreq2,
                              ringModBalance, ringModMix, softClipGain, finalMix});
}

SXDistortion::SXDistortion(Key, const Values &values) : SXDistortionUnitNode(0.5), values_(values) {}

void SXDistortion::set(Parameter parameter, double value)
{
    const auto id = std::size_t(parameter);
    const Range &r = kRanges[id];
    // The limited value is stored, not the requested one: setDelayMix(1.5) keeps 1 and sends 100.
    values_[id] = send(AudioUnitParameterID(id), value, r.minimum, r.maximum, r.scale);
}

// Decimation and ring-modulator settings are not touched, so the resulting sound still depends on
// what they were before the call.
void SXDistortion::presetInfiniteDistortionWall()
{
    setDelay(475.776);
    setDecay(40.579);
    setDelayMix(0.82);
    setLinearTerm(0.76);
    setSquaredTerm(0.729);
    setCubicTerm(1.0);
    setPolynomialMix(0.5);
    setSoftClipGain(-8.441);
    setFinalMix(0.798);
}

void SXDistortion::printCurrentValuesAsPreset() const
{
    // Holds the same nine parameters that presetInfiniteDistortionWall() sets; a parameter added
    // to one needs adding to the other for the logged text to stay complete.
    static constexpr std::pair<const char *, Parameter> kPresetValues[] = {
        {"delay", Parameter::delay},
        {"decay", Parameter::decay},
        {"delayMix", Parameter::delayMix},
        {"linearTerm", Parameter::linearTerm},
        {"squaredTerm", Parameter::squaredTerm},
        {"cubicTerm", Parameter::cubicTerm},
        {"polynomialMix", Parameter::polynomialMix},
        {"softClipGain", Parameter::softClipGain},
        {"finalMix", Parameter::finalMix},
    };
    SXLog({"public func presetSomeNewDistortion() {"});
    for (const auto &[name, parameter] : kPresetValues) {
        SXLog({SXPresetLine(name, value(parameter))});
    }
    SXLog({"}\n"});
}
