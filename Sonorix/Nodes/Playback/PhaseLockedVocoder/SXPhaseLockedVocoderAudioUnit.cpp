/*
 * Binds the vocoder kernel to an audio unit: the unit's set-up builds a tree of three rampable
 * parameters whose addresses and bounds come from the kernel's own constants, so both sides agree
 * on them. initDSP() supplies the kernel for a given rate and channel count. The ramp duration,
 * address 3, has no parameter in the tree.
 */
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderAudioUnit.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderDSP.hpp"

#include <vector>

std::unique_ptr<SXDSPBase> SXPhaseLockedVocoderAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createPhaseLockedVocoderDSP(int32_t(channelCount), sampleRate);
}

void SXPhaseLockedVocoderAudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                                                 AudioComponentInstantiationOptions options)
{
    SXGeneratorAudioUnitBase::initWithComponentDescription(description, options);
    constexpr AudioUnitParameterOptions flags =
        kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_CanRamp;
    using Kernel = SXPhaseLockedVocoderDSP;
    const std::vector<std::shared_ptr<AUParameter>> parameters = {
        parameterWithIdentifier("position", "Position", Kernel::position, Kernel::minimum[0], Kernel::maximum[0],
                                AudioUnitParameterUnit::Generic, flags),
        parameterWithIdentifier("amplitude", "Amplitude", Kernel::amplitude, Kernel::minimum[1],
                                Kernel::maximum[1], AudioUnitParameterUnit::Generic, flags),
        parameterWithIdentifier("pitchRatio", "Pitch Ratio", Kernel::pitchRatio, Kernel::minimum[2],
                                Kernel::maximum[2], AudioUnitParameterUnit::Generic, flags),
    };
    setParameterTree(treeWithChildren(parameters));
    // Set once the tree holds the parameters; the vector's order matches addresses 0 to 2.
    // Amplitude 0 keeps a fresh unit silent until a caller raises it.
    parameters[0]->setValue(0);
    parameters[1]->setValue(0);
    parameters[2]->setValue(1);
}
