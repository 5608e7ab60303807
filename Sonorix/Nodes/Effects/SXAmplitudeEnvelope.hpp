/*
 * Ties the node to its audio unit and its parameter table. A setting's index in that table serves
 * its range, its value and its parameter handle alike, so the order of the table, of the accessors
 * and of the list that `make` passes must stay the same.
 */
#pragma once

// Amplitude envelope: shapes its input with a gated envelope. `start()` opens the gate (the
// attack begins), `stop()` closes it (the release fades to silence); a new node is silent
// until it is started, although it reports itself started.

#include "Sonorix/Nodes/Effects/SXAmplitudeEnvelopeAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

// Passing the class itself to the base lets the shared code build this exact type with its own
// audio unit.
class SXAmplitudeEnvelope final
    : public SXKernelBackedNode<SXAmplitudeEnvelope, SXAmplitudeEnvelopeAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("adsr");
    // The ranges are read from the table at compile time, so a limit changed there changes here
    // too; all four now run from 0 to 99.
    static constexpr std::pair<double, double> attackDurationRange = SXAmplitudeEnvelopeParameters[0].range();
    static constexpr std::pair<double, double> decayDurationRange = SXAmplitudeEnvelopeParameters[1].range();
    static constexpr std::pair<double, double> sustainLevelRange = SXAmplitudeEnvelopeParameters[2].range();
    static constexpr std::pair<double, double> releaseDurationRange =
        SXAmplitudeEnvelopeParameters[3].range();
    // These defaults are written out here, while the kernel's reset reads the table. The two agree
    // now (0.1, 0.1, 1.0, 0.1) and have to be changed together.
    static constexpr double defaultAttackDuration = 0.1;
    static constexpr double defaultDecayDuration = 0.1;
    static constexpr double defaultSustainLevel = 1.0;
    static constexpr double defaultReleaseDuration = 0.1;

    static std::shared_ptr<SXAmplitudeEnvelope> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                     double attackDuration = defaultAttackDuration,
                                                     double decayDuration = defaultDecayDuration,
                                                     double sustainLevel = defaultSustainLevel,
                                                     double releaseDuration = defaultReleaseDuration);
    explicit SXAmplitudeEnvelope(Key key) : SXKernelBackedNode(key, SXAmplitudeEnvelopeParameters) {}

    /// Seconds.
    double attackDuration() const { return value(0); }
    void setAttackDuration(double seconds) { setValue(0, seconds); }
    double decayDuration() const { return value(1); }
    void setDecayDuration(double seconds) { setValue(1, seconds); }
    /// The gain held while the gate is open.
    double sustainLevel() const { return value(2); }
    // A linear factor, not decibels: 0.5 halves the input once the decay has ended.
    void setSustainLevel(double gain) { setValue(2, gain); }
    double releaseDuration() const { return value(3); }
    void setReleaseDuration(double seconds) { setValue(3, seconds); }

    std::shared_ptr<AUParameter> attackDurationParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> decayDurationParameter() const { return parameterHandle(1); }
    std::shared_ptr<AUParameter> sustainLevelParameter() const { return parameterHandle(2); }
    std::shared_ptr<AUParameter> releaseDurationParameter() const { return parameterHandle(3); }
};
