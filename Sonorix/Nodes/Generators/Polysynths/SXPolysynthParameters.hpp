/*
 * Describes each polysynth parameter as one row holding both what is published and the limits a
 * value is held to. Two shared tables, one for the banks and one for the filter synths, are built
 * at compile time: parameter() fills the rows and the enums supply the addresses. The functions at
 * the end return the rows that a single member adds, at addresses the caller passes in. Nothing
 * here is mutable, but an address, its row and SXPolysynthAddressCount have to change together.
 */
#pragma once

// The parameters of the oscillator banks and filter synths: the shared tables every bank and
// every filter synth publishes ahead of its own, and the clamps the kernel and the unit apply.
// Values are clamped, never refused; the kernel's clamp may be wider than the published range.

#include "Sonorix/Core/SXKernelParameter.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

// Three ranges sit side by side: info carries the published one, kernelClamp applies the kernel
// pair and unitClamp the unit pair. They may differ, so one cannot stand in for another. For the
// decay duration the published top is 1, yet both clamps let 5 through and stop at 99.
struct SXPolysynthParameter {
    SXParameterInfo info; // identifier, name, address, published range, initial value, unit
    AudioUnitParameterOptions flags;
    float kernelMin, kernelMax;
    float unitMin, unitMax;

    // The lower limit is applied first, then the upper. For the banks' pitch bend, 30 passes the
    // max with -24 unchanged and the min brings it down to 24. kernelMin must not exceed
    // kernelMax, or every value would come out as kernelMax.
    constexpr float kernelClamp(float value) const noexcept
    {
        return std::min(std::max(value, kernelMin), kernelMax);
    }
    // Works like kernelClamp but with the unit's pair, so the same bank pitch bend of 30 stays 30
    // here.
    constexpr float unitClamp(float value) const noexcept
    {
        return std::min(std::max(value, unitMin), unitMax);
    }
};

/// One address past the highest any member uses.
inline constexpr std::size_t SXPolysynthAddressCount = 28;

// The enumerators count up from 0, so detuningOffset is 7 and member is 8. Inserting one in the
// middle would shift every address after it.
struct SXBankParameter {
    enum Address : AUParameterAddress {
        attackDuration = 0,
        decayDuration,
        sustainLevel,
        releaseDuration,
        pitchBend,
        vibratoDepth,
        vibratoRate,
        detuningOffset,
        /// The first of a member's own.
        member,
    };
};

// Addresses 0 to 6 mean the same as in SXBankParameter; from 7 on the two part, 7 being the filter
// cutoff here and the detuning offset there. An address therefore makes sense only together with
// its enum.
struct SXFilterSynthParameter {
    enum Address : AUParameterAddress {
        attackDuration = 0,
        decayDuration,
        sustainLevel,
        releaseDuration,
        pitchBend,
        vibratoDepth,
        vibratoRate,
        filterCutoffFrequency,
        filterResonance,
        filterAttackDuration,
        filterDecayDuration,
        filterSustainLevel,
        filterReleaseDuration,
        filterEnvelopeStrength,
        filterKeyTracking,
        filterVelocity,
        filterLFODepth,
        filterLFORate,
        /// Left free for a member's first own parameter.
        member,
        // This is 19, because member takes 18 and the shared table has no row for it. From here on
        // a row's index is one less than its address: row 18 holds address 19 and row 24 holds
        // address 25. Look rows up by info's address, not by position.
        pitchADSRSemitones,
        pitchAttackDuration,
        pitchDecayDuration,
        pitchSustainLevel,
        pitchReleaseDuration,
        isMonophonic,
        isLegato,
        /// The FM member's second and third (the two after isLegato).
        memberSecond,
        // Comes to 27, the highest address in either enum, which is why SXPolysynthAddressCount is
        // 28.
        memberThird,
    };
};

