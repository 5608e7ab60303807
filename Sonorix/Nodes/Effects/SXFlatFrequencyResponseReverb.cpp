/*
 * Builds the reverb node from one live parameter and one constant handed to its unit.
 */
#include "Sonorix/Nodes/Effects/SXFlatFrequencyResponseReverb.hpp"

std::shared_ptr<SXFlatFrequencyResponseReverb>
SXFlatFrequencyResponseReverb::make(const std::shared_ptr<SXNode> &input, double reverbDuration,
                                    double loopDuration)
{
    return create(input, {reverbDuration}, [loopDuration](SXFlatFrequencyResponseReverbAudioUnit &unit) {
        // The modules read the loop time only at init, so it travels as the constant and not as a
        // ramped parameter.
        unit.initializeConstant(float(loopDuration));
    });
}
