/*
 * Keeps the sampler's parameter values and passes them, together with notes and sample data, to
 * its audio unit and DSP. Values live in an array indexed by parameter address, and a table with
 * the same index gives each one's tree identifier and its copy in the unit. The constructor only
 * fills the array; construct() then creates the unit, looks up the tree's parameters and uploads
 * everything. Later changes go through setValue, which picks the tree or the unit directly.
 * Loading and playing calls forward to the DSP functions.
 */
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/SXOwnUnit.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

using P = SXSamplerParameter;
using Unit = SXSamplerAudioUnit;

// By address: the tree identifier of each value and the unit's copy of it.
struct ValueSlot {
    // Key used by construct() to find the parameter in the tree. It can differ from the member's
    // name, as with "monophonic" and isMonophonic.
    const char *identifier;
    double Unit::*unitCopy;
};

// The position in this table is the parameter address, so entries must stand in the order of
// SXSamplerParameter. A swapped pair still compiles but links a value to the wrong parameter.
constexpr ValueSlot slots[] = {
    {"masterVolume", &Unit::masterVolume},
    {"pitchBend", &Unit::pitchBend},
    {"vibratoDepth", &Unit::vibratoDepth},
    {"vibratoFrequency", &Unit::vibratoFrequency},
    {"voiceVibratoDepth", &Unit::voiceVibratoDepth},
    {"voiceVibratoFrequency", &Unit::voiceVibratoFrequency},
    {"filterCutoff", &Unit::filterCutoff},
    {"filterStrength", &Unit::filterStrength},
    {"filterResonance", &Unit::filterResonance},
    {"glideRate", &Unit::glideRate},
    {"attackDuration", &Unit::attackDuration},
    {"holdDuration", &Unit::holdDuration},
    {"decayDuration", &Unit::decayDuration},
    {"sustainLevel", &Unit::sustainLevel},
    {"releaseHoldDuration", &Unit::releaseHoldDuration},
    {"releaseDuration", &Unit::releaseDuration},
    {"filterAttackDuration", &Unit::filterAttackDuration},
    {"filterDecayDuration", &Unit::filterDecayDuration},
    {"filterSustainLevel", &Unit::filterSustainLevel},
    {"filterReleaseDuration", &Unit::filterReleaseDuration},
    {"filterEnable", &Unit::filterEnable},
    {"restartVoiceLFO", &Unit::restartVoiceLFO},
    {"pitchAttackDuration", &Unit::pitchAttackDuration},
    {"pitchDecayDuration", &Unit::pitchDecayDuration},
    {"pitchSustainLevel", &Unit::pitchSustainLevel},
    {"pitchReleaseDuration", &Unit::pitchReleaseDuration},
    {"pitchADSRSemitones", &Unit::pitchADSRSemitones},
    {"loopThruRelease", &Unit::loopThruRelease},
    {"monophonic", &Unit::isMonophonic},
    {"legato", &Unit::isLegato},
    {"isOSC", &Unit::isOSC},
    {"oscWidth", &Unit::oscWidth},
    {"isVintageFilterADSR", &Unit::isVintageFilterADSR},
    {"isJunoFilter", &Unit::isJunoFilter},
    {"isGlideOn", &Unit::isGlideOn},
    {"userCutoff", &Unit::userCutoff},
    {"keyATuning", &Unit::keyATuning},
    {"keyTracking", &Unit::keyTrackingFraction},
    {"filterEnvelopeVelocityScaling", &Unit::filterEnvelopeVelocityScaling},
};
// Checks the number of entries only, not their order. A new parameter needs an entry here and a
// place in uploadOrder.
static_assert(std::size(slots) == 39);

// The order in which construction sends the values.
constexpr AUParameterAddress uploadOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13,
                                              14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                              9,  27, 28, 29, 37, 38, 30, 31, 32, 33, 34, 35, 36};
// Each address from 0 to 38 must appear once, since a repeated one would leave another without its
// upload. The order is not numeric: 9 (glideRate) follows 26, and 37 and 38 come between 29 and
// 30.
static_assert(std::size(uploadOrder) == 39);

// Inclusive: addresses 0 (masterVolume) to 9 (glideRate) may go through the tree in setValue, and
// those from 10 (attackDuration) on go straight to the unit.
constexpr AUParameterAddress lastRampedAddress = 9;

// Switches share the array of doubles with the other values, stored as 1 and 0.
double number(bool value)
{
    return value ? 1.0 : 0.0;
}

} // namespace

