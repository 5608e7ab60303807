#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/DSP/SoundFile.hpp"

#include <sndfile.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using SonorixCore::SamplerCommand;

namespace {

constexpr uint8_t noteOffStatus = 0x80;
constexpr uint8_t noteOnStatus = 0x90;
constexpr uint8_t controllerStatus = 0xB0;
constexpr uint8_t allNotesOffController = 123;
// WavPack's own size for its error text.
constexpr int wavpackErrorLength = 80;

/// Fraction dropped; negative and not-a-number give 0, values past the range its top.
uint32_t unsignedFrom(float value) noexcept
{
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 4294967296.0f) {
        return std::numeric_limits<uint32_t>::max();
    }
    return uint32_t(value);
}

/// The frames of `seconds` at the rate, rounded up to whole stretches; all ones for the whole file.
uint32_t framesRead(double seconds, double rate, uint32_t stretch) noexcept
{
    const double frames = std::ceil(seconds * rate / double(stretch)) * double(stretch);
    if (!(seconds > 0) || !(rate > 0) || !(frames < double(std::numeric_limits<int32_t>::max()))) {
        return std::numeric_limits<uint32_t>::max();
    }
    return uint32_t(frames);
}

float flag(bool value) noexcept
{
    return value ? 1.0f : 0.0f;
}

/// Runs an operation on the kernel behind a plain-function pointer; none without a kernel.
template <class Operation> void withSampler(void *dsp, Operation &&operation)
{
    if (dsp) {
        operation(*static_cast<SXSamplerDSP *>(static_cast<SXDSPBase *>(dsp)));
    }
}

} // namespace

// MARK: ramps

void SXSamplerDSP::SharedRamp::set(float value, bool immediate) noexcept
{
    if (immediate) {
        immediateValue.store(value, std::memory_order_relaxed);
        goalInForce.store(value, std::memory_order_relaxed);
        target.store(value, std::memory_order_relaxed);
        immediateCount.fetch_add(1, std::memory_order_release);
    } else {
        target.store(value, std::memory_order_relaxed);
    }
}

bool SXSamplerDSP::SharedRamp::atRest() const noexcept
{
    return immediateCount.load(std::memory_order_acquire) == immediateSeen && ramp.value == ramp.goal &&
           ramp.target == ramp.goal && target.load(std::memory_order_relaxed) == ramp.goal;
}

float SXSamplerDSP::SharedRamp::advance(int64_t sampleTime, int64_t duration) noexcept
{
    const uint32_t count = immediateCount.load(std::memory_order_acquire);
    if (count != immediateSeen) {
        immediateSeen = count;
        ramp.setImmediate(immediateValue.load(std::memory_order_relaxed));
    }
    ramp.setTarget(target.load(std::memory_order_relaxed));
    ramp.setDuration(duration);
    const float value = ramp.advanceTo(sampleTime);
    goalInForce.store(ramp.goal, std::memory_order_relaxed);
    return value;
}

// MARK: kernel

SXSamplerDSP::SXSamplerDSP(int32_t channelCount, double rate)
    : ramps{SharedRamp(1.0f), SharedRamp(0.0f), SharedRamp(0.0f), SharedRamp(5.0f),
            SharedRamp(0.0f), SharedRamp(5.0f), SharedRamp(4.0f), SharedRamp(20.0f),
            SharedRamp(1.0f), SharedRamp(1.0f), SharedRamp(0.0f)}
{
    channels = channelCount;
    SXDSPBase::sampleRate = rate;
}

SXSamplerDSP::~SXSamplerDSP() = default;

void SXSamplerDSP::init(int32_t channelCount, double rate)
{
    SXDSPBase::init(channelCount, rate);
    SXCoreSampler::init(rate);
    updateRampSamples();
    initialised = true;
}

void SXSamplerDSP::deinit()
{
    SXCoreSampler::deinit();
}

