/*
 * Turns MIDI bytes into a sum of sine voices and wraps that synthesiser as an audio unit with one
 * output bus. allocateRenderResources passes the bus's sample rate to prepare, which has to come
 * before rendering because the envelope steps are counted in frames. The render block first
 * honours a pending reset, then gives the event slicer two callbacks, one feeding handleMIDI and
 * one calling render for a stretch of frames, so a note can begin inside a buffer. Voices and
 * bends are plain fields; the atomic flag is how reset() reaches them from outside the render
 * call.
 */
#include "Platform/AVFoundation/SystemInstruments/AUSineInstrument.hpp"

#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"
#include "Platform/AudioToolbox/AURenderEventSlices.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

void SineInstrumentDSP::prepare(double sampleRate) noexcept
{
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100;
    // At 44100 Hz the attack is 220.5 frames long, so the step is about 0.0045 and the level is
    // capped at 1 on frame 221.
    attackStep_ = 1.0 / (kAttackSeconds * sampleRate_);
    reset();
}

void SineInstrumentDSP::reset() noexcept
{
    voices_ = {};
    // 8192 is the centre of the 14-bit bend range; a zero here would mean two semitones down.
    bend_.fill(8192);
}

// Cycles per frame, in equal temperament with note 69 at 440 Hz. With the bend at rest, note 81 at
// 44100 Hz gives 880 / 44100, about 0.02. A bend of 0 lowers the note by two semitones, 16383
// raises it by just under two.
double SineInstrumentDSP::increment(const Voice &voice) const noexcept
{
    const double bend = (double(bend_[voice.channel]) - 8192.0) / 8192.0 * kBendSemitones;
    return 440.0 * std::exp2((double(voice.note) - 69.0 + bend) / 12.0) / sampleRate_;
}

void SineInstrumentDSP::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) noexcept
{
    // A free voice, else the oldest one.
    Voice *voice = &voices_[0];
    for (Voice &v : voices_) {
        if (v.stage == Stage::off) {
            voice = &v;
            break;
        }
        if (v.age < voice->age) {
            voice = &v;
        }
    }
    // A stolen voice keeps its phase and level: the sine runs on from where it was and the attack
    // climbs from the present level instead of dropping to zero.
    if (voice->stage == Stage::off) {
        voice->phase = 0;
        voice->level = 0;
    }
    voice->stage = Stage::attack;
    voice->note = note;
    voice->channel = channel;
    voice->gain = kPeak * double(velocity) / 127.0;
    voice->age = ++clock_;
}

void SineInstrumentDSP::noteOff(std::uint8_t channel, std::uint8_t note) noexcept
{
    for (Voice &v : voices_) {
        // Voices already releasing are passed over, since a new step taken from their lower level
        // would stretch the fade.
        if (v.stage != Stage::off && v.stage != Stage::release && v.note == note && v.channel == channel) {
            v.stage = Stage::release;
            // The fade lasts equally long from any level: 2205 frames at 44100 Hz, so level 1
            // loses about 0.00045 a frame and level 0.5 half of that. The floor keeps the step
            // above zero for a note ended before its first frame.
            v.release = std::max(v.level, 1e-9) / (kReleaseSeconds * sampleRate_);
        }
    }
}

void SineInstrumentDSP::allNotesOff(std::uint8_t channel) noexcept
{
    for (Voice &v : voices_) {
        if (v.stage != Stage::off && v.stage != Stage::release && v.channel == channel) {
            v.stage = Stage::release;
            v.release = std::max(v.level, 1e-9) / (kReleaseSeconds * sampleRate_);
        }
    }
}

