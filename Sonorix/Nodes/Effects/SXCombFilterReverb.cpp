/*
 * Builds the comb node with one live value, the reverb duration; the loop duration reaches the
 * unit separately as a constant.
 */
#include "Sonorix/Nodes/Effects/SXCombFilterReverb.hpp"

std::shared_ptr<SXCombFilterReverb> SXCombFilterReverb::make(const std::shared_ptr<SXNode> &input,
                                                             double reverbDuration, double loopDuration)
{
    return create(input, {reverbDuration}, [loopDuration](SXCombFilterReverbAudioUnit &unit) {
        unit.initializeConstant(float(loopDuration));
    });
}
