/*
 * Describes the sampler's parameters in one static table, turns that table into the unit's
 * parameter tree during initialisation, and then sends the starting values through the finished
 * parameters. It also creates the sampler kernel when asked for one. The remaining methods hold no
 * logic of their own: each fetches the kernel pointer with dsp() and hands its arguments to one
 * plain function. Parameter changes therefore travel through the tree, while samples, key maps,
 * notes and the pedal go straight to the kernel.
 */
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerAudioUnit.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include <optional>
#include <string>
#include <vector>

namespace {

using Unit = AudioUnitParameterUnit;
// Used alone for the envelope stages, switches and tuning values, which do not announce ramping to
// the host.
constexpr AudioUnitParameterOptions readWrite =
    kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
// Carried by the first ten rows of the table, masterVolume to glideRate.
constexpr AudioUnitParameterOptions ramped = readWrite | kAudioUnitParameterFlag_CanRamp;

// One row of the table. The address is stored explicitly, so a row's position sets only its place
// in the tree and rows can be moved without changing which kernel value they control.
struct ParameterSpec {
    const char *identifier;
    const char *name;
    SXSamplerParameter address;
    float min;
    float max;
    Unit unit;
    AudioUnitParameterOptions flags;
    // Empty means that nothing is sent at initialisation. That differs from 0, which is sent like
    // any other number.
    std::optional<float> startingValue;
};

// The tree in its published order; the display names are the unit's own, parentheses and all.
const std::vector<ParameterSpec> &parameterSpecs()
{
    using P = SXSamplerParameter;
    // Built on the first call and shared from then on, so repeated calls return the same rows in
    // the same order; initWithComponentDescription relies on this when it pairs rows with
    // parameters by index. Starting values lie within min and max. They are separate from the
    // defaults in SXSampler::Parameters and can differ: loopThruRelease starts at 0 here but is
    // true there, and userCutoff starts at 22050 here but is 0 there.
    static const std::vector<ParameterSpec> specs = {
        {"masterVolume", "Master Volume", P::masterVolume, 0, 1, Unit::Generic, ramped, 1},
        {"pitchBend", "Pitch Offset (semitones)", P::pitchBend, -1000, 1000, Unit::RelativeSemiTones, ramped,
         0},
        {"vibratoDepth", "Vibrato amount (semitones)", P::vibratoDepth, 0, 24, Unit::RelativeSemiTones,
         ramped, 0},
        {"vibratoFrequency", "Vibrato Speed (hz)", P::vibratoFrequency, 0, 200, Unit::Hertz, ramped, 5},
        {"voiceVibratoDepth", "Per-Voice Vibrato amount (semitones)", P::voiceVibratoDepth, 0, 24,
         Unit::RelativeSemiTones, ramped, 0},
        {"voiceVibratoFrequency", "Per-Voice Vibrato Speed (hz)", P::voiceVibratoFrequency, 0, 200,
         Unit::Hertz, ramped, 5},
        {"filterCutoff", "Filter cutoff (harmonic))", P::filterCutoff, 1, 1000, Unit::Ratio, ramped, 4},
        {"filterStrength", "Filter EG strength", P::filterStrength, 0, 1000, Unit::Ratio, ramped, 20},
        {"filterResonance", "Filter resonance (dB))", P::filterResonance, -20, 20, Unit::Decibels, ramped, 0},
        {"glideRate", "Glide rate (sec/octave))", P::glideRate, 0, 10, Unit::Seconds, ramped, 0},
        {"attackDuration", "Amplitude Attack duration (seconds)", P::attackDuration, 0, 1000, Unit::Seconds,
         readWrite, 0},
        {"holdDuration", "Amplitude Hold duration (seconds)", P::holdDuration, 0, 1000, Unit::Seconds,
         readWrite, 0},
        {"decayDuration", "Amplitude Decay duration (seconds)", P::decayDuration, 0, 1000, Unit::Seconds,
         readWrite, 0},
        {"sustainLevel", "Amplitude Sustain level (fraction)", P::sustainLevel, 0, 1, Unit::Generic,
         readWrite, 1},
        {"releaseHoldDuration", "Amplitude Release-Hold duration (seconds)", P::releaseHoldDuration, 0, 1000,
         Unit::Seconds, readWrite, 0},
        {"releaseDuration", "Amplitude Release duration (seconds)", P::releaseDuration, 0, 1000,
         Unit::Seconds, readWrite, 0},
        {"filterAttackDuration", "Filter Attack duration (seconds)", P::filterAttackDuration, 0, 1000,
         Unit::Seconds, readWrite, 0},
        {"filterDecayDuration", "Filter Decay duration (seconds)", P::filterDecayDuration, 0, 1000,
         Unit::Seconds, readWrite, 0},
        {"filterSustainLevel", "Filter Sustain level (fraction)", P::filterSustainLevel, 0, 1, Unit::Generic,
         readWrite, 1},
        {"filterReleaseDuration", "Filter Release duration (seconds)", P::filterReleaseDuration, 0, 1000,
         Unit::Seconds, readWrite, 0},
        {"filterEnable", "Filter Enable", P::filterEnable, 0, 1, Unit::Boolean, readWrite, 0},
        {"restartVoiceLFO", "Restart Voice LFO", P::restartVoiceLFO, 0, 1, Unit::Boolean, readWrite, 0},
        {"pitchAttackDuration", "Pitch Attack duration (seconds)", P::pitchAttackDuration, 0, 1000,
         Unit::Seconds, readWrite, 0},
        {"pitchDecayDuration", "Pitch Decay duration (seconds)", P::pitchDecayDuration, 0, 1000,
         Unit::Seconds, readWrite, 0},
        {"pitchSustainLevel", "Pitch Sustain level (fraction)", P::pitchSustainLevel, 0, 1, Unit::Generic,
         readWrite, 0},
        {"pitchReleaseDuration", "Pitch Release duration (seconds)", P::pitchReleaseDuration, 0, 1000,
         Unit::Seconds, readWrite, 0},
        {"pitchADSRSemitones", "Pitch EG Amount", P::pitchADSRSemitones, -100, 100, Unit::Generic, readWrite,
         0},
        {"loopThruRelease", "Loop Thru Release", P::loopThruRelease, 0, 1, Unit::Boolean, readWrite, 0},
        {"monophonic", "Monophonic Mode", P::monophonic, 0, 1, Unit::Boolean, readWrite, 0},
        {"legato", "Legato Mode", P::legato, 0, 1, Unit::Boolean, readWrite, 0},
        {"isOSC", "OSC Mode", P::isOSC, 0, 1, Unit::Boolean, readWrite, 0},
        {"oscWidth", "Osc Width", P::oscWidth, 0, 127, Unit::Generic, readWrite, std::nullopt},
        {"keyTracking", "Key Tracking", P::keyTracking, -2, 2, Unit::Generic, readWrite, 1},
        {"filterEnvelopeVelocityScaling", "Filter Envelope Velocity Scaling",
         P::filterEnvelopeVelocityScaling, 0, 1, Unit::Generic, readWrite, 0},
        {"isVintageFilterADSR", "Vintage Filter ADSR", P::isVintageFilterADSR, 0, 1, Unit::Boolean, readWrite,
         0},
        {"isJunoFilter", "Juno Filter", P::isJunoFilter, 0, 1, Unit::Boolean, readWrite, 0},
        {"isGlideOn", "Glide On", P::isGlideOn, 0, 1, Unit::Boolean, readWrite, 1},
        {"keyATuning", "Key A Tuning", P::keyATuning, 100, 1000, Unit::Generic, readWrite, 440},
        {"userCutoff", "User Cutoff", P::userCutoff, 0, 22050, Unit::Generic, readWrite, 22050},
    };
    return specs;
}

} // namespace

void SXSamplerAudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                                      AudioComponentInstantiationOptions options)
{
    // The base class comes first, so that the tree is given to a base that is already initialised.
    SXGeneratorAudioUnitBase::initWithComponentDescription(description, options);
    std::vector<std::shared_ptr<AUParameter>> parameters;
    // Exactly one parameter is appended per row. Skipping a row here would shift every later index
    // and give the following parameters their neighbours' starting values.
    for (const ParameterSpec &spec : parameterSpecs()) {
        parameters.push_back(parameterWithIdentifier(spec.identifier, spec.name,
                                                     AUParameterAddress(spec.address), spec.min, spec.max,
                                                     spec.unit, spec.flags));
    }
    // The tree is installed before any value is set, so each assignment below acts on a parameter
    // that already belongs to the unit's tree.
    setParameterTree(treeWithChildren(parameters));
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // Tests whether a value is present, not whether it is nonzero: pitchBend's 0 is sent,
        // while oscWidth, the one row with nullopt, is skipped.
        if (const auto &value = parameterSpecs()[i].startingValue) {
            parameters[i]->setValue(*value);
        }
    }
}

std::unique_ptr<SXDSPBase> SXSamplerAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    // The factory takes the channel count first and the rate second, the reverse of this method's
    // order. The returned unique_ptr owns the new kernel and deletes it through SXDSPBase.
    return std::unique_ptr<SXDSPBase>(
        static_cast<SXDSPBase *>(createSXSamplerDSP(int(channelCount), sampleRate)));
}

