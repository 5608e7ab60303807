#pragma once

// The sample-playback instrument: a note-playing node whose audio unit owns the sampler
// kernel. The node keeps a plain copy of every value and a handle to every tree parameter,
// sends changes by parameter address, and reaches the kernel's engine for samples and notes
// through the kernel's plain functions.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Engines/SXSampleDescriptor.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerAudioUnit.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class SXAudioFile;

class SXSampler : public SXPolyphonicNode, public SXComponent<SXSampler, SXSamplerAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("SXss");

    /// The initializer's values, in its order; the defaults are the piano's.
    struct Parameters {
        double masterVolume = 1;
        double pitchBend = 0;
        double vibratoDepth = 0;
        double vibratoFrequency = 5;
        double voiceVibratoDepth = 0;
        double voiceVibratoFrequency = 5;
        double filterCutoff = 4;
        double filterStrength = 20;
        double filterResonance = 0;
        double attackDuration = 0;
        double holdDuration = 0;
        double decayDuration = 0;
        double sustainLevel = 1;
        double releaseHoldDuration = 0;
        double releaseDuration = 0;
        bool restartVoiceLFO = false;
        bool filterEnable = false;
        double filterAttackDuration = 0;
        double filterDecayDuration = 0;
        double filterSustainLevel = 1;
        double filterReleaseDuration = 0;
        double pitchAttackDuration = 0;
        double pitchDecayDuration = 0;
        double pitchSustainLevel = 0;
        double pitchReleaseDuration = 0;
        double pitchADSRSemitones = 0;
        double glideRate = 0;
        bool loopThruRelease = true;
        bool isMonophonic = false;
        bool isLegato = false;
        bool isOSC = false;
        double oscWidth = 0;
        bool isVintageFilterADSR = false;
        bool isJunoFilter = false;
        bool isGlideOn = true;
        double userCutoff = 0;
        double keyATuning = 440;
        double keyTracking = 1;
        double filterEnvelopeVelocityScaling = 0;
    };

    /// Registers the unit class, instantiates the unit, finds the handles and uploads every
    /// value at once. A subclass (for tests) goes through the same steps.
    template <std::derived_from<SXSampler> Node = SXSampler>
    static std::shared_ptr<Node> make(const Parameters &values)
    {
        std::shared_ptr<Node> node(new Node(values));
        node->construct();
        return node;
    }
    /// The defaults. An overload, not a default argument: that would need Parameters' member
    /// initialisers inside this still incomplete class.
    template <std::derived_from<SXSampler> Node = SXSampler> static std::shared_ptr<Node> make()
    {
        return make<Node>(Parameters{});
    }
    ~SXSampler() override;

    std::shared_ptr<SXSamplerAudioUnit> internalAU;

    // Values: reading returns the node's copy; assigning sends a changed value to the kernel.
    double masterVolume() const { return value(P::masterVolume); }
    void setMasterVolume(double v) { setValue(P::masterVolume, v); }
    double pitchBend() const { return value(P::pitchBend); }
    void setPitchBend(double v) { setValue(P::pitchBend, v); }
    double vibratoDepth() const { return value(P::vibratoDepth); }
    void setVibratoDepth(double v) { setValue(P::vibratoDepth, v); }
    double vibratoFrequency() const { return value(P::vibratoFrequency); }
    void setVibratoFrequency(double v) { setValue(P::vibratoFrequency, v); }
    double voiceVibratoDepth() const { return value(P::voiceVibratoDepth); }
    void setVoiceVibratoDepth(double v) { setValue(P::voiceVibratoDepth, v); }
    double voiceVibratoFrequency() const { return value(P::voiceVibratoFrequency); }
    void setVoiceVibratoFrequency(double v) { setValue(P::voiceVibratoFrequency, v); }
    double filterCutoff() const { return value(P::filterCutoff); }
    void setFilterCutoff(double v) { setValue(P::filterCutoff, v); }
    double filterStrength() const { return value(P::filterStrength); }
    void setFilterStrength(double v) { setValue(P::filterStrength, v); }
    double filterResonance() const { return value(P::filterResonance); }
    void setFilterResonance(double v) { setValue(P::filterResonance, v); }
    double glideRate() const { return value(P::glideRate); }
    void setGlideRate(double v) { setValue(P::glideRate, v); }
    double attackDuration() const { return value(P::attackDuration); }
    void setAttackDuration(double v) { setValue(P::attackDuration, v); }
    double holdDuration() const { return value(P::holdDuration); }
    void setHoldDuration(double v) { setValue(P::holdDuration, v); }
    double decayDuration() const { return value(P::decayDuration); }
    void setDecayDuration(double v) { setValue(P::decayDuration, v); }
    double sustainLevel() const { return value(P::sustainLevel); }
    void setSustainLevel(double v) { setValue(P::sustainLevel, v); }
    double releaseHoldDuration() const { return value(P::releaseHoldDuration); }
    void setReleaseHoldDuration(double v) { setValue(P::releaseHoldDuration, v); }
    double releaseDuration() const { return value(P::releaseDuration); }
    void setReleaseDuration(double v) { setValue(P::releaseDuration, v); }
    double filterAttackDuration() const { return value(P::filterAttackDuration); }
    void setFilterAttackDuration(double v) { setValue(P::filterAttackDuration, v); }
    double filterDecayDuration() const { return value(P::filterDecayDuration); }
    void setFilterDecayDuration(double v) { setValue(P::filterDecayDuration, v); }
    double filterSustainLevel() const { return value(P::filterSustainLevel); }
    void setFilterSustainLevel(double v) { setValue(P::filterSustainLevel, v); }
    double filterReleaseDuration() const { return value(P::filterReleaseDuration); }
    void setFilterReleaseDuration(double v) { setValue(P::filterReleaseDuration, v); }
    double pitchAttackDuration() const { return value(P::pitchAttackDuration); }
    void setPitchAttackDuration(double v) { setValue(P::pitchAttackDuration, v); }
    double pitchDecayDuration() const { return value(P::pitchDecayDuration); }
    void setPitchDecayDuration(double v) { setValue(P::pitchDecayDuration, v); }
    double pitchSustainLevel() const { return value(P::pitchSustainLevel); }
    void setPitchSustainLevel(double v) { setValue(P::pitchSustainLevel, v); }
    double pitchReleaseDuration() const { return value(P::pitchReleaseDuration); }
    void setPitchReleaseDuration(double v) { setValue(P::pitchReleaseDuration, v); }
    double pitchADSRSemitones() const { return value(P::pitchADSRSemitones); }
    void setPitchADSRSemitones(double v) { setValue(P::pitchADSRSemitones, v); }
    bool restartVoiceLFO() const { return flag(P::restartVoiceLFO); }
    void setRestartVoiceLFO(bool v) { setFlag(P::restartVoiceLFO, v); }
    bool filterEnable() const { return flag(P::filterEnable); }
    void setFilterEnable(bool v) { setFlag(P::filterEnable, v); }
    bool loopThruRelease() const { return flag(P::loopThruRelease); }
    void setLoopThruRelease(bool v) { setFlag(P::loopThruRelease, v); }
    bool isMonophonic() const { return flag(P::monophonic); }
    void setIsMonophonic(bool v) { setFlag(P::monophonic, v); }
    bool isLegato() const { return flag(P::legato); }
    void setIsLegato(bool v) { setFlag(P::legato, v); }
    bool isOSC() const { return flag(P::isOSC); }
    void setIsOSC(bool v) { setFlag(P::isOSC, v); }
    double oscWidth() const { return value(P::oscWidth); }
    void setOscWidth(double v) { setValue(P::oscWidth, v); }
    bool isVintageFilterADSR() const { return flag(P::isVintageFilterADSR); }
    void setIsVintageFilterADSR(bool v) { setFlag(P::isVintageFilterADSR, v); }
    bool isJunoFilter() const { return flag(P::isJunoFilter); }
    void setIsJunoFilter(bool v) { setFlag(P::isJunoFilter, v); }
    bool isGlideOn() const { return flag(P::isGlideOn); }
    void setIsGlideOn(bool v) { setFlag(P::isGlideOn, v); }
    double userCutoff() const { return value(P::userCutoff); }
    void setUserCutoff(double v) { setValue(P::userCutoff, v); }
    double keyATuning() const { return value(P::keyATuning); }
    void setKeyATuning(double v) { setValue(P::keyATuning, v); }
    double keyTrackingFraction() const { return value(P::keyTracking); }
    void setKeyTrackingFraction(double v) { setValue(P::keyTracking, v); }
    double filterEnvelopeVelocityScaling() const { return value(P::filterEnvelopeVelocityScaling); }
    void setFilterEnvelopeVelocityScaling(double v) { setValue(P::filterEnvelopeVelocityScaling, v); }
    /// Seconds; sent (as address 39) on every assignment, even of the same value.
    double rampDuration() const { return rampDuration_; }
    void setRampDuration(double seconds);

    // Handles: the unit's tree parameters, none until the unit is instantiated.
    const std::shared_ptr<AUParameter> &parameter(SXSamplerParameter address) const
    {
        return handles_[std::size_t(address)];
    }
    const std::shared_ptr<AUParameter> &masterVolumeParameter() const { return parameter(P::masterVolume); }
    const std::shared_ptr<AUParameter> &pitchBendParameter() const { return parameter(P::pitchBend); }
    const std::shared_ptr<AUParameter> &vibratoDepthParameter() const { return parameter(P::vibratoDepth); }
    const std::shared_ptr<AUParameter> &vibratoFrequencyParameter() const
    {
        return parameter(P::vibratoFrequency);
    }
    const std::shared_ptr<AUParameter> &voiceVibratoDepthParameter() const
    {
        return parameter(P::voiceVibratoDepth);
    }
    const std::shared_ptr<AUParameter> &voiceVibratoFrequencyParameter() const
    {
        return parameter(P::voiceVibratoFrequency);
    }
    const std::shared_ptr<AUParameter> &filterCutoffParameter() const { return parameter(P::filterCutoff); }
    const std::shared_ptr<AUParameter> &filterStrengthParameter() const
    {
        return parameter(P::filterStrength);
    }
    const std::shared_ptr<AUParameter> &filterResonanceParameter() const
    {
        return parameter(P::filterResonance);
    }
    const std::shared_ptr<AUParameter> &glideRateParameter() const { return parameter(P::glideRate); }
    const std::shared_ptr<AUParameter> &attackDurationParameter() const
    {
        return parameter(P::attackDuration);
    }
    const std::shared_ptr<AUParameter> &holdDurationParameter() const { return parameter(P::holdDuration); }
    const std::shared_ptr<AUParameter> &decayDurationParameter() const { return parameter(P::decayDuration); }
    const std::shared_ptr<AUParameter> &sustainLevelParameter() const { return parameter(P::sustainLevel); }
    const std::shared_ptr<AUParameter> &releaseHoldDurationParameter() const
    {
        return parameter(P::releaseHoldDuration);
    }
    const std::shared_ptr<AUParameter> &releaseDurationParameter() const
    {
        return parameter(P::releaseDuration);
    }
    const std::shared_ptr<AUParameter> &filterAttackDurationParameter() const
    {
        return parameter(P::filterAttackDuration);
    }
    const std::shared_ptr<AUParameter> &filterDecayDurationParameter() const
    {
        return parameter(P::filterDecayDuration);
    }
    const std::shared_ptr<AUParameter> &filterSustainLevelParameter() const
    {
        return parameter(P::filterSustainLevel);
    }
    const std::shared_ptr<AUParameter> &filterReleaseDurationParameter() const
    {
        return parameter(P::filterReleaseDuration);
    }
    const std::shared_ptr<AUParameter> &pitchAttackDurationParameter() const
    {
        return parameter(P::pitchAttackDuration);
    }
    const std::shared_ptr<AUParameter> &pitchDecayDurationParameter() const
    {
        return parameter(P::pitchDecayDuration);
    }
    const std::shared_ptr<AUParameter> &pitchSustainLevelParameter() const
    {
        return parameter(P::pitchSustainLevel);
    }
    const std::shared_ptr<AUParameter> &pitchReleaseDurationParameter() const
    {
        return parameter(P::pitchReleaseDuration);
    }
    const std::shared_ptr<AUParameter> &pitchADSRSemitonesParameter() const
    {
        return parameter(P::pitchADSRSemitones);
    }
    const std::shared_ptr<AUParameter> &filterEnableParameter() const { return parameter(P::filterEnable); }
    const std::shared_ptr<AUParameter> &restartVoiceLFOParameter() const
    {
        return parameter(P::restartVoiceLFO);
    }
    const std::shared_ptr<AUParameter> &loopThruReleaseParameter() const
    {
        return parameter(P::loopThruRelease);
    }
    const std::shared_ptr<AUParameter> &monophonicParameter() const { return parameter(P::monophonic); }
    const std::shared_ptr<AUParameter> &legatoParameter() const { return parameter(P::legato); }
    const std::shared_ptr<AUParameter> &oscModeParameter() const { return parameter(P::isOSC); }
    const std::shared_ptr<AUParameter> &oscWidthParameter() const { return parameter(P::oscWidth); }
    const std::shared_ptr<AUParameter> &isVintageFilterADSRParameter() const
    {
        return parameter(P::isVintageFilterADSR);
    }
    const std::shared_ptr<AUParameter> &isJunoFilterParameter() const { return parameter(P::isJunoFilter); }
    const std::shared_ptr<AUParameter> &isGlideOnParameter() const { return parameter(P::isGlideOn); }
    const std::shared_ptr<AUParameter> &userCutoffParameter() const { return parameter(P::userCutoff); }
    const std::shared_ptr<AUParameter> &keyATuningParameter() const { return parameter(P::keyATuning); }
    const std::shared_ptr<AUParameter> &keyTrackingParameter() const { return parameter(P::keyTracking); }
    const std::shared_ptr<AUParameter> &filterEnvelopeVelocityScalingParameter() const
    {
        return parameter(P::filterEnvelopeVelocityScaling);
    }

    // Loading, key maps and playing: each does nothing without a unit.
    /// The whole file as one sample, planar, at the file's rate.
    virtual void loadSXAudioFile(const SXSampleDescriptor &descriptor, SXAudioFile &file);
    virtual void stopAllVoices();
    virtual void restartVoices();
    virtual void loadRawSampleData(SXSampleDataDescriptor descriptor);
    /// A WavPack file; the path must stay valid during the call.
    virtual void loadCompressedSampleFile(SXSampleFileDescriptor descriptor);
    /// A PCM file (WAV, AIFF), read as loadCompressedSampleFile reads WavPack: only as far as
    /// `secondsRead`, 16-bit samples kept as integers. The path must stay valid during the call.
    /// A file that does not load loads nothing: false, with the reason in `failure` when given,
    /// else reported on standard output.
    virtual bool loadPCMSampleFile(SXSampleFileDescriptor descriptor, std::string *failure = nullptr);
    virtual void unloadAllSamples();
    virtual void setNoteFrequency(uint8_t noteNumber, double frequency);
    virtual void buildSimpleKeyMap();
    virtual void buildKeyMap();
    /// Sets the engine's switch only: the node's and the unit's copies keep their values.
    virtual void setLoop(bool thruRelease);
    /// Ends the note at once, without release.
    virtual void silence(uint8_t noteNumber);
    virtual void sustainPedal(bool pedalDown);
    using SXPolyphonicNode::play;
    /// At keyATuning × 2^((note − 69) / 12), shifted by the adjustment; the channel is not used.
    void play(uint8_t noteNumber, uint8_t velocity, uint8_t channel, double perNoteAdjustment) override;
    /// Released, handed over to a held key in monophonic mode, or held by the pedal.
    void stop(uint8_t noteNumber) override;

    /// Loads an SFZ instrument: every failure is logged, what loaded stays, and the key map is
    /// rebuilt and the voices restarted in every case.
    void loadSFZ(const std::string &path, const std::string &fileName);
    void loadSFZ(const std::filesystem::path &url);

  protected:
    using P = SXSamplerParameter;
    explicit SXSampler(const Parameters &values);
    /// Registers the unit class under ComponentDescription; tests register a recording unit.
    virtual void registerAudioUnit();

  private:
    static constexpr std::size_t valueCount = 39;

    void construct();
    void uploadValues();
    double value(P address) const { return values_[std::size_t(address)]; }
    bool flag(P address) const { return values_[std::size_t(address)] != 0; }
    void setValue(P address, double v);
    void setFlag(P address, bool v) { setValue(address, v ? 1.0 : 0.0); }
    void *dsp() const { return internalAU ? internalAU->dsp() : nullptr; }

    std::array<double, valueCount> values_{};
    std::array<std::shared_ptr<AUParameter>, valueCount> handles_;
    double rampDuration_ = 0;
};