std::atomic<float> &SXSamplerDSP::engineMember(Ramp ramp) noexcept
{
    switch (ramp) {
    case masterVolumeRamp:
        return masterVolume;
    case pitchBendRamp:
        return pitchOffset;
    case vibratoDepthRamp:
        return vibratoDepth;
    case vibratoFrequencyRamp:
        return vibratoFrequency;
    case voiceVibratoDepthRamp:
        return voiceVibratoDepth;
    case voiceVibratoFrequencyRamp:
        return voiceVibratoFrequency;
    case filterCutoffRamp:
        return cutoffMultiple;
    case filterStrengthRamp:
        return cutoffEnvelopeStrength;
    case filterResonanceRamp:
        return linearResonance;
    case pitchADSRSemitonesRamp:
        return pitchADSRSemitones;
    case glideRateRamp:
    case rampCount:
        break;
    }
    return glideRate;
}

void SXSamplerDSP::setRamped(Ramp ramp, float value, bool immediate) noexcept
{
    ramps[ramp].set(value, immediate);
    if (immediate) {
        // The engine sees an immediate value at once; the next chunk writes the same value.
        engineMember(ramp).store(value, std::memory_order_relaxed);
    }
}

void SXSamplerDSP::updateRampSamples() noexcept
{
    // In single precision, as the value arrives: 0.02 s at 44,100 Hz is 882 samples.
    const float samples = std::trunc(float(std::trunc(SXDSPBase::sampleRate)) * rampSeconds.load());
    rampSamples.store(samples > 0 ? int64_t(samples) : 0, std::memory_order_relaxed);
}

void SXSamplerDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    AudioBufferList *output = outBufferListPtr;
    if (!initialised || output == nullptr || output->mNumberBuffers == 0) {
        return;
    }
    // The voices' filters and envelope tails decay into denormals.
    const DenormalGuard denormals;
    const int64_t duration = rampSamples.load(std::memory_order_relaxed);
    const bool stereo = output->mNumberBuffers >= 2;
    // Smoothed values at rest stay put for the whole segment: they are handed over once and
    // the engine renders its chunks in one go. What another thread sets meanwhile is taken up
    // by the next segment.
    if (stereo && std::ranges::all_of(ramps, [](const SharedRamp &r) { return r.atRest(); })) {
        for (std::size_t r = 0; r < rampCount; ++r) {
            engineMember(Ramp(r)).store(ramps[r].ramp.value, std::memory_order_relaxed);
        }
        float *const outputs[2] = {static_cast<float *>(output->mBuffers[0].mData) + bufferOffset,
                                   static_cast<float *>(output->mBuffers[1].mData) + bufferOffset};
        render(2, frameCount, outputs);
        return;
    }
    for (uint32_t pos = 0; pos < frameCount; pos += chunkFrames) {
        // `now` is the sample time of this segment's first frame.
        const int64_t t = now + int64_t(pos);
        const uint32_t chunk = std::min(frameCount - pos, chunkFrames);
        for (std::size_t r = 0; r < rampCount; ++r) {
            engineMember(Ramp(r)).store(ramps[r].advance(t, duration), std::memory_order_relaxed);
        }
        auto *left = static_cast<float *>(output->mBuffers[0].mData) + bufferOffset + pos;
        if (stereo) {
            float *const outputs[2] = {left,
                                       static_cast<float *>(output->mBuffers[1].mData) + bufferOffset + pos};
            render(2, chunk, outputs);
            continue;
        }
        // A single buffer gets the mean of both channels.
        std::fill_n(monoLeft.begin(), chunk, 0.0f);
        std::fill_n(monoRight.begin(), chunk, 0.0f);
        float *const outputs[2] = {monoLeft.data(), monoRight.data()};
        render(2, chunk, outputs);
        for (uint32_t i = 0; i < chunk; ++i) {
            left[i] += 0.5f * (monoLeft[i] + monoRight[i]);
        }
    }
}