// Stores values only, without touching a unit. The order of the put calls has no effect, because
// each writes its own address; what the unit receives first is decided by uploadOrder.
SXSampler::SXSampler(const Parameters &v) : rampDuration_(SXSettings::rampDuration())
{
    const auto put = [this](P address, double value) { values_[std::size_t(address)] = value; };
    put(P::masterVolume, v.masterVolume);
    put(P::pitchBend, v.pitchBend);
    put(P::vibratoDepth, v.vibratoDepth);
    put(P::vibratoFrequency, v.vibratoFrequency);
    put(P::voiceVibratoDepth, v.voiceVibratoDepth);
    put(P::voiceVibratoFrequency, v.voiceVibratoFrequency);
    put(P::filterCutoff, v.filterCutoff);
    put(P::filterStrength, v.filterStrength);
    put(P::filterResonance, v.filterResonance);
    put(P::attackDuration, v.attackDuration);
    put(P::holdDuration, v.holdDuration);
    put(P::decayDuration, v.decayDuration);
    put(P::sustainLevel, v.sustainLevel);
    put(P::releaseHoldDuration, v.releaseHoldDuration);
    put(P::releaseDuration, v.releaseDuration);
    put(P::restartVoiceLFO, number(v.restartVoiceLFO));
    put(P::filterEnable, number(v.filterEnable));
    put(P::filterAttackDuration, v.filterAttackDuration);
    put(P::filterDecayDuration, v.filterDecayDuration);
    put(P::filterSustainLevel, v.filterSustainLevel);
    put(P::filterReleaseDuration, v.filterReleaseDuration);
    put(P::pitchAttackDuration, v.pitchAttackDuration);
    put(P::pitchDecayDuration, v.pitchDecayDuration);
    put(P::pitchSustainLevel, v.pitchSustainLevel);
    put(P::pitchReleaseDuration, v.pitchReleaseDuration);
    put(P::pitchADSRSemitones, v.pitchADSRSemitones);
    put(P::glideRate, v.glideRate);
    put(P::loopThruRelease, number(v.loopThruRelease));
    put(P::monophonic, number(v.isMonophonic));
    put(P::legato, number(v.isLegato));
    put(P::isOSC, number(v.isOSC));
    put(P::oscWidth, v.oscWidth);
    put(P::isVintageFilterADSR, number(v.isVintageFilterADSR));
    put(P::isJunoFilter, number(v.isJunoFilter));
    put(P::isGlideOn, number(v.isGlideOn));
    put(P::userCutoff, v.userCutoff);
    put(P::keyATuning, v.keyATuning);
    put(P::keyTracking, v.keyTracking);
    put(P::filterEnvelopeVelocityScaling, v.filterEnvelopeVelocityScaling);
}

SXSampler::~SXSampler() = default;

void SXSampler::registerAudioUnit()
{
    registerComponent();
}

// Second stage of construction. It needs a shared_ptr that already owns the object, because
// shared_from_this() cannot work inside the constructor.
void SXSampler::construct()
{
    registerAudioUnit();
    instantiateOwnUnit(std::dynamic_pointer_cast<SXSampler>(shared_from_this()), &SXSampler::internalAU,
                       ComponentDescription);
    // Without a unit or a tree, construction ends here: the handles stay unset and no value is
    // uploaded.
    const auto tree = internalAU ? internalAU->parameterTree() : nullptr;
    if (!tree) {
        SXLog({"Parameter Tree Failed"});
        return;
    }
    for (std::size_t address = 0; address < valueCount; ++address) {
        // Kept so that setValue can reach the tree parameter by address without another lookup by
        // name.
        handles_[address] = parameterForKey(*tree, slots[address].identifier);
    }
    uploadValues();
}

// Sends all stored values to the unit, narrowed to float. The ramp duration is not in the table
// and so is not part of this.
void SXSampler::uploadValues()
{
    for (const AUParameterAddress address : uploadOrder) {
        if (!internalAU) {
            return;
        }
        internalAU->setParameterImmediatelyWithAddress(address, float(values_[address]));
    }
}

void SXSampler::setValue(P parameterAddress, double v)
{
    const auto address = std::size_t(parameterAddress);
    // An unchanged value sends nothing. The comparison uses the full double, so two values that
    // round to the same float still count as different.
    if (values_[address] == v) {
        return;
    }
    if (internalAU) {
        // Both conditions are needed for the tree path. Before the unit is set up, a change to
        // masterVolume takes the direct path below like any other parameter.
        if (address <= lastRampedAddress && internalAU->isSetUp()) {
            // Through the tree, so that the kernel ramps to it.
            if (handles_[address]) {
                handles_[address]->setValue(float(v));
            }
        } else {
            // get() is needed because the standard smart pointers have no ->* operator. Only this
            // path writes the unit's own copy here; the tree path above leaves it alone.
            internalAU.get()->*slots[address].unitCopy = v;
            internalAU->setParameterWithAddress(address, float(v));
        }
    }
    // Stored even without a unit, so a value set before construct() is included in its upload.
    values_[address] = v;
}

