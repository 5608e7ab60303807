#pragma once

// The sampler's audio unit: a music device without input whose kernel is SXSamplerDSP. It
// publishes 39 parameters (addresses 0…38) and forwards note and sample operations to the
// kernel's plain functions.

#include "Sonorix/Core/SXAudioUnitBase.hpp"
#include "Sonorix/Engines/SXSampleDescriptor.hpp"

#include <cstdint>

class SXSamplerAudioUnit : public SXGeneratorAudioUnitBase {
  public:
    bool canProcessInPlace() const override { return true; }
    bool shouldClearOutputBuffer() const override { return true; }

    virtual void stopAllVoices();
    virtual void restartVoices();
    virtual void loadSampleData(SXSampleDataDescriptor &descriptor);
    virtual void loadCompressedSampleFile(SXSampleFileDescriptor &descriptor);
    virtual void unloadAllSamples();
    virtual void setNoteFrequency(int32_t noteNumber, float noteFrequency);
    virtual void buildSimpleKeyMap();
    virtual void buildKeyMap();
    virtual void setLoop(bool thruRelease);
    virtual void playNote(uint8_t noteNumber, uint8_t velocity, double perNoteAdjustment);
    virtual void stopNote(uint8_t noteNumber, bool immediate);
    virtual void sustainPedal(bool down);

    // The node's copies of the values it last sent; the unit itself does not read them.
    double masterVolume = 0;
    double pitchBend = 0;
    double vibratoDepth = 0;
    double vibratoFrequency = 5;
    double voiceVibratoDepth = 0;
    double voiceVibratoFrequency = 5;
    double filterCutoff = 4;
    double filterStrength = 20;
    double filterResonance = 0;
    double glideRate = 0;
    double rampDuration = 0;
    double attackDuration = 0;
    double holdDuration = 0;
    double decayDuration = 0;
    double sustainLevel = 0;
    double releaseHoldDuration = 0;
    double releaseDuration = 0;
    double filterAttackDuration = 0;
    double filterDecayDuration = 0;
    double filterSustainLevel = 0;
    double filterReleaseDuration = 0;
    double pitchAttackDuration = 0;
    double pitchDecayDuration = 0;
    double pitchSustainLevel = 0;
    double pitchReleaseDuration = 0;
    double pitchADSRSemitones = 0;
    double restartVoiceLFO = 0;
    double filterEnable = 0;
    double loopThruRelease = 0;
    double isMonophonic = 0;
    double isLegato = 0;
    double isOSC = 0;
    double oscWidth = 0;
    double isVintageFilterADSR = 0;
    double isJunoFilter = 0;
    double isGlideOn = 1;
    double userCutoff = 0;
    double keyATuning = 440;
    double keyTrackingFraction = 1;
    double filterEnvelopeVelocityScaling = 0;

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
    /// Builds the tree and sends each starting value through its parameter.
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;
};