void SineInstrumentDSP::handleMIDI(const std::uint8_t *bytes, std::size_t length) noexcept
{
    if (length < 2) {
        return;
    }
    const std::uint8_t status = bytes[0] & 0xF0;
    const std::uint8_t channel = bytes[0] & 0x0F;
    const std::uint8_t data1 = bytes[1] & 0x7F;
    const std::uint8_t data2 = length > 2 ? bytes[2] & 0x7F : 0;
    switch (status) {
    case 0x90:
        if (length > 2 && data2 > 0) {
            noteOn(channel, data1, data2);
        } else {
            noteOff(channel, data1);
        }
        break;
    case 0x80:
        noteOff(channel, data1);
        break;
    case 0xB0:
        if (data1 == 123) {
            allNotesOff(channel);
        }
        break;
    case 0xE0:
        if (length > 2) {
            // The low seven bits come first: data bytes 0 and 64 give 64 × 128 = 8192, no bend.
            bend_[channel] = std::uint16_t(data1 | (std::uint16_t(data2) << 7));
        }
        break;
    default:
        break;
    }
}

void SineInstrumentDSP::render(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept
{
    for (std::uint32_t c = 0; c < channelCount; ++c) {
        std::fill_n(channels[c], frames, 0.0f);
    }
    if (channelCount == 0) {
        return;
    }
    float *first = channels[0];
    for (Voice &v : voices_) {
        if (v.stage == Stage::off) {
            continue;
        }
        const double step = increment(v);
        for (std::uint32_t i = 0; i < frames; ++i) {
            if (v.stage == Stage::attack) {
                v.level += attackStep_;
                if (v.level >= 1) {
                    v.level = 1;
                    v.stage = Stage::sustain;
                }
            } else if (v.stage == Stage::release) {
                v.level -= v.release;
                if (v.level <= 0) {
                    v.level = 0;
                    v.stage = Stage::off;
                    break;
                }
            }
            first[i] += float(v.gain * v.level * std::sin(2.0 * std::numbers::pi * v.phase));
            v.phase += step;
            // Keeps the fraction of a cycle, so the phase stays below 1 and long notes lose no
            // precision.
            v.phase -= std::floor(v.phase);
        }
    }
    for (std::uint32_t c = 1; c < channelCount; ++c) {
        std::copy_n(first, frames, channels[c]);
    }
}

AUSineInstrument::AUSineInstrument()
{
    outputs_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::output,
                                                     std::vector{AUAudioUnitBus::make(AVAudioFormat(44100.0, 2))});
}

void AUSineInstrument::allocateRenderResources()
{
    AUAudioUnit::allocateRenderResources();
    dsp_.prepare((*outputs_)[0]->format().sampleRate());
}

AUInternalRenderBlock AUSineInstrument::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &) -> OSStatus {
        // Takes and clears the request in one step, so a reset asked for after this point waits
        // for the next call.
        if (resetPending_.exchange(false, std::memory_order_acquire)) {
            dsp_.reset();
        }
        const std::uint32_t channelCount = std::min<std::uint32_t>(output->mNumberBuffers, 8);
        float *channels[8];
        for (std::uint32_t c = 0; c < channelCount; ++c) {
            if (!output->mBuffers[c].mData) {
                return kAudio_ParamError;
            }
            channels[c] = static_cast<float *>(output->mBuffers[c].mData);
        }
        AURenderEventSlices(
            events, AUEventSampleTime(timestamp->mSampleTime), frames,
            [&](const AURenderEvent &event) {
                if (event.head.eventType == AURenderEventType::MIDI) {
                    dsp_.handleMIDI(event.MIDI.data, event.MIDI.length);
                }
            },
            [&](AUAudioFrameCount first, AUAudioFrameCount count) {
                float *at[8];
                for (std::uint32_t c = 0; c < channelCount; ++c) {
                    at[c] = channels[c] + first;
                }
                dsp_.render(at, channelCount, count);
            });
        return noErr;
    };
}

AudioComponentRegistration AudioComponentSineInstrument()
{
    const AudioComponentDescription description{kAudioUnitType_MusicDevice, kAudioUnitSubType_SineInstrument,
                                                fourCharCode("appl"), kAudioComponentFlag_CanLoadInProcess, 0};
    return {description,
            [](const AudioComponentDescription &d, AudioComponentInstantiationOptions o)
                -> std::shared_ptr<AUAudioUnit> { return AUAudioUnit::make<AUSineInstrument>(d, o); },
            "AUSineInstrument", 1};
}
