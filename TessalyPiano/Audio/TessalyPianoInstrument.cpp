/*
 * Builds the piano's nodes, joins them into one signal graph, loads the samples into it and sets
 * the starting values. The constructor runs these steps in a fixed order: wiring needs the nodes
 * to exist, and the noise layer takes its release time from the first piano layer. A piano map
 * that fails to load does not stop construction; the first error is kept in `sampleLoadFailure`
 * for the caller to check.
 */
#include "TessalyPiano/Audio/TessalyPianoInstrument.hpp"

#include "Platform/Foundation/UUID.hpp"
#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXDecimator.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXPeakLimiter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXDCBlock.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"
#include "Sonorix/Nodes/Effects/SXCostelloReverb.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessor.hpp"
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"
#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"
#include "TessalyPiano/DataModel/FileConstants.hpp"

// A missing samples path becomes an empty folder, which the SFZ loader rejects with an error
// instead of reading from the working directory. Played notes and reach keep their defaults, so
// every region is loaded whole.
TessalyPianoInstrument::Assets TessalyPianoInstrument::Assets::fromAssetBundle()
{
    return {FileConstants::samplerInstrumentsPath().value_or(""), FileConstants::assetBundleIdentifier};
}

TessalyPianoInstrument::TessalyPianoInstrument(const Assets &assets)
    : uid(UUID().uuidString()), core(std::make_unique<GeneratorBank>())
{
    layerMixer = SXMixer::make();
    toneFilter = SXToneFilter::make(nullptr, 1000);
    noiseMixer = SXMixer::make();
    crusher = SXBitCrusher::make(nullptr, 8, 10000);
    crushToggler = std::make_shared<BalanceMixer>();
    crushMixer = std::make_shared<BalanceMixer>();
    bitDepthDegrader = SXDecimator::make(nullptr, 0.5, 0, 1);
    distortion = SXTarkelGuitarProcessor::make(nullptr, 5, 0.7, 0, 0, 0, 1);
    distortionMixer = std::make_shared<BalanceMixer>();
    tremolo =
        SXTremolo::make(nullptr, 10, 1, std::make_shared<SXTable>(SXTableType::positiveSine, 0.0f, 4096));
    reverbInputBypass = SXMixer::make();
    reverbOutputAmplifier = SXMixer::make();
    reverb = SXCostelloReverb::make(nullptr, 0.6, 4000);
    postReverbMixer = SXMixer::make();
    verbLimiter = SXPeakLimiter::make(nullptr, 0.012, 0.024, 0);
    masterLimiter = SXCompressor::make(nullptr, -20, 5, 0.001, 0.05, 0);
    masterAttenuator = SXMixer::make();
    masterAmplifier = SXBooster::make(nullptr, 1);
    finalDCBlock = SXDCBlock::make();

    buildChain();

    // Null when the notes are unknown, which makes the loader read every region.
    const PlayedNotes *notes = assets.playedNotes ? &*assets.playedNotes : nullptr;
    // An unbounded reach is infinity and stays so after these additions, so samples are then read
    // whole even when the notes are known. With a bounded one, 2 semitones from the controls
    // become 2.25 with the default vibrato.
    for (const auto &[sampler, map] : {std::pair{core->sampler1.get(), firstLayerMap},
                                       std::pair{core->sampler2.get(), secondLayerMap}}) {
        // The mod wheel's vibrato swings a full depth either way.
        const VoiceReach reach{assets.controlsReach.releaseSeconds + sampler->releaseHoldDuration(),
                               assets.controlsReach.semitonesUp + vibratoSemitones};
        // The loader starts by unloading every sample, so the voices stay stopped until it has
        // rebuilt the key map. They are restarted after a failed load too.
        sampler->stopAllVoices();
        auto failure = loadSfzWithEmbeddedSpacesInSampleNames(*sampler, assets.sampleFolder, map, notes, reach);
        if (failure && !sampleLoadFailure) {
            sampleLoadFailure = std::move(failure);
        }
        sampler->restartVoices();
    }

    applyInitialSettings();

    // The release is copied from the first layer once, here; this code does not carry later
    // changes over to the noise.
    core->buildSamplerMap(*core->noiseSampler, noiseFolder, assets.bundleIdentifier, "wav", true, 0, 0, 1,
                          core->sampler1->releaseDuration(), noiseLoopLength);
}

void TessalyPianoInstrument::buildChain()
{
    core->sampler1 >> layerMixer;
    core->sampler2 >> layerMixer;
    core->noiseSampler >> layerMixer;
    layerMixer >> distortion;

    // In each balance mixer, input 1 takes the signal from before an effect and input 2 the signal
    // after it.
    layerMixer >> distortionMixer->input1Attenuator();
    distortion >> distortionMixer->input2Attentuator();

    distortionMixer >> crusher;
    crusher >> bitDepthDegrader;

    distortionMixer >> crushMixer->input1Attenuator();
    bitDepthDegrader >> crushMixer->input2Attentuator();

    // The toggler's first input bypasses both the crusher and the degrader.
    distortionMixer >> crushToggler->input1Attenuator();
    crushMixer >> crushToggler->input2Attentuator();

    crushToggler >> toneFilter;
    toneFilter >> tremolo;

    // The signal splits here: the direct path reaches `postReverbMixer` untouched, so the volume
    // of `reverbInputBypass` changes only what enters the reverb.
    tremolo >> reverbInputBypass;
    tremolo >> postReverbMixer;

    reverbInputBypass >> reverb;
    reverb >> verbLimiter;
    verbLimiter >> reverbOutputAmplifier;
    reverbOutputAmplifier >> postReverbMixer;

    postReverbMixer >> masterLimiter;
    masterLimiter >> masterAttenuator;
    masterAttenuator >> masterAmplifier;
    masterAmplifier >> finalDCBlock;
}

void TessalyPianoInstrument::applyInitialSettings()
{
    core->sampler1->setRestartVoiceLFO(false);
    core->sampler2->setRestartVoiceLFO(false);
    tremolo->setDepth(0);
    // The third is rounded as a float before widening, giving about 3.33333343 rather than the
    // double nearest 10/3.
    tremolo->setFrequency(10 * double(1.0f / 3.0f));
    toneFilter->setHalfPowerPoint(22000);
    crushToggler->setBalance(0);
    crusher->setSampleRate(44100);
    bitDepthDegrader->setMix(0);
    bitDepthDegrader->setRounding(0);
    bitDepthDegrader->setDecimation(0);
    distortionMixer->setBalance(0);
    reverbInputBypass->setVolume(0);
    // Comes to 0.74, replacing the 0.6 given at construction.
    reverb->setFeedback(0.5 + 0.48 * 0.5);
    verbLimiter->setAttackDuration(0.001);
    verbLimiter->setDecayDuration(0.01);
    verbLimiter->setPreGain(3);
    masterLimiter->setAttackDuration(0.001);
    masterLimiter->setMasterGain(14);
    masterLimiter->setHeadRoom(6);
    masterLimiter->setDryWetMix(1);
    masterAmplifier->setGain(1);
    distortion->setPostGain(1);
    distortion->setPreGain(1.5);
    distortion->setLowGain(1);
    distortion->setMidGain(1);
    distortion->setHighGain(1);
}
