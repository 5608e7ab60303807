/*
 * Builds a reverb node from its ten start values.
 */
#include "Sonorix/Nodes/Effects/SXZitaReverb.hpp"

std::shared_ptr<SXZitaReverb> SXZitaReverb::make(const std::shared_ptr<SXNode> &input, double predelay,
                                                 double crossoverFrequency, double lowReleaseTime,
                                                 double midReleaseTime, double dampingFrequency,
                                                 double equalizerFrequency1, double equalizerLevel1,
                                                 double equalizerFrequency2, double equalizerLevel2,
                                                 double dryWetMix)
{
    // The list follows the address order of SXZitaReverbParameters, because the node reads
    // value(0) as the predelay and value(9) as the mix; two swapped entries would still compile
    // and exchange two settings.
    return create(input,
                  {predelay, crossoverFrequency, lowReleaseTime, midReleaseTime, dampingFrequency,
                   equalizerFrequency1, equalizerLevel1, equalizerFrequency2, equalizerLevel2, dryWetMix});
}
