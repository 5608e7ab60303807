/*
 * Presents ten reverb settings as named accessors over the indexed values of the kernel-backed
 * base. Each setting has one index, from 0 for the predelay to 9 for the mix, and that index picks
 * its range, default, getter, setter and parameter handle. The class declares no instance fields
 * of its own: make supplies the start values, and later changes go through setValue.
 */
#pragma once

// Zita reverb: a stereo feedback delay network with two-band decay, damping, two peaking
// equalisers and its own dry/wet mix.

#include "Sonorix/Nodes/Effects/SXZitaReverbAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

// Nothing but the number ties an accessor to its table row, so moving a row in
// SXZitaReverbParameters means changing its index in all five places here.
class SXZitaReverb final : public SXKernelBackedNode<SXZitaReverb, SXZitaReverbAudioUnit> {
  public:
    // Inline, so the header can define it and all files that include it share one object.
    static inline const AudioComponentDescription ComponentDescription = effectDescription("zita");
    // The ranges are read from the table at compile time, so an edited bound there shows up here
    // without further change; row 0 has the bounds 0 and 200.
    static constexpr std::pair<double, double> predelayRange = SXZitaReverbParameters[0].range();
    static constexpr std::pair<double, double> crossoverFrequencyRange = SXZitaReverbParameters[1].range();
    static constexpr std::pair<double, double> lowReleaseTimeRange = SXZitaReverbParameters[2].range();
    static constexpr std::pair<double, double> midReleaseTimeRange = SXZitaReverbParameters[3].range();
    static constexpr std::pair<double, double> dampingFrequencyRange = SXZitaReverbParameters[4].range();
    // The two equalisers differ in reach: the first centre frequency ends at 1000 Hz, the second
    // at 22050 Hz.
    static constexpr std::pair<double, double> equalizerFrequency1Range = SXZitaReverbParameters[5].range();
    // Lopsided on purpose of the table's bounds, -100 to 10 dB: a peak can be cut far deeper than
    // it can be raised.
    static constexpr std::pair<double, double> equalizerLevel1Range = SXZitaReverbParameters[6].range();
    static constexpr std::pair<double, double> equalizerFrequency2Range = SXZitaReverbParameters[7].range();
    static constexpr std::pair<double, double> equalizerLevel2Range = SXZitaReverbParameters[8].range();
    static constexpr std::pair<double, double> dryWetMixRange = SXZitaReverbParameters[9].range();
    static constexpr double defaultPredelay = SXZitaReverbParameters[0].defaultValue;
    static constexpr double defaultCrossoverFrequency = SXZitaReverbParameters[1].defaultValue;
    static constexpr double defaultLowReleaseTime = SXZitaReverbParameters[2].defaultValue;
    static constexpr double defaultMidReleaseTime = SXZitaReverbParameters[3].defaultValue;
    static constexpr double defaultDampingFrequency = SXZitaReverbParameters[4].defaultValue;
    static constexpr double defaultEqualizerFrequency1 = SXZitaReverbParameters[5].defaultValue;
    // Both levels start at 0 dB, so the default centre frequencies of 315 and 1500 Hz matter only
    // once a level is changed.
    static constexpr double defaultEqualizerLevel1 = SXZitaReverbParameters[6].defaultValue;
    static constexpr double defaultEqualizerFrequency2 = SXZitaReverbParameters[7].defaultValue;
    static constexpr double defaultEqualizerLevel2 = SXZitaReverbParameters[8].defaultValue;
    // The table's default is 1, all wet, so a node made without a mix gives no dry signal.
    static constexpr double defaultDryWetMix = SXZitaReverbParameters[9].defaultValue;

    /// Fed by the input (when given); the kernel clamps what it takes, the node keeps the values as set.
    static std::shared_ptr<SXZitaReverb>
    make(const std::shared_ptr<SXNode> &input = nullptr, double predelay = defaultPredelay,
         double crossoverFrequency = defaultCrossoverFrequency, double lowReleaseTime = defaultLowReleaseTime,
         double midReleaseTime = defaultMidReleaseTime, double dampingFrequency = defaultDampingFrequency,
         double equalizerFrequency1 = defaultEqualizerFrequency1,
         double equalizerLevel1 = defaultEqualizerLevel1,
         double equalizerFrequency2 = defaultEqualizerFrequency2,
         double equalizerLevel2 = defaultEqualizerLevel2, double dryWetMix = defaultDryWetMix);
    // Hands the base the same table that the indices below refer to.
    explicit SXZitaReverb(Key key) : SXKernelBackedNode(key, SXZitaReverbParameters) {}

    // Milliseconds, unlike the release times, which are in seconds: the default 60 is 0.06 s.
    double predelay() const { return value(0); }
    // No setter here checks its range: setPredelay(250) passes 250 on, although the row ends at
    // 200.
    void setPredelay(double value) { setValue(0, value); }
    double crossoverFrequency() const { return value(1); }
    void setCrossoverFrequency(double value) { setValue(1, value); }
    // Seconds for the band below the crossover frequency to decay by 60 dB.
    double lowReleaseTime() const { return value(2); }
    void setLowReleaseTime(double value) { setValue(2, value); }
    double midReleaseTime() const { return value(3); }
    void setMidReleaseTime(double value) { setValue(3, value); }
    // Tied to the mid band's decay: with the defaults, sound at 6000 Hz decays in 1 s, half of
    // midReleaseTime's 2 s, so changing that time also changes the decay here.
    double dampingFrequency() const { return value(4); }
    void setDampingFrequency(double value) { setValue(4, value); }
    double equalizerFrequency1() const { return value(5); }
    void setEqualizerFrequency1(double value) { setValue(5, value); }
    double equalizerLevel1() const { return value(6); }
    void setEqualizerLevel1(double value) { setValue(6, value); }
    double equalizerFrequency2() const { return value(7); }
    void setEqualizerFrequency2(double value) { setValue(7, value); }
    double equalizerLevel2() const { return value(8); }
    void setEqualizerLevel2(double value) { setValue(8, value); }
    // 0 is all dry and 1 all wet, the opposite sense to SXStereoDelay, whose mix weights the dry
    // input.
    double dryWetMix() const { return value(9); }
    void setDryWetMix(double value) { setValue(9, value); }
    // The handles use the same indices as the values, so handle 0 belongs to value(0).
    std::shared_ptr<AUParameter> predelayParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> crossoverFrequencyParameter() const { return parameterHandle(1); }
    std::shared_ptr<AUParameter> lowReleaseTimeParameter() const { return parameterHandle(2); }
    std::shared_ptr<AUParameter> midReleaseTimeParameter() const { return parameterHandle(3); }
    std::shared_ptr<AUParameter> dampingFrequencyParameter() const { return parameterHandle(4); }
    std::shared_ptr<AUParameter> equalizerFrequency1Parameter() const { return parameterHandle(5); }
    std::shared_ptr<AUParameter> equalizerLevel1Parameter() const { return parameterHandle(6); }
    std::shared_ptr<AUParameter> equalizerFrequency2Parameter() const { return parameterHandle(7); }
    std::shared_ptr<AUParameter> equalizerLevel2Parameter() const { return parameterHandle(8); }
    std::shared_ptr<AUParameter> dryWetMixParameter() const { return parameterHandle(9); }
};