void SXSamplerDSP::setParameter(uint64_t address, float value, bool immediate)
{
    using P = SXSamplerParameter;
    switch (P(address)) {
    case P::masterVolume:
        return setRamped(masterVolumeRamp, value, immediate);
    case P::pitchBend:
        return setRamped(pitchBendRamp, value, immediate);
    case P::vibratoDepth:
        return setRamped(vibratoDepthRamp, value, immediate);
    case P::vibratoFrequency:
        return setRamped(vibratoFrequencyRamp, value, immediate);
    case P::voiceVibratoDepth:
        return setRamped(voiceVibratoDepthRamp, value, immediate);
    case P::voiceVibratoFrequency:
        return setRamped(voiceVibratoFrequencyRamp, value, immediate);
    case P::filterCutoff:
        return setRamped(filterCutoffRamp, value, immediate);
    case P::filterStrength:
        return setRamped(filterStrengthRamp, value, immediate);
    case P::filterResonance:
        // Set in dB, kept as a linear gain.
        return setRamped(filterResonanceRamp, float(std::pow(10.0, -0.05 * double(value))), immediate);
    case P::glideRate:
        return setRamped(glideRateRamp, value, immediate);
    case P::attackDuration:
        return setADSRAttackDurationSeconds(value);
    case P::holdDuration:
        return setADSRHoldDurationSeconds(value);
    case P::decayDuration:
        return setADSRDecayDurationSeconds(value);
    case P::sustainLevel:
        return setADSRSustainFraction(value);
    case P::releaseHoldDuration:
        return setADSRReleaseHoldDurationSeconds(value);
    case P::releaseDuration:
        return setADSRReleaseDurationSeconds(value);
    case P::filterAttackDuration:
        return setFilterAttackDurationSeconds(value);
    case P::filterDecayDuration:
        return setFilterDecayDurationSeconds(value);
    case P::filterSustainLevel:
        return setFilterSustainFraction(value);
    case P::filterReleaseDuration:
        return setFilterReleaseDurationSeconds(value);
    case P::filterEnable:
        return isFilterEnabled.store(value > 0.5f);
    case P::restartVoiceLFO:
        return restartVoiceLFO.store(value > 0.5f);
    case P::pitchAttackDuration:
        return setPitchAttackDurationSeconds(value);
    case P::pitchDecayDuration:
        return setPitchDecayDurationSeconds(value);
    case P::pitchSustainLevel:
        return setPitchSustainFraction(value);
    case P::pitchReleaseDuration:
        return setPitchReleaseDurationSeconds(value);
    case P::pitchADSRSemitones:
        return setRamped(pitchADSRSemitonesRamp, value, immediate);
    case P::loopThruRelease:
        return loopThruRelease.store(value > 0.5f);
    case P::monophonic:
        return isMonophonic.store(value > 0.5f);
    case P::legato:
        return isLegato.store(value > 0.5f);
    case P::isOSC:
        return isOSC.store(value > 0.5f);
    case P::oscWidth:
        return oscWidth.store(unsignedFrom(value));
    case P::isVintageFilterADSR:
        return isVintageFilterADSR.store(value > 0.5f);
    case P::isJunoFilter:
        return isJunoFilter.store(value > 0.5f);
    case P::isGlideOn:
        return isGlideOn.store(value > 0.5f);
    case P::userCutoff:
        return userCutoff.store(unsignedFrom(value));
    case P::keyATuning:
        return keyATuning.store(unsignedFrom(value));
    case P::keyTracking:
        return keyTracking.store(value);
    case P::filterEnvelopeVelocityScaling:
        return filterEnvelopeVelocityScaling.store(value);
    case P::rampDuration:
        rampSeconds.store(value);
        return updateRampSamples();
    }
}