namespace SXPolysynth {

using Unit = AudioUnitParameterUnit;
// The readable and writable bits are repeated because this value is the row's whole flags field;
// parameter() adds nothing to what it is given.
inline constexpr AudioUnitParameterOptions logarithmic = kAudioUnitParameterFlag_IsReadable |
                                                         kAudioUnitParameterFlag_IsWritable |
                                                         kAudioUnitParameterFlag_DisplayLogarithmic;

/// A parameter whose kernel and unit clamp are the same.
constexpr SXPolysynthParameter parameter(std::string_view identifier, std::string_view name,
                                         AUParameterAddress address, double min, double max, Unit unit,
                                         double initial, float clampMin, float clampMax,
                                         AudioUnitParameterOptions flags = 0)
{
    // Filled by position: kernel pair first, then unit pair. Reordering the fields of
    // SXPolysynthParameter would silently change which limit is which, since all four are floats.
    return {
        {identifier, name, address, min, max, initial, unit}, flags, clampMin, clampMax, clampMin, clampMax};
}

} // namespace SXPolysynth

// The lambda runs during compilation. The array it returns takes its size from the rows listed, so
// adding or dropping a row without changing the 8 fails to build. Rows follow address order
// without a gap, so here index and address agree.
inline constexpr std::array<SXPolysynthParameter, 8> SXBankParameters = [] {
    using namespace SXPolysynth;
    using A = SXBankParameter;
    // Made apart from the other rows because parameter() can only give both clamps the same
    // limits. The kernel keeps -24 to 24 while the unit pair is widened below.
    auto bend =
        parameter("pitchBend", "Pitch Bend", A::pitchBend, -48, 48, Unit::RelativeSemiTones, 0, -24, 24);
    bend.unitMin = -48; // the unit's setter bends further than the tree
    bend.unitMax = 48;
    return std::array{
        parameter("attackDuration", "Attack", A::attackDuration, 0, 1, Unit::Seconds, 0.1, 0, 99,
                  logarithmic),
        parameter("decayDuration", "Decay", A::decayDuration, 0, 1, Unit::Seconds, 0.1, 0, 99, logarithmic),
        parameter("sustainLevel", "Sustain Level", A::sustainLevel, 0, 1, Unit::Generic, 1.0, 0, 99,
                  logarithmic),
        parameter("releaseDuration", "Release", A::releaseDuration, 0, 1, Unit::Seconds, 0.1, 0, 99,
                  logarithmic),
        bend,
        parameter("vibratoDepth", "Vibrato Depth", A::vibratoDepth, 0, 24, Unit::RelativeSemiTones, 0, 0, 24),
        parameter("vibratoRate", "Vibrato Rate", A::vibratoRate, 0, 600, Unit::Hertz, 0, 0, 600),
        parameter("detuningOffset", "Detuning Offset", A::detuningOffset, -100, 100, Unit::Cents, 0, -100,
                  100),
    };
}();

