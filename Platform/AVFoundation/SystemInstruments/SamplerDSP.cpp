/*
 * Plays one sampler program, either with its own voices reading decoded samples or by passing
 * everything to the program's sound bank. setProgram chooses the program, handleMIDI starts and
 * ends voices or moves channel controllers, and render mixes what is active into two channels.
 * Voices point into the program's zones, so the program has to stay alive and unchanged while it
 * is set. These methods share the voices without locks, so calls on one object must not overlap.
 */
#include "Platform/AVFoundation/SystemInstruments/SamplerDSP.hpp"

#include "Platform/AVFoundation/SystemInstruments/SamplerSoundBank.hpp"

#include <algorithm>
#include <cmath>

// Constructor and destructor are defined here because the unique_ptr to SamplerSoundBank needs the
// complete type, which the header only declares.
SamplerProgram::SamplerProgram() = default;
SamplerProgram::~SamplerProgram() = default;

void SamplerDSP::prepare(double sampleRate) noexcept
{
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100;
    // Steps of sounding voices were worked out for the old rate, so they are dropped.
    reset();
}

void SamplerDSP::reset() noexcept
{
    voices_ = {};
    channels_ = {};
    if (program_ && program_->soundBank) {
        program_->soundBank->reset();
    }
}

void SamplerDSP::setProgram(const SamplerProgram *program) noexcept
{
    // The address alone is not enough: a new program may be allocated where a freed one stood, and
    // voices would then keep pointers into zones that are gone. The serial tells the two apart.
    if (program != program_ || (program && program->serial != serial_)) {
        program_ = program;
        serial_ = program ? program->serial : 0;
        // Runs after program_ has changed, so it silences the new program's bank and does not
        // touch the old program, which may no longer exist.
        reset();
    }
}

// Counts zone voices, releasing ones included; notes sounding inside a sound bank do not show up
// here.
int SamplerDSP::activeVoices() const noexcept
{
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice &v) { return v.stage != Stage::off; }));
}

// Needs a program. With a voiceCount of 64, the 65th simultaneous voice takes the slot with the
// smallest age, the one started first, even though the array has 128 slots.
SamplerDSP::Voice &SamplerDSP::freeVoice() noexcept
{
    const int limit = std::clamp(program_->voiceCount, 1, kMaxVoices);
    Voice *oldest = nullptr;
    int active = 0;
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice &v = voices_[std::size_t(i)];
        if (v.stage == Stage::off) {
            continue;
        }
        ++active;
        if (!oldest || v.age < oldest->age) {
            oldest = &v;
        }
    }
    if (active >= limit && oldest) {
        return *oldest; // stolen
    }
    // Fewer voices than the limit are active and the limit is at most kMaxVoices, so a free slot
    // exists.
    for (Voice &v : voices_) {
        if (v.stage == Stage::off) {
            return v;
        }
    }
    return *oldest;
}

// Every zone that covers the key gets a voice of its own, so overlapping zones sound together.
// Zones without frames are left out, because renderVoice reads the sample without checking for
// emptiness.
void SamplerDSP::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) noexcept
{
    for (const SamplerZone &zone : program_->zones) {
        if (note < zone.minKey || note > zone.maxKey || !zone.sample || zone.sample->frames() == 0) {
            continue;
        }
        Voice &v = freeVoice();
        v = Voice{};
        v.stage = Stage::attack;
        v.note = note;
        v.channel = channel;
        v.zone = &zone;
        v.gain = zone.gain * double(velocity) / 127.0;
        // An attack of zero gives a step of 1, which reaches full level on the first frame.
        v.attackStep = zone.attack > 0 ? 1.0 / (zone.attack * sampleRate_) : 1.0;
        v.age = ++clock_;
    }
}

// Fades from the present level to zero in the zone's release time. With a release of 0 the
// shortest time applies: at 44100 Hz, level 0.5 falls over 220.5 frames, about 0.0023 each.
void SamplerDSP::release(Voice &voice) noexcept
{
    voice.stage = Stage::release;
    voice.held = false;
    const double seconds = std::max(voice.zone->release, kShortestRelease);
    voice.releaseStep = std::max(voice.level, 1e-9) / (seconds * sampleRate_);
}

void SamplerDSP::noteOff(std::uint8_t channel, std::uint8_t note) noexcept
{
    for (Voice &v : voices_) {
        if (v.stage == Stage::off || v.stage == Stage::release || v.note != note || v.channel != channel ||
            v.zone->oneShot) {
            continue;
        }
        // With the pedal down the voice plays on and is only marked; lifting the pedal in
        // handleMIDI releases the marked voices.
        if (channels_[channel].sustain) {
            v.held = true;
        } else {
            release(v);
        }
    }
}

