#pragma once

// The vocoder's unit ("augn"/"minc"): a generator whose kernel plays the table start() hands
// it. Three rampable parameters (position 0, amplitude 1, pitch ratio 2); address 3, the ramp
// duration in seconds, is set by address only.

#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Core/SXAudioUnitBase.hpp"

class SXPhaseLockedVocoderAudioUnit : public SXGeneratorAudioUnitBase {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("minc");

    bool canProcessInPlace() const override { return true; }

    // The node's copies of the values it last sent; the unit itself does not read them.
    double position = 0;
    double amplitude = 0;
    double pitchRatio = 1.0;
    double rampDuration = 0;

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
    /// Builds the tree and gives it the values 0, 0 and 1.
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;
};