// The 25 rows are addresses 0 to 17 and 19 to 25. Addresses 18, 26 and 27 are left to the members'
// own rows.
inline constexpr std::array<SXPolysynthParameter, 25> SXFilterSynthParameters = [] {
    using namespace SXPolysynth;
    using A = SXFilterSynthParameter;
    const auto g = Unit::Generic;
    // Several clamps reach past the published range: durations and sustain levels go up to 99
    // instead of 1, filterVelocity up to 2, and pitchBend to 127 either way instead of 48.
    return std::array{
        parameter("attackDuration", "Attack", A::attackDuration, 0, 1, Unit::Seconds, 0.1, 0, 99,
                  logarithmic),
        parameter("decayDuration", "Decay", A::decayDuration, 0, 1, Unit::Seconds, 0.1, 0, 99, logarithmic),
        parameter("sustainLevel", "Sustain Level", A::sustainLevel, 0, 1, g, 1.0, 0, 99, logarithmic),
        parameter("releaseDuration", "Release", A::releaseDuration, 0, 1, Unit::Seconds, 0.1, 0, 99,
                  logarithmic),
        parameter("pitchBend", "Pitch Bend", A::pitchBend, -48, 48, Unit::RelativeSemiTones, 0, -127, 127),
        parameter("vibratoDepth", "Vibrato Depth", A::vibratoDepth, 0, 24, Unit::RelativeSemiTones, 0, 0, 24),
        parameter("vibratoRate", "Vibrato Rate", A::vibratoRate, 0, 600, Unit::Hertz, 0, 0, 600),
        parameter("filterCutoffFrequency", "Filter Cutoff Frequency", A::filterCutoffFrequency, 0, 22050, g,
                  0.1, 0, 22050),
        parameter("filterResonance", "Filter Resonance", A::filterResonance, 0, 0.99, g, 0, 0, 0.99f),
        parameter("filterAttackDuration", "Filter Attack Duration", A::filterAttackDuration, 0, 1, g, 0.1, 0,
                  99),
        parameter("filterDecayDuration", "Filter Decay Duration", A::filterDecayDuration, 0, 1, g, 0.1, 0,
                  99),
        parameter("filterSustainLevel", "Filter Sustain Level", A::filterSustainLevel, 0, 1, g, 1.0, 0, 99),
        parameter("filterReleaseDuration", "Filter Release Duration", A::filterReleaseDuration, 0, 1, g, 0.1,
                  0, 99),
        parameter("filterEnvelopeStrength", "Filter Envelope Strength", A::filterEnvelopeStrength, 0, 1, g, 0,
                  0, 1),
        parameter("filterKeyTracking", "Filter Key Tracking", A::filterKeyTracking, 0, 1, g, 0, 0, 1),
        parameter("filterVelocity", "Filter Velocity", A::filterVelocity, 0, 1, g, 0, 0, 2),
        parameter("filterLFODepth", "Filter LFO Depth", A::filterLFODepth, 0, 1, g, 0, 0, 1),
        parameter("filterLFORate", "Filter LFO Rate", A::filterLFORate, 0, 600, g, 0, 0, 600),
        parameter("pitchADSRSemitones", "Pitch ADSR Semitones", A::pitchADSRSemitones, -100, 100, g, 0, -100,
                  100),
        parameter("pitchAttackDuration", "Pitch Attack Duration", A::pitchAttackDuration, 0, 1, g, 0.002, 0,
                  99),
        parameter("pitchDecayDuration", "Pitch Decay Duration", A::pitchDecayDuration, 0, 1, g, 0.002, 0, 99),
        parameter("pitchSustainLevel", "Pitch Sustain Level", A::pitchSustainLevel, 0, 1, g, 0, 0, 99),
        parameter("pitchReleaseDuration", "Pitch Release Duration", A::pitchReleaseDuration, 0, 1, g, 0.002,
                  0, 99),
        parameter("isMonophonic", "Is Monophonic", A::isMonophonic, 0, 1, g, 0, 0, 1),
        parameter("isLegato", "Is Legato", A::isLegato, 0, 1, g, 0, 0, 1),
    };
}();

// The members' own parameters, at the addresses their base leaves free.

inline constexpr std::array<SXPolysynthParameter, 3>
SXFMParameters(AUParameterAddress carrier, AUParameterAddress modulating, AUParameterAddress index)
{
    using namespace SXPolysynth;
    // The three addresses are separate arguments because they need not be consecutive: the ones
    // free in a filter synth are 18, 26 and 27.
    return {
        parameter("carrierMultiplier", "Carrier Multiplier", carrier, 0, 1000, Unit::Generic, 1.0, 0, 1000),
        parameter("modulatingMultiplier", "Modulating Multiplier", modulating, 0, 1000, Unit::Generic, 1.0, 0,
                  1000),
        parameter("modulationIndex", "Modulation Index", index, 0, 1000, Unit::Generic, 1.0, 0, 1000),
    };
}

// An array of one, so that a member's own rows have the same shape whether there is one or three.
inline constexpr std::array<SXPolysynthParameter, 1> SXPulseWidthParameters(AUParameterAddress address)
{
    return {SXPolysynth::parameter("pulseWidth", "Pulse Width", address, 0, 1, SXPolysynth::Unit::Generic,
                                   0.5, 0, 1)};
}

/// Published 0…1, but the voices morph across all four tables (0…3).
inline constexpr std::array<SXPolysynthParameter, 1> SXMorphIndexParameters(AUParameterAddress address)
{
    // An index of 2.5 passes both clamps unchanged, and 3.5 becomes 3.
    return {SXPolysynth::parameter("index", "Index", address, 0, 1, SXPolysynth::Unit::Generic, 0, 0, 3)};
}

/// Published 0…1, taken −1…1.
inline constexpr std::array<SXPolysynthParameter, 1> SXPhaseDistortionParameters(AUParameterAddress address)
{
    // A value of -0.5 is kept although the published range starts at 0; -2 becomes -1.
    return {SXPolysynth::parameter("phaseDistortion", "Phase Distortion", address, 0, 1,
                                   SXPolysynth::Unit::Generic, 0, -1, 1)};
}
