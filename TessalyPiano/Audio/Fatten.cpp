/*
 * Wires one input mixer into a dry and a wet path, making each stage before the one that takes it
 * as input, and gives out the cross-fader's node as its own.
 */
#include "TessalyPiano/Audio/Fatten.hpp"

Fatten::Fatten()
{
    inputMixer_ = SXMixer::make();
    delay_ = SXDelay::make(inputMixer_, 0.04, 0.5, 15000, 1);
    pannedDelay_ = SXPanner::make(delay_, 1);
    pannedSource_ = SXPanner::make(inputMixer_, -1);
    wet_ = SXMixer::make({pannedDelay_, pannedSource_});
    dryWetMix_ = std::make_shared<SXDryWetMixer>(inputMixer_, wet_, 0);
    setAvAudioNode(dryWetMix_->avAudioNode());
}
