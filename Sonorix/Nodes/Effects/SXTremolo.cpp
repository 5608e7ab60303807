/*
 * Builds a tremolo node, copies its waveform table into the unit sample by sample and applies the
 * starting frequency and depth.
 */
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"

std::shared_ptr<SXTremolo> SXTremolo::make(const std::shared_ptr<SXNode> &input, double frequency,
                                           double depth, std::shared_ptr<SXTable> waveform)
{
    auto node = std::make_shared<SXTremolo>(Key{}, frequency, depth);
    instantiate(node, input, [waveform](SXTremolo &self) {
        if (!self.internalAU || !waveform) {
            return;
        }
        // The size comes first: the DSP ignores values written while it has no table or beyond the
        // table's end.
        self.internalAU->setupWaveform(int32_t(waveform->count()));
        for (int64_t i = 0; i < waveform->count(); ++i) {
            self.internalAU->setWaveformValue((*waveform)[i], uint32_t(i));
        }
    });
    auto tree = node->parameterTreeOrLog();
    // Without a tree the handles stay null and the unit is left alone.
    if (!tree) {
        return node;
    }
    node->frequencyParameter = parameterForKey(*tree, "frequency");
    node->depthParameter = parameterForKey(*tree, "depth");
    // Sets the starting values directly instead of ramping to them.
    node->internalAU->setParameterImmediatelyWithAddress(SXTremoloDSP::frequency, float(frequency));
    node->internalAU->setParameterImmediatelyWithAddress(SXTremoloDSP::depth, float(depth));
    return node;
}
