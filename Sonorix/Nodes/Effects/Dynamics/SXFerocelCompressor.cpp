/*
 * Creates the node around its unit and passes value changes on to it. After make has instantiated
 * the unit, it looks up the parameter handles and then writes the starting values through the
 * unit's direct setters. Later numeric changes go through update, which receives the stored value,
 * the handle and a direct setter. The rage switch has no parameter in the tree, so it goes
 * straight to the unit.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXFerocelCompressor.hpp"

std::shared_ptr<SXFerocelCompressor> SXFerocelCompressor::make(const std::shared_ptr<SXNode> &input,
                                                               double ratio, double threshold,
                                                               double attackDuration, double releaseDuration,
                                                               double rage, bool rageIsOn)
{
    auto node = std::make_shared<SXFerocelCompressor>(
        Key{}, Values{ratio, threshold, attackDuration, releaseDuration, rage, rageIsOn});
    // Has to come first: the tree lookup and the internalAU access below both depend on it.
    instantiate(node, input);
    auto tree = node->parameterTreeOrLog();
    // Without a tree the node is still returned, with its handles null and its starting values
    // held only in values_.
    if (!tree) {
        return node;
    }
    // Found by text, so these keys must match the identifiers in the unit's parameter table.
    node->ratioParameter = parameterForKey(*tree, "ratio");
    node->thresholdParameter = parameterForKey(*tree, "threshold");
    node->attackDurationParameter = parameterForKey(*tree, "attackDuration");
    node->releaseDurationParameter = parameterForKey(*tree, "releaseDuration");
    node->rageParameter = parameterForKey(*tree, "rage");
    SXFerocelCompressorAudioUnit &unit = *node->internalAU;
    // The kernel clamps these while values_ keeps the originals: with the default attack of 0.1,
    // the kernel holds 20 and attackDuration() still answers 0.1.
    unit.setRatio(float(ratio));
    unit.setThreshold(float(threshold));
    unit.setAttackDuration(float(attackDuration));
    unit.setReleaseDuration(float(releaseDuration));
    unit.setRage(float(rage));
    unit.setRageIsOn(rageIsOn);
    return node;
}

void SXFerocelCompressor::setRatio(double value)
{
    update(values_.ratio, value, ratioParameter, [this](float v) { internalAU->setRatio(v); });
}

void SXFerocelCompressor::setThreshold(double value)
{
    update(values_.threshold, value, thresholdParameter, [this](float v) { internalAU->setThreshold(v); });
}

void SXFerocelCompressor::setAttackDuration(double value)
{
    update(values_.attackDuration, value, attackDurationParameter,
           [this](float v) { internalAU->setAttackDuration(v); });
}

void SXFerocelCompressor::setReleaseDuration(double value)
{
    update(values_.releaseDuration, value, releaseDurationParameter,
           [this](float v) { internalAU->setReleaseDuration(v); });
}

void SXFerocelCompressor::setRage(double value)
{
    update(values_.rage, value, rageParameter, [this](float v) { internalAU->setRage(v); });
}

void SXFerocelCompressor::setRageIsOn(bool on)
{
    // Before a unit exists, only the node's own copy changes.
    if (internalAU) {
        internalAU->setRageIsOn(on);
    }
    values_.rageIsOn = on;
}