float SXSamplerDSP::getParameter(uint64_t address)
{
    using P = SXSamplerParameter;
    const auto goal = [this](Ramp ramp) { return ramps[ramp].goalInForce.load(std::memory_order_relaxed); };
    switch (P(address)) {
    case P::masterVolume:
        return goal(masterVolumeRamp);
    case P::pitchBend:
        return goal(pitchBendRamp);
    case P::vibratoDepth:
        return goal(vibratoDepthRamp);
    case P::vibratoFrequency:
        return goal(vibratoFrequencyRamp);
    case P::voiceVibratoDepth:
        return goal(voiceVibratoDepthRamp);
    case P::voiceVibratoFrequency:
        return goal(voiceVibratoFrequencyRamp);
    case P::filterCutoff:
        return goal(filterCutoffRamp);
    case P::filterStrength:
        return goal(filterStrengthRamp);
    case P::filterResonance:
        return float(-20.0 * std::log10(double(goal(filterResonanceRamp))));
    case P::glideRate:
        return goal(glideRateRamp);
    case P::attackDuration:
        return getADSRAttackDurationSeconds();
    case P::holdDuration:
        return getADSRHoldDurationSeconds();
    case P::decayDuration:
        return getADSRDecayDurationSeconds();
    case P::sustainLevel:
        return getADSRSustainFraction();
    case P::releaseHoldDuration:
        return getADSRReleaseHoldDurationSeconds();
    case P::releaseDuration:
        return getADSRReleaseDurationSeconds();
    case P::filterAttackDuration:
        return getFilterAttackDurationSeconds();
    case P::filterDecayDuration:
        return getFilterDecayDurationSeconds();
    case P::filterSustainLevel:
        return getFilterSustainFraction();
    case P::filterReleaseDuration:
        return getFilterReleaseDurationSeconds();
    case P::filterEnable:
        return flag(isFilterEnabled.load());
    case P::restartVoiceLFO:
        return flag(restartVoiceLFO.load());
    case P::pitchAttackDuration:
        return getPitchAttackDurationSeconds();
    case P::pitchDecayDuration:
        return getPitchDecayDurationSeconds();
    case P::pitchSustainLevel:
        return getPitchSustainFraction();
    case P::pitchReleaseDuration:
        return getPitchReleaseDurationSeconds();
    case P::pitchADSRSemitones:
        return goal(pitchADSRSemitonesRamp);
    case P::loopThruRelease:
        return flag(loopThruRelease.load());
    case P::monophonic:
        return flag(isMonophonic.load());
    case P::legato:
        return flag(isLegato.load());
    case P::isOSC:
        return flag(isOSC.load());
    case P::oscWidth:
        return float(oscWidth.load());
    case P::isVintageFilterADSR:
        return flag(isVintageFilterADSR.load());
    case P::isJunoFilter:
        return flag(isJunoFilter.load());
    case P::isGlideOn:
        return flag(isGlideOn.load());
    case P::userCutoff:
        return float(userCutoff.load());
    case P::keyATuning:
        return float(keyATuning.load());
    case P::keyTracking:
        return keyTracking.load();
    case P::filterEnvelopeVelocityScaling:
        return filterEnvelopeVelocityScaling.load();
    case P::rampDuration: {
        const double rate = std::trunc(SXDSPBase::sampleRate);
        return rate > 0 ? float(double(rampSamples.load()) / rate) : 0.0f;
    }
    }
    return 0.0f;
}

void SXSamplerDSP::handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept
{
    if (!initialised || midiEvent.length != 3) {
        return;
    }
    const uint8_t status = midiEvent.data[0] & 0xF0;
    const uint8_t data1 = midiEvent.data[1];
    const uint8_t data2 = midiEvent.data[2];
    // Takes up a key map built since the last chunk (and queued notes), so that a note at the
    // first frame after a load finds its samples. Renders nothing.
    render(0, 0, nullptr);
    if (status == noteOnStatus && data1 < 128 && data2 < 128) {
        if (data2 == 0) {
            perform(SamplerCommand::stop(data1, false));
        } else {
            perform(SamplerCommand::play(data1, data2, 0));
        }
    } else if (status == noteOffStatus && data1 < 128) {
        perform(SamplerCommand::stop(data1, false));
    } else if (status == controllerStatus && data1 == allNotesOffController) {
        allNotesOff();
    }
}