// Separate from setValue because the ramp duration has no entry in slots. It is sent on each call,
// even when unchanged.
void SXSampler::setRampDuration(double seconds)
{
    if (internalAU) {
        internalAU->rampDuration = seconds;
        internalAU->setParameterWithAddress(AUParameterAddress(P::rampDuration), float(seconds));
    }
    rampDuration_ = seconds;
}

// MARK: loading, key maps and playing

void SXSampler::stopAllVoices()
{
    doSXSamplerStopAllVoices(dsp());
}
void SXSampler::restartVoices()
{
    doSXSamplerRestartVoices(dsp());
}
void SXSampler::loadRawSampleData(SXSampleDataDescriptor descriptor)
{
    // Passes the address of the by-value parameter, which is valid only until this call returns.
    // The two file loaders below do the same.
    doSXSamplerLoadData(dsp(), &descriptor);
}

void SXSampler::loadCompressedSampleFile(SXSampleFileDescriptor descriptor)
{
    doSXSamplerLoadCompressedFile(dsp(), &descriptor);
}

bool SXSampler::loadPCMSampleFile(SXSampleFileDescriptor descriptor, std::string *failure)
{
    // Reports a missing DSP as a failure with a reason instead of calling on; failure may be null
    // when the caller does not want the text.
    if (!dsp()) {
        if (failure) {
            *failure = "the sampler has no audio unit";
        }
        return false;
    }
    return doSXSamplerLoadPCMFile(dsp(), &descriptor, failure);
}

void SXSampler::unloadAllSamples()
{
    doSXSamplerUnloadAllSamples(dsp());
}

void SXSampler::setNoteFrequency(uint8_t noteNumber, double frequency)
{
    doSXSamplerSetNoteFrequency(dsp(), noteNumber, float(frequency));
}

void SXSampler::buildSimpleKeyMap()
{
    doSXSamplerBuildSimpleKeyMap(dsp());
}
void SXSampler::buildKeyMap()
{
    doSXSamplerBuildKeyMap(dsp());
}
void SXSampler::setLoop(bool thruRelease)
{
    doSXSamplerSetLoopThruRelease(dsp(), thruRelease);
}
void SXSampler::silence(uint8_t noteNumber)
{
    // Same call as stop(), but with true as the last argument where stop() passes false.
    doSXSamplerStopNote(dsp(), noteNumber, true);
}
void SXSampler::sustainPedal(bool pedalDown)
{
    doSXSamplerSustainPedal(dsp(), pedalDown);
}

// The third argument is accepted but has no effect here; only note, velocity and perNoteAdjustment
// reach the DSP.
void SXSampler::play(uint8_t noteNumber, uint8_t velocity, uint8_t, double perNoteAdjustment)
{
    doSXSamplerPlayNote(dsp(), noteNumber, velocity, perNoteAdjustment);
}

void SXSampler::stop(uint8_t noteNumber)
{
    doSXSamplerStopNote(dsp(), noteNumber, false);
}

// Hands a decoded file to the DSP as one block of floats, channel after channel. Unusable data is
// logged and skipped without an exception, so loadSFZ goes on with its next region.
void SXSampler::loadSXAudioFile(const SXSampleDescriptor &descriptor, SXAudioFile &file)
{
    const double fileRate = sampleRate(file);
    const std::int64_t frames = samplesCount(file);
    const std::uint32_t channels = channelCount(file);
    const auto &channelData = file.floatChannelData();
    constexpr auto largest = std::int64_t(std::numeric_limits<int32_t>::max());
    // The null test must come first, since the next one dereferences the data. The limits keep the
    // int32_t casts of frames and channels below from overflowing.
    if (!channelData || channelData->size() < channels || frames > largest || channels > largest) {
        SXLog({"Could not load audio file:", file.url().string()});
        return;
    }
    // The engine copies channels × frames values: never claim more than every channel holds.
    std::size_t framesHeld = std::size_t(frames);
    for (std::uint32_t c = 0; c < channels; ++c) {
        // The shortest channel sets the length: with 1000 frames reported and channels of 1000 and
        // 990 values, 990 frames are used and joined holds 1980 values.
        framesHeld = std::min(framesHeld, (*channelData)[c].size());
    }
    std::vector<float> joined;
    joined.reserve(framesHeld * channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        // Not interleaved: all frames of channel 0 come first, then all of channel 1, each cut to
        // framesHeld so that channel c starts at c · framesHeld.
        joined.insert(joined.end(), (*channelData)[c].begin(),
                      (*channelData)[c].begin() + std::ptrdiff_t(framesHeld));
    }
    if (!internalAU) {
        return;
    }
    // Points into joined, which lives until this function returns, so the data has to be taken
    // over during the call.
    SXSampleDataDescriptor data{descriptor,        float(fileRate),     false,
                                int32_t(channels), int32_t(framesHeld), joined.data()};
    doSXSamplerLoadData(dsp(), &data);
}