void SamplerDSP::handleMIDI(const std::uint8_t *bytes, std::size_t length) noexcept
{
    if (length < 2 || !program_) {
        return;
    }
    if (program_->soundBank) {
        program_->soundBank->handleMIDI(bytes, length);
        return;
    }
    const std::uint8_t channel = bytes[0] & 0x0F;
    const std::uint8_t data1 = bytes[1] & 0x7F;
    const std::uint8_t data2 = length > 2 ? bytes[2] & 0x7F : 0;
    Channel &state = channels_[channel];
    switch (bytes[0] & 0xF0) {
    case 0x90:
        if (data2 > 0) {
            noteOn(channel, data1, data2);
        } else {
            noteOff(channel, data1);
        }
        break;
    case 0x80:
        noteOff(channel, data1);
        break;
    case 0xB0:
        if (data1 == 7) {
            state.volume = data2;
        } else if (data1 == 10) {
            state.pan = data2;
        } else if (data1 == 64) {
            state.sustain = data2 >= 64;
            if (!state.sustain) {
                for (Voice &v : voices_) {
                    if (v.held && v.channel == channel && v.stage != Stage::off) {
                        release(v);
                    }
                }
            }
        } else if (data1 == 123) {
            // Goes straight to the release, past the pedal and the one-shot setting that hold back
            // a single note-off.
            for (Voice &v : voices_) {
                if (v.channel == channel && v.stage != Stage::off && v.stage != Stage::release) {
                    release(v);
                }
            }
        }
        break;
    case 0xE0:
        if (length > 2) {
            state.bend = std::uint16_t(data1 | (std::uint16_t(data2) << 7));
        }
        break;
    default:
        break;
    }
}

// Adds one voice to both channels. Without pitch tracking, key, bend and tuning are all ignored
// and the sample plays at its own speed.
void SamplerDSP::renderVoice(Voice &v, float *left, float *right, std::uint32_t frames, double tuningCents) noexcept
{
    const SamplerZone &zone = *v.zone;
    const SamplerSample &sample = *zone.sample;
    const Channel &channel = channels_[v.channel];
    double semitones = 0;
    if (zone.pitchTracking) {
        const double bend = (double(channel.bend) - 8192.0) / 8192.0 * kBendSemitones;
        semitones = double(v.note) - double(zone.rootKey) + bend + tuningCents / 100.0;
    }
    // Sample frames per output frame: a 22050 Hz sample played an octave above its root at 44100
    // Hz steps by 0.5 × 2 = 1.
    const double step = sample.sampleRate / sampleRate_ * std::exp2(semitones / 12.0);
    // Unit pan and channel pan add up before the clamp. The result works as a balance: 0.5 halves
    // the left side and leaves the right one at full gain.
    const double pan = std::clamp(stereoPan / 100.0 + (double(channel.pan) - 64.0) / 64.0, -1.0, 1.0);
    const double volume = double(channel.volume) / 127.0;
    const double leftGain = v.gain * volume * (pan > 0 ? 1.0 - pan : 1.0);
    const double rightGain = v.gain * volume * (pan < 0 ? 1.0 + pan : 1.0);
    const float *dataL = sample.left.data();
    const float *dataR = sample.right.empty() ? dataL : sample.right.data();
    const std::size_t length = sample.frames();
    const double end = double(length);
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (v.stage == Stage::attack) {
            v.level += v.attackStep;
            if (v.level >= 1) {
                v.level = 1;
                v.stage = Stage::sustain;
            }
        } else if (v.stage == Stage::release) {
            v.level -= v.releaseStep;
            if (v.level <= 0) {
                v.stage = Stage::off;
                return;
            }
        }
        const auto index = std::size_t(v.position);
        const double fraction = v.position - double(index);
        // The last frame blends into the first when looping. Otherwise it has no successor, and
        // the tail factor fades it out: at fraction 0.25 it counts 0.75.
        const std::size_t next = index + 1 < length ? index + 1 : (zone.loopEnabled ? 0 : index);
        const double tail = index + 1 < length || zone.loopEnabled ? 1.0 : 1.0 - fraction;
        const double l = (dataL[index] + (dataL[next] - dataL[index]) * fraction) * tail;
        const double r = (dataR[index] + (dataR[next] - dataR[index]) * fraction) * tail;
        left[i] += float(l * v.level * leftGain);
        right[i] += float(r * v.level * rightGain);
        v.position += step;
        if (v.position >= end) {
            if (!zone.loopEnabled) {
                v.stage = Stage::off;
                return;
            }
            // A high step can pass the end of a short loop by more than one length; the remainder
            // brings the position back below the end, so the next index is valid.
            v.position = std::fmod(v.position, end);
        }
    }
}

bool SamplerDSP::render(float *left, float *right, std::uint32_t frames) noexcept
{
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
    if (!program_) {
        return false;
    }
    // Decibels to a factor: 0 gives 1, -20 gives 0.1.
    const float gain = float(std::pow(10.0, masterGainDB / 20.0));
    const double pan = std::clamp(stereoPan / 100.0, -1.0, 1.0);
    bool sounded = false;
    if (program_->soundBank) {
        program_->soundBank->render(left, right, frames);
        // The bank applies channel volume and pan itself, so just the unit's gain and pan are left
        // to do here. For zones, renderVoice has already included the unit's pan.
        const float leftGain = gain * float(pan > 0 ? 1.0 - pan : 1.0);
        const float rightGain = gain * float(pan < 0 ? 1.0 + pan : 1.0);
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] *= leftGain;
            right[i] *= rightGain;
            sounded = sounded || left[i] != 0.0f || right[i] != 0.0f;
        }
        return sounded;
    }
    for (Voice &v : voices_) {
        if (v.stage != Stage::off) {
            // Set before the voice renders, so a voice that ends within this call still counts as
            // sounding.
            sounded = true;
            renderVoice(v, left, right, frames, globalTuning);
        }
    }
    if (sounded && gain != 1.0f) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] *= gain;
            right[i] *= gain;
        }
    }
    return sounded;
}