void SXSamplerDSP::allNotesOff() noexcept
{
    if (!initialised) {
        return;
    }
    // Voices first, so that releasing the keys hands nothing over in monophonic mode.
    for (unsigned note = 0; note < unsigned(noteCount); ++note) {
        perform(SamplerCommand::stop(note, true));
    }
    for (unsigned note = 0; note < unsigned(noteCount); ++note) {
        perform(SamplerCommand::stop(note, false));
    }
}

// MARK: sample files

namespace {

constexpr uint32_t decodeStretch = 4096;

/// The frames of a file to read for the descriptor: what a voice can reach, or all of them.
uint32_t framesToRead(const SXSampleFileDescriptor &descriptor, uint32_t fileFrames, double rate)
{
    uint32_t frames = std::min(fileFrames, framesRead(descriptor.secondsRead, rate, decodeStretch));
    // A voice that can pass the loop's end circles the loop for as long as it sounds; one that
    // stops short of it reads as from a sample without a loop. A loop end given as a fraction
    // moves with the sample's end.
    const SXSampleDescriptor &sd = descriptor.sampleDescriptor;
    if (sd.isLooping && !(sd.loopEndPoint > 1.0f && double(frames) <= double(sd.loopEndPoint))) {
        frames = fileFrames;
    }
    return frames;
}

/// Reads interleaved stretches with `read(buffer, frames)` (frames got, 0 at the end) straight
/// into the sample's own planar buffer: no whole-file copies to allocate, clear and convert.
template <class Raw, class Out, class Read, class Convert>
int readPlanar(Out *planar, std::size_t channels, uint32_t frames, Read read, Convert convert)
{
    std::vector<Raw> raw(decodeStretch * channels);
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t got = read(raw.data(), std::min(decodeStretch, frames - done));
        if (got == 0) {
            break;
        }
        for (std::size_t c = 0; c < channels; ++c) {
            auto *out = planar + c * std::size_t(frames) + done;
            const Raw *in = raw.data() + c;
            if (c >= 2) {
                std::fill(out, out + got, Out(0)); // at most two channels are played
            } else if (channels == 2) {            // a fixed stride the compiler vectorises
                for (std::size_t i = 0; i < got; ++i) {
                    out[i] = convert(in[i * 2]);
                }
            } else {
                for (std::size_t i = 0; i < got; ++i) {
                    out[i] = convert(in[i * channels]);
                }
            }
        }
        done += got;
    }
    return int(done);
}

SXSampleDataDescriptor dataFor(const SXSampleFileDescriptor &descriptor, double rate, int channels,
                               uint32_t frames)
{
    SXSampleDataDescriptor data;
    data.sampleDescriptor = descriptor.sampleDescriptor;
    data.sampleRate = float(rate);
    data.channelCount = channels;
    data.sampleCount = int32_t(frames);
    data.isInterleaved = channels > 1;
    data.data = nullptr;
    return data;
}

} // namespace