// This and the forwarding methods below are virtual, so a subclass can intercept the calls before
// they reach the kernel.
void SXSamplerAudioUnit::stopAllVoices()
{
    doSXSamplerStopAllVoices(dsp());
}
void SXSamplerAudioUnit::restartVoices()
{
    doSXSamplerRestartVoices(dsp());
}
void SXSamplerAudioUnit::loadSampleData(SXSampleDataDescriptor &descriptor)
{
    // Passes the address of the caller's own descriptor, not a copy, so it must stay alive for the
    // whole call.
    doSXSamplerLoadData(dsp(), &descriptor);
}

void SXSamplerAudioUnit::loadCompressedSampleFile(SXSampleFileDescriptor &descriptor)
{
    doSXSamplerLoadCompressedFile(dsp(), &descriptor);
}

void SXSamplerAudioUnit::unloadAllSamples()
{
    doSXSamplerUnloadAllSamples(dsp());
}

// The frequency is a float here, whereas the node's method of the same name accepts a double, so
// precision is reduced on the way to the kernel.
void SXSamplerAudioUnit::setNoteFrequency(int32_t noteNumber, float noteFrequency)
{
    doSXSamplerSetNoteFrequency(dsp(), noteNumber, noteFrequency);
}

void SXSamplerAudioUnit::buildSimpleKeyMap()
{
    doSXSamplerBuildSimpleKeyMap(dsp());
}
void SXSamplerAudioUnit::buildKeyMap()
{
    doSXSamplerBuildKeyMap(dsp());
}
void SXSamplerAudioUnit::setLoop(bool thruRelease)
{
    // Goes directly to the kernel without assigning the loopThruRelease tree parameter.
    doSXSamplerSetLoopThruRelease(dsp(), thruRelease);
}

void SXSamplerAudioUnit::playNote(uint8_t noteNumber, uint8_t velocity, double perNoteAdjustment)
{
    // The adjustment is passed on unchanged; no frequency is worked out here.
    doSXSamplerPlayNote(dsp(), noteNumber, velocity, perNoteAdjustment);
}

void SXSamplerAudioUnit::stopNote(uint8_t noteNumber, bool immediate)
{
    // One entry point serves both ways of ending a note, with the flag telling the kernel which is
    // wanted.
    doSXSamplerStopNote(dsp(), noteNumber, immediate);
}

void SXSamplerAudioUnit::sustainPedal(bool down)
{
    // This class does not record the pedal position, so stopNote cannot consult it here; combining
    // the two is left to the kernel.
    doSXSamplerSustainPedal(dsp(), down);
}
