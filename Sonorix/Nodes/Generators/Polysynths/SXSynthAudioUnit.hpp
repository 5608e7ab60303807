#pragma once

// The polyphonic synth's audio unit: a music device without input whose kernel is SXSynthDSP.
// It publishes fourteen parameters (addresses 0…13; the kernel's 14, the ramp duration, is
// not in the tree) and forwards notes and the pedal to the kernel's plain functions.

#include "Sonorix/Core/SXAudioUnitBase.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"

#include <array>
#include <cstdint>

namespace SXSynthTree {
using Unit = AudioUnitParameterUnit;
inline constexpr AudioUnitParameterOptions readWrite =
    kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
} // namespace SXSynthTree

/// The tree in address order; the display names are the unit's own, parentheses and all.
/// The first six ramp, the envelope values do not.
inline constexpr std::array<SXParameterInfo, 14> SXSynthParameters{{
    {"masterVolume", "Master Volume", 0, 0, 1, 1, SXSynthTree::Unit::Generic},
    {"pitchBend", "Pitch Offset (semitones)", 1, -1000, 1000, 0, SXSynthTree::Unit::RelativeSemiTones},
    {"vibratoDepth", "Vibrato amount (semitones)", 2, 0, 24, 0, SXSynthTree::Unit::RelativeSemiTones},
    {"filterCutoff", "Filter cutoff (harmonic))", 3, 1, 1000, 4, SXSynthTree::Unit::Ratio},
    {"filterStrength", "Filter EG strength", 4, 0, 1000, 20, SXSynthTree::Unit::Ratio},
    {"filterResonance", "Filter resonance (dB))", 5, -20, 20, 0, SXSynthTree::Unit::Decibels},
    {"attackDuration", "Amplitude Attack duration (seconds)", 6, 0, 1000, 0, SXSynthTree::Unit::Seconds,
     SXSynthTree::readWrite},
    {"decayDuration", "Amplitude Decay duration (seconds)", 7, 0, 1000, 0, SXSynthTree::Unit::Seconds,
     SXSynthTree::readWrite},
    {"sustainLevel", "Amplitude Sustain level (fraction)", 8, 0, 1, 1, SXSynthTree::Unit::Generic,
     SXSynthTree::readWrite},
    {"releaseDuration", "Amplitude Release duration (seconds)", 9, 0, 1000, 0, SXSynthTree::Unit::Seconds,
     SXSynthTree::readWrite},
    {"filterAttackDuration", "Filter Attack duration (seconds)", 10, 0, 1000, 0, SXSynthTree::Unit::Seconds,
     SXSynthTree::readWrite},
    {"filterDecayDuration", "Filter Decay duration (seconds)", 11, 0, 1000, 0, SXSynthTree::Unit::Seconds,
     SXSynthTree::readWrite},
    {"filterSustainLevel", "Filter Sustain level (fraction)", 12, 0, 1, 1, SXSynthTree::Unit::Generic,
     SXSynthTree::readWrite},
    {"filterReleaseDuration", "Filter Release duration (seconds)", 13, 0, 1000, 0, SXSynthTree::Unit::Seconds,
     SXSynthTree::readWrite},
}};

class SXSynthAudioUnit : public SXGeneratorAudioUnitBase {
  public:
    bool canProcessInPlace() const override { return true; }
    /// The engine adds into the output.
    bool shouldClearOutputBuffer() const override { return true; }

    virtual void playNote(uint8_t noteNumber, uint8_t velocity, float noteFrequency);
    virtual void stopNote(uint8_t noteNumber, bool immediate);
    virtual void sustainPedal(bool down);

    // The node's copies of the values it last sent; the unit itself does not read them.
    double masterVolume = 0;
    double pitchBend = 0;
    double vibratoDepth = 1;
    double filterCutoff = 4;
    double filterStrength = 20;
    double filterResonance = 0;
    double rampDuration = 0;
    double attackDuration = 0;
    double decayDuration = 0;
    double sustainLevel = 0;
    double releaseDuration = 0;
    double filterAttackDuration = 0;
    double filterDecayDuration = 0;
    double filterSustainLevel = 0;
    double filterReleaseDuration = 0;

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
    /// Builds the tree and sends each starting value through its parameter.
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;
};