void SXSamplerDSP::loadCompressedFile(const SXSampleFileDescriptor &descriptor)
{
    const char *path = descriptor.path ? descriptor.path : "";
    char error[wavpackErrorLength + 1] = {};
    std::unique_ptr<WavpackContext, decltype(&WavpackCloseFile)> file(
        WavpackOpenFileInput(path, error, OPEN_2CH_MAX, 0), &WavpackCloseFile);
    if (!file) {
        std::printf("Wavpack error loading %s: %s\n", path, error);
        std::fflush(stdout);
        return;
    }
    const uint32_t fileFrames = WavpackGetNumSamples(file.get());
    const int channelCount = WavpackGetReducedChannels(file.get());
    // An unknown length reads as all ones; the engine's counts are signed 32-bit.
    if (fileFrames == uint32_t(-1) || fileFrames > uint32_t(std::numeric_limits<int32_t>::max()) ||
        channelCount < 1) {
        return;
    }
    const double rate = double(WavpackGetSampleRate(file.get()));
    const uint32_t frames = framesToRead(descriptor, fileFrames, rate);
    const bool isFloat = (WavpackGetMode(file.get()) & MODE_FLOAT) != 0;
    const int bits = WavpackGetBitsPerSample(file.get());
    const float scale = 1.0f / std::ldexp(1.0f, std::clamp(bits, 1, 32) - 1);

    SXSampleDataDescriptor data = dataFor(descriptor, rate, channelCount, frames);
    const auto read = [&](int32_t *raw, uint32_t count) { return WavpackUnpackSamples(file.get(), raw, count); };
    const auto decodeInto = [&](auto *planar, auto convert) {
        return readPlanar<int32_t>(planar, std::size_t(channelCount), frames, read, convert);
    };
    if (isFloat) {
        loadSampleValues(data, [&](float *planar) {
            return decodeInto(planar, [](int32_t v) { return std::bit_cast<float>(v); });
        });
    } else if (bits == 16) {
        // Kept as the integers they are: half the memory of floats, the same values.
        loadSampleValues16(
            data, [&](int16_t *planar) { return decodeInto(planar, [](int32_t v) { return int16_t(v); }); });
    } else {
        loadSampleValues(data, [&](float *planar) {
            return decodeInto(planar, [scale](int32_t v) { return float(v) * scale; });
        });
    }
}

namespace {

/// The bytes a sample value takes in the file: 0 for what the PCM loader does not take.
std::uint64_t pcmBytesPerValue(int format) noexcept
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF:
        break;
    default:
        return 0;
    }
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

/// Where a PCM file's sound data starts and how many bytes of it its header claims; or, where its
/// chunks lead to no sound, what is wrong with the file.
struct ClaimedData {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    const char *fault = nullptr;
};

/// The sound data an AIFF file's header claims, as the file library reads it (a WAV's is found by
/// the walk that opens it). A file that ends before its sound chunk, or inside its header, claims
/// sound past its end; one that holds all its form claims but whose chunks lead to no sound chunk
/// has a fault of its own. The file library shrinks its frame count to what the file holds, so a
/// file cut short opens as a shorter sample, or one with no sound.
std::optional<ClaimedData> claimedAiffSound(const char *path, std::uint64_t fileBytes)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char head[12] = {};
    if (!file.read(reinterpret_cast<char *>(head), sizeof head) || std::memcmp(head, "FORM", 4) != 0 ||
        (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0)) {
        return std::nullopt;
    }
    const auto number = [](const unsigned char *bytes) {
        return std::uint64_t(bytes[0]) << 24 | std::uint64_t(bytes[1]) << 16 | std::uint64_t(bytes[2]) << 8 | bytes[3];
    };
    // The form's own size tells a file that ends early from a whole one.
    std::optional<std::uint64_t> formBytes;
    if (const std::uint64_t formSize = number(head + 4); formSize != 0 && formSize != 0xFFFFFFFF) {
        formBytes = 8 + formSize;
    }
    // Each chunk moves the position on by at least its 8-byte header.
    std::uint64_t at = 12;
    while (at + 8 <= fileBytes) {
        unsigned char chunk[8 + 8] = {};
        file.clear();
        file.seekg(std::streamoff(at));
        file.read(reinterpret_cast<char *>(chunk), sizeof chunk);
        if (file.gcount() < 8) {
            return std::nullopt;
        }
        const std::uint64_t size = number(chunk + 4);
        if (std::memcmp(chunk, "SSND", 4) == 0) {
            if (file.gcount() < 8 + 8) {
                return ClaimedData{at + 8 + 8, 0};
            }
            // The data follows an offset and a block size, and `offset` bytes more.
            const std::uint64_t skipped = 8 + number(chunk + 8);
            // Too short to hold the offset and block size (0 where the writer never closed the
            // file): the file library reads to the end.
            if (size < 8) {
                return ClaimedData{at + 8 + skipped, at + 8 + skipped < fileBytes ? fileBytes - at - 8 - skipped : 0};
            }
            return ClaimedData{at + 8 + skipped, size < skipped ? 0 : size - skipped};
        }
        at += 8 + size + (size & 1);
    }
    if (formBytes && *formBytes > fileBytes) {
        // The file ends before its form does: a sound chunk could follow.
        return ClaimedData{std::max(at, fileBytes) + 8, 0};
    }
    if (at <= fileBytes && formBytes) {
        return ClaimedData{0, 0, "it has no sound chunk"};
    }
    // A chunk runs past the end of a file that is whole, or may be.
    return formBytes ? ClaimedData{0, 0, "its chunks do not lead to its sound"} : ClaimedData{at + 8, 0};
}

