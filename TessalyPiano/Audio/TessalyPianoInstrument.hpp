#pragma once

// The piano's fixed signal chain: the generator bank's three samplers summed in the layer
// mixer, then distortion, bit crush, tone filter, tremolo, reverb with its limiter (a branch
// summed with the dry signal), compressor, output attenuator, booster and DC blocker. Built and
// wired once; afterwards only node properties change.

#include "TessalyPiano/Audio/BalanceMixer.hpp"
#include "TessalyPiano/Audio/GeneratorBank.hpp"
#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"

#include <memory>
#include <optional>
#include <string>

class SXBitCrusher;
class SXBooster;
class SXCompressor;
class SXCostelloReverb;
class SXDCBlock;
class SXDecimator;
class SXMixer;
class SXPeakLimiter;
class SXTarkelGuitarProcessor;
class SXToneFilter;
class SXTremolo;

class TessalyPianoInstrument {
  public:
    /// Where the samples come from.
    struct Assets {
        /// The folder of "s700.sfz" and "cs80.sfz"; empty when the asset bundle is missing.
        std::string sampleFolder;
        /// The bundle holding the noise recordings in "Sounds/tessaly".
        std::string bundleIdentifier;
        /// The only notes that will be played (an offline render knows them): the piano layers
        /// load just the regions those keys and velocities sound. None: all.
        std::optional<PlayedNotes> playedNotes = std::nullopt;
        /// What the unit's controls can do to a voice (release, tuning, drift); the
        /// instrument adds its own vibrato and the layers' release hold. With the played
        /// notes it bounds how much of each sample is read.
        VoiceReach controlsReach = {};
        /// The asset bundle found by its configured identifier.
        static Assets fromAssetBundle();
    };

    /// Builds every node, wires the chain and loads the three layers, all before returning.
    explicit TessalyPianoInstrument(const Assets &assets = Assets::fromAssetBundle());
    TessalyPianoInstrument(const TessalyPianoInstrument &) = delete;
    TessalyPianoInstrument &operator=(const TessalyPianoInstrument &) = delete;

    std::string uid;
    std::unique_ptr<GeneratorBank> core;
    std::shared_ptr<SXMixer> layerMixer;
    std::shared_ptr<SXToneFilter> toneFilter;
    /// Never connected.
    std::shared_ptr<SXMixer> noiseMixer;
    std::shared_ptr<SXBitCrusher> crusher;
    std::shared_ptr<BalanceMixer> crushToggler;
    std::shared_ptr<BalanceMixer> crushMixer;
    std::shared_ptr<SXDecimator> bitDepthDegrader;
    std::shared_ptr<SXTarkelGuitarProcessor> distortion;
    std::shared_ptr<BalanceMixer> distortionMixer;
    std::shared_ptr<SXTremolo> tremolo;
    std::shared_ptr<SXMixer> reverbInputBypass;
    std::shared_ptr<SXMixer> reverbOutputAmplifier;
    std::shared_ptr<SXCostelloReverb> reverb;
    std::shared_ptr<SXMixer> postReverbMixer;
    std::shared_ptr<SXPeakLimiter> verbLimiter;
    std::shared_ptr<SXCompressor> masterLimiter;
    std::shared_ptr<SXMixer> masterAttenuator;
    std::shared_ptr<SXBooster> masterAmplifier;
    /// The chain's end: the node the manager's output pulls.
    std::shared_ptr<SXDCBlock> finalDCBlock;
    /// Why a sampled piano layer did not load whole (its map's first error), if one did not.
    std::optional<std::string> sampleLoadFailure;
    /// The vibrato depth of both piano layers at full mod wheel.
    double vibratoSemitones = 0.25;

    static constexpr const char *firstLayerMap = "s700.sfz";
    static constexpr const char *secondLayerMap = "cs80.sfz";
    static constexpr const char *noiseFolder = "Sounds/tessaly";
    static constexpr long noiseLoopLength = 79380;

  private:
    void buildChain();
    void applyInitialSettings();
};