std::string cutShort(std::uint64_t claimed, std::uint64_t held)
{
    return "it is cut short: its header claims " + std::to_string(claimed) + " bytes of sound, the file holds " +
           std::to_string(held);
}

} // namespace

bool SXSamplerDSP::loadPCMFile(const SXSampleFileDescriptor &descriptor, std::string *failure)
{
    const char *path = descriptor.path ? descriptor.path : "";
    const auto fail = [&](const std::string &reason) {
        if (failure) {
            *failure = reason;
        } else {
            std::printf("Error loading %s: %s\n", path, reason.c_str());
            std::fflush(stdout);
        }
        return false;
    };
    // Cut short is said of a WAV or AIFF file however the file library would refuse it, or take it.
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, error);
    if (error) {
        return fail(error.message());
    }
    if (const auto claimed = claimedAiffSound(path, fileBytes)) {
        if (claimed->fault) {
            return fail(claimed->fault);
        }
        if (claimed->offset > fileBytes) {
            return fail("it is cut short: it ends before its sound begins");
        }
        if (claimed->bytes > fileBytes - claimed->offset) {
            return fail(cutShort(claimed->bytes, fileBytes - claimed->offset));
        }
        // The file library opens it as a sample of no frames, which sounds as silence.
        if (claimed->bytes == 0) {
            return fail("its header claims no sound");
        }
    }
    SF_INFO info{};
    std::string unread;
    const auto sound = sp::SoundFile::open(path, info, unread);
    if (!sound) {
        return fail(unread);
    }
    if (const auto &wave = sound->wave()) {
        if (wave->claimedBytes && *wave->claimedBytes > wave->soundBytes) {
            return fail(cutShort(*wave->claimedBytes, wave->soundBytes));
        }
        if (wave->soundBytes == 0) {
            return fail("its header claims no sound");
        }
    }
    // Whatever the file's name: only the containers the loader is for, in linear PCM or floats.
    const std::uint64_t valueBytes = pcmBytesPerValue(info.format);
    if (valueBytes == 0) {
        return fail("not a PCM WAV or AIFF file");
    }
    // The engine's counts are signed 32-bit.
    if (info.frames < 0 || info.frames > std::numeric_limits<int32_t>::max() || info.channels < 1 ||
        info.samplerate <= 0) {
        return fail("no usable length, channel count or rate");
    }
    // The file library counts only the frames the file holds, so the sample's buffer, allocated
    // before it is read, is never larger than the file; a sample cut short was refused above.
    const double rate = double(info.samplerate);
    const uint32_t frames = framesToRead(descriptor, uint32_t(info.frames), rate);
    SXSampleDataDescriptor data = dataFor(descriptor, rate, info.channels, frames);
    const std::size_t channels = std::size_t(info.channels);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8) {
        // Kept as 16-bit integers, as a 16-bit WavPack file is: the same values as floats.
        const auto read = [&](short *raw, uint32_t count) {
            return uint32_t(std::max<sf_count_t>(sound->read(raw, count), 0));
        };
        loadSampleValues16(data, [&](int16_t *planar) {
            const int done =
                readPlanar<short>(planar, channels, frames, read, [](short v) { return int16_t(v); });
            return sound->failed() ? -1 : done;
        });
    } else {
        const auto read = [&](float *raw, uint32_t count) {
            return uint32_t(std::max<sf_count_t>(sound->read(raw, count), 0));
        };
        loadSampleValues(data, [&](float *planar) {
            const int done = readPlanar<float>(planar, channels, frames, read, [](float v) { return v; });
            return sound->failed() ? -1 : done;
        });
    }
    // A file cut or changed while it loaded is no sample of it.
    return sound->failed() ? fail(sound->failure()) : true;
}

// MARK: plain functions

void *createSXSamplerDSP(int channelCount, double sampleRate)
{
    SXDSPBase *kernel = new SXSamplerDSP(channelCount, sampleRate);
    return kernel;
}

void doSXSamplerLoadData(void *dsp, SXSampleDataDescriptor *descriptor)
{
    if (descriptor) {
        withSampler(dsp, [&](SXSamplerDSP &s) { s.loadSampleData(*descriptor); });
    }
}

void doSXSamplerLoadCompressedFile(void *dsp, SXSampleFileDescriptor *descriptor)
{
    if (descriptor) {
        withSampler(dsp, [&](SXSamplerDSP &s) { s.loadCompressedFile(*descriptor); });
    }
}

bool doSXSamplerLoadPCMFile(void *dsp, SXSampleFileDescriptor *descriptor, std::string *failure)
{
    bool loaded = false;
    if (descriptor) {
        withSampler(dsp, [&](SXSamplerDSP &s) { loaded = s.loadPCMFile(*descriptor, failure); });
    }
    return loaded;
}

void doSXSamplerUnloadAllSamples(void *dsp)
{
    withSampler(dsp, [](SXSamplerDSP &s) { s.unloadAllSamples(); });
}

void doSXSamplerSetNoteFrequency(void *dsp, int noteNumber, float noteFrequency)
{
    withSampler(dsp, [&](SXSamplerDSP &s) { s.setNoteFrequency(noteNumber, noteFrequency); });
}

void doSXSamplerBuildSimpleKeyMap(void *dsp)
{
    withSampler(dsp, [](SXSamplerDSP &s) { s.buildSimpleKeyMap(); });
}

void doSXSamplerBuildKeyMap(void *dsp)
{
    withSampler(dsp, [](SXSamplerDSP &s) { s.buildKeyMap(); });
}

void doSXSamplerSetLoopThruRelease(void *dsp, bool value)
{
    withSampler(dsp, [&](SXSamplerDSP &s) { s.loopThruRelease.store(value); });
}

void doSXSamplerPlayNote(void *dsp, uint8_t noteNumber, uint8_t velocity, double adjustment)
{
    withSampler(dsp, [&](SXSamplerDSP &s) { s.playNote(noteNumber, velocity, adjustment); });
}

void doSXSamplerStopNote(void *dsp, uint8_t noteNumber, bool immediate)
{
    withSampler(dsp, [&](SXSamplerDSP &s) { s.stopNote(noteNumber, immediate); });
}

void doSXSamplerStopAllVoices(void *dsp)
{
    withSampler(dsp, [](SXSamplerDSP &s) { s.stopAllVoices(); });
}

void doSXSamplerRestartVoices(void *dsp)
{
    withSampler(dsp, [](SXSamplerDSP &s) { s.restartVoices(); });
}

void doSXSamplerSustainPedal(void *dsp, bool down)
{
    withSampler(dsp, [&](SXSamplerDSP &s) { s.sustainPedal(down); });
}
