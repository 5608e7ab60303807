/*
 * Plays samples or sound bank instruments from MIDI events. Audio files, presets and sound banks
 * are each turned into a SamplerProgram together with a property list describing it, and both are
 * handed over through install. The render block picks up the published program at the start of a
 * cycle, passes it to the DSP, and interleaves events with stretches of sound. Loaders report
 * failures as NSError, while setClassInfo turns them into a status. A loader that fails does so
 * before install, so the program already playing stays in place.
 */
#include "Platform/AVFoundation/SystemInstruments/AUSampler.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/SystemInstruments/SamplerSoundBank.hpp"
#include "Platform/AudioToolbox/AURenderEventSlices.hpp"
#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/PropertyListSerialization.hpp"

#include <algorithm>
#include <map>

namespace {

constexpr std::int64_t kOneShotTriggerMode = 11;
constexpr std::int64_t kMelodicBankMSB = 121;
constexpr std::int64_t kPercussionBankMSB = 120;
// SoundFont files keep their percussion kits in bank 128, outside the range of a 7-bit MIDI bank
// number.
constexpr int kPercussionBank = 128;

[[noreturn]] void fail(OSStatus status, const std::string &description)
{
    throw NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, description}});
}

// Reads the whole file into memory as float samples. The right side is filled only when the file
// has a second channel, and further channels are dropped. A missing file and an unreadable one
// give different error codes, which is why existence is checked before opening.
std::shared_ptr<const SamplerSample> decode(const std::filesystem::path &path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        fail(kAudioFileFileNotFoundError, "The file " + path.string() + " does not exist.");
    }
    try {
        AVAudioFile file(AVAudioFile::ForReading{}, path);
        const auto frames = AVAudioFrameCount(std::max<AVAudioFramePosition>(file.length(), 0));
        // The capacity is at least one frame, so a file of length zero still asks for a buffer
        // that is not empty.
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), std::max<AVAudioFrameCount>(frames, 1));
        file.read(*buffer);
        auto sample = std::make_shared<SamplerSample>();
        sample->sampleRate = file.processingFormat().sampleRate();
        const float *const *channels = buffer->floatChannelData();
        const AVAudioFrameCount length = buffer->frameLength();
        sample->left.assign(channels[0], channels[0] + length);
        if (file.processingFormat().channelCount() > 1) {
            sample->right.assign(channels[1], channels[1] + length);
        }
        return sample;
    } catch (const NSError &) {
        fail(kAudioFileInvalidFileError, "The file " + path.string() + " could not be read.");
    }
}

// Null for anything that is not a dictionary as well as for a missing key, so callers can look
// things up without checking the kind first.
const PropertyList *member(const PropertyList &dictionary, const std::string &key)
{
    return dictionary.dictionary() ? dictionary.find(key) : nullptr;
}

std::optional<std::int64_t> integerAt(const PropertyList &dictionary, const std::string &key)
{
    const PropertyList *value = member(dictionary, key);
    return value ? value->integer() : std::nullopt;
}

// A missing or non-integer value takes the fallback, but an integer outside 0 … 127 refuses the
// whole preset. The check comes before the narrowing cast, which would turn 256 into key 0.
std::uint8_t keyAt(const PropertyList &zone, const std::string &key, std::uint8_t fallback)
{
    const auto value = integerAt(zone, key);
    if (!value) {
        return fallback;
    }
    if (*value < 0 || *value > 127) {
        fail(kAudioUnitErr_InvalidPropertyValue, "Zone key out of range.");
    }
    return std::uint8_t(*value);
}

bool flagAt(const PropertyList &dictionary, const std::string &key, bool fallback)
{
    const PropertyList *value = member(dictionary, key);
    return value && value->boolean() ? *value->boolean() : fallback;
}

/// Stage times of a layer's first envelope: stage 1 (attack) and stage 5 (release).
std::pair<double, double> envelopeTimes(const PropertyList &layer)
{
    // Both times stay zero when the layer has no usable envelope.
    double attack = 0, release = 0;
    const PropertyList *envelopes = member(layer, "Envelopes");
    if (!envelopes || !envelopes->array() || envelopes->array()->empty()) {
        return {attack, release};
    }
    const PropertyList *stages = member(envelopes->array()->front(), "Stages");
    if (!stages || !stages->array()) {
        return {attack, release};
    }
    for (const PropertyList &stage : *stages->array()) {
        const auto number = integerAt(stage, "stage");
        const PropertyList *time = member(stage, "time");
        // An incomplete stage is passed over and does not fail the preset.
        if (!number || !time || !time->real()) {
            continue;
        }
        // Seconds are held to 0 … 60: −1 becomes 0 and 90 becomes 60. If a stage number occurs
        // twice, the later entry wins.
        const double seconds = std::clamp(*time->real(), 0.0, 60.0);
        if (*number == 1) {
            attack = seconds;
        } else if (*number == 5) {
            release = seconds;
        }
    }
    return {attack, release};
}

// Builds the playable program from a preset's nested dictionaries. A part of the wrong kind
// throws, so the caller gets a complete program or none. A layer without zones is skipped, and a
// preset may leave out its file references as long as no enabled zone needs them.
std::unique_ptr<SamplerProgram> programFromPreset(const PropertyList &preset)
{
    if (!preset.dictionary()) {
        fail(kAudioUnitErr_InvalidPropertyValue, "A preset is a dictionary.");
    }
    const PropertyList *instrument = member(preset, "Instrument");
    const PropertyList *layers = instrument ? member(*instrument, "Layers") : nullptr;
    if (!layers || !layers->array()) {
        fail(kAudioUnitErr_InvalidPropertyValue, "A preset has an instrument with layers.");
    }
    const PropertyList *references = member(preset, "file-references");
    if (references && !references->dictionary()) {
        fail(kAudioUnitErr_InvalidPropertyValue, "The file references are a dictionary.");
    }
    auto program = std::make_unique<SamplerProgram>();
    // A preset without a voice count gets 64. A count of 0 is raised to 1, and large ones are cut
    // to what the DSP can hold.
    program->voiceCount = int(std::clamp<std::int64_t>(integerAt(preset, "voice count").value_or(64), 1,
                                                       SamplerDSP::kMaxVoices));
    // Decoded samples by path, so zones that name the same file share one copy in memory.
    std::map<std::string, std::shared_ptr<const SamplerSample>> samples;
    for (const PropertyList &layer : *layers->array()) {
        if (!layer.dictionary()) {
            fail(kAudioUnitErr_InvalidPropertyValue, "A layer is a dictionary.");
        }
        // A layer without a trigger mode compares as unequal and so is not one-shot.
        const bool oneShot = integerAt(layer, "trigger mode") == kOneShotTriggerMode;
        const auto [attack, release] = envelopeTimes(layer);
        const PropertyList *zones = member(layer, "Zones");
        if (!zones) {
            continue;
        }
        if (!zones->array()) {
            fail(kAudioUnitErr_InvalidPropertyValue, "A layer's zones are an array.");
        }
        for (const PropertyList &zone : *zones->array()) {
            if (!zone.dictionary()) {
                fail(kAudioUnitErr_InvalidPropertyValue, "A zone is a dictionary.");
            }
            // Disabled zones are left out before their waveform is looked up, so their files may
            // be missing.
            if (!flagAt(zone, "enabled", true)) {
                continue;
            }
            const auto waveform = integerAt(zone, "waveform");
            // The zone's number leads to a path through the reference key: waveform 5 is looked up
            // as "Sample:5".
            const PropertyList *path =
                waveform && references ? references->find("Sample:" + std::to_string(*waveform)) : nullptr;
            if (!path || !path->string()) {
                fail(kAudioUnitErr_InvalidPropertyValue, "A zone's waveform has no file reference.");
            }
            // The first use of a path creates an empty entry, which the decode below fills.
            auto &sample = samples[*path->string()];
            if (!sample) {
                sample = decode(*path->string());
            }
            SamplerZone z;
            // Without keys of its own, a zone answers to the whole keyboard with its root at 60.
            z.rootKey = keyAt(zone, "root key", 60);
            z.minKey = keyAt(zone, "min key", 0);
            z.maxKey = keyAt(zone, "max key", 127);
            z.pitchTracking = flagAt(zone, "pitch tracking", true);
            z.loopEnabled = flagAt(zone, "loop enabled", false);
            z.oneShot = oneShot;
            z.attack = attack;
            z.release = release;
            z.sample = sample;
            program->zones.push_back(std::move(z));
        }
    }
    return program;
}

} // namespace

AUSampler::AUSampler()
{
    outputs_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::output,
                                                     std::vector{AUAudioUnitBus::make(AVAudioFormat(44100.0, 2))});
}

AUSampler::~AUSampler() = default;

double AUSampler::outputRate() const
{
    return (*outputs_)[0]->format().sampleRate();
}

void AUSampler::allocateRenderResources()
{
    AUAudioUnit::allocateRenderResources();
    const double rate = outputRate();
    dsp_.prepare(rate);
    // Detaches the DSP from its program. The render block sets the current one again at the start
    // of each cycle.
    dsp_.setProgram(nullptr);
    // Stands in for the right channel when the output has a single buffer, so its size limits how
    // many frames a mono render may ask for.
    scratch_.assign(maximumFramesToRender(), 0.0f);
    // A SoundFont synthesiser runs at one rate: a program loaded at another is loaded again.
    std::unique_ptr<SamplerSoundBank> reloaded;
    program_.withCurrent([&](SamplerProgram *program) {
        if (program && program->soundBank && program->soundBank->sampleRate != rate) {
            const SamplerSoundBank &bank = *program->soundBank;
            try {
                // The bank is loaded here but installed only after the callback has returned,
                // because installing replaces the program being looked at. If loading fails,
                // reloaded stays null and the old program is kept.
                reloaded = SamplerSoundBank::load(bank.path, bank.program, bank.bank, rate);
            } catch (const NSError &) {
            }
        }
    });
    if (reloaded) {
        auto program = std::make_unique<SamplerProgram>();
        program->soundBank = std::move(reloaded);
        // The description does not change, as it is the same instrument at another rate.
        install(std::move(program), preset_);
    }
}

void AUSampler::install(std::unique_ptr<SamplerProgram> program, PropertyList preset)
{
    // The counter is shared by all samplers in the process and starts handing out at 1, so two
    // programs do not get the same serial even when they belong to different samplers.
    static std::atomic<std::uint64_t> serials{0};
    program->serial = ++serials;
    // The serial has to be set before this, since the render side may pick up the program as soon
    // as it is published.
    program_.publish(std::move(program));
    preset_ = std::move(preset);
}

// Makes one zone per file and, alongside, a preset in the layout programFromPreset reads, so that
// the result of classInfo can be given back to setClassInfo. A file that cannot be decoded throws
// before anything is installed.
void AUSampler::loadAudioFiles(const std::vector<std::filesystem::path> &files)
{
    auto program = std::make_unique<SamplerProgram>();
    PropertyList::Dictionary references;
    PropertyList::Array zones;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SamplerZone zone;
        zone.sample = decode(files[i]);
        if (files.size() > 1) {
            // Several files get one key each, upwards from 60: the first plays on 60, the third on
            // 62. The 68th reaches 127, and later ones share that key.
            const auto key = std::uint8_t(std::min<std::size_t>(60 + i, 127));
            zone.rootKey = zone.minKey = zone.maxKey = key;
        }
        // The same number goes into the reference key and the zone's waveform entry; they must
        // agree for the file to be found again.
        const std::int64_t waveform = 268435457 + std::int64_t(i);
        references["Sample:" + std::to_string(waveform)] = files[i].string();
        zones.push_back(PropertyList::Dictionary{{"ID", std::int64_t(i)},
                                                 {"enabled", true},
                                                 {"loop enabled", false},
                                                 {"max key", std::int64_t(zone.maxKey)},
                                                 {"min key", std::int64_t(zone.minKey)},
                                                 {"pitch tracking", true},
                                                 {"root key", std::int64_t(zone.rootKey)},
                                                 {"waveform", waveform}});
        program->zones.push_back(std::move(zone));
    }
    PropertyList::Dictionary layer{{"ID", std::int64_t(0)}, {"Zones", std::move(zones)}};
    PropertyList preset = PropertyList::Dictionary{
        {"Instrument", PropertyList::Dictionary{{"Layers", PropertyList::Array{std::move(layer)}}}},
        {"file-references", std::move(references)},
        {"voice count", std::int64_t(program->voiceCount)}};
    install(std::move(program), std::move(preset));
}

void AUSampler::loadInstrument(const std::filesystem::path &file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        fail(kAudioFileFileNotFoundError, "The file " + file.string() + " does not exist.");
    }
    PropertyList preset;
    try {
        preset = PropertyListSerialization::propertyListFromFile(file.string());
    } catch (const NSError &) {
        // Instrument files of other kinds (sampler instruments, banks) are not read here.
        fail(kAudioFileUnsupportedFileTypeError, "The file " + file.string() + " is not a preset.");
    }
    // setClassInfo does not throw NSError but returns its code, which is raised again here with
    // the file's name.
    if (const OSStatus status = setClassInfo(preset); status != noErr) {
        fail(status, "The preset " + file.string() + " could not be used.");
    }
}

void AUSampler::loadSoundBankInstrument(const std::filesystem::path &file, std::uint8_t program,
                                        std::uint8_t bankMSB, std::uint8_t bankLSB)
{
    // Maps the MIDI bank pair to a SoundFont bank: MSB 121 with LSB 3 gives bank 3, while MSB 120
    // gives bank 128 whatever the LSB is.
    int bank = 0;
    if (bankMSB == kMelodicBankMSB) {
        bank = bankLSB;
    } else if (bankMSB == kPercussionBankMSB) {
        bank = kPercussionBank;
    } else {
        fail(kAudio_ParamError, "Bank MSB " + std::to_string(bankMSB) + " is neither melodic nor percussion.");
    }
    auto loaded = std::make_unique<SamplerProgram>();
    // Loaded for the present output rate. If the rate differs when render resources are next
    // allocated, the bank is loaded again there.
    loaded->soundBank = SamplerSoundBank::load(file, program, bank, outputRate());
    install(std::move(loaded), PropertyList::Dictionary{{"file-references", PropertyList::Dictionary{}},
                                                        {"instrument", file.string()},
                                                        {"program", std::int64_t(program)},
                                                        {"bank MSB", std::int64_t(bankMSB)},
                                                        {"bank LSB", std::int64_t(bankLSB)}});
}

OSStatus AUSampler::setClassInfo(const PropertyList &preset)
{
    try {
        // The program is built completely before install runs, so a preset that is refused leaves
        // both the current program and its description untouched.
        install(programFromPreset(preset), preset);
        return noErr;
    } catch (const NSError &error) {
        return OSStatus(error.code());
    }
}

std::optional<PropertyList> AUSampler::classInfo() const
{
    return preset_;
}

AUInternalRenderBlock AUSampler::internalRenderBlock()
{
    // The block holds a plain pointer to the sampler, which therefore has to outlive it.
    return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &) -> OSStatus {
        const DenormalGuard denormals;
        if (output->mNumberBuffers == 0 || !output->mBuffers[0].mData ||
            (output->mNumberBuffers > 1 && !output->mBuffers[1].mData)) {
            return kAudio_ParamError;
        }
        // Mono output needs the scratch buffer, which is empty until render resources are
        // allocated. Output with two or more buffers does not use it.
        if (output->mNumberBuffers == 1 && frames > scratch_.size()) {
            return kAudioUnitErr_TooManyFramesToProcess;
        }
        // The error returns are all above this line, so a begun cycle is always matched by
        // endCycle. The program must not be used after that call.
        program_.beginCycle();
        dsp_.setProgram(program_.current());
        // The exchange clears the request as it reads it, so one request resets the DSP once.
        if (resetPending_.exchange(false, std::memory_order_acquire)) {
            dsp_.reset();
        }
        // These are independent values read once per cycle, so relaxed loads are enough and a
        // change is heard from the next render on.
        dsp_.masterGainDB = masterGain_.load(std::memory_order_relaxed);
        dsp_.stereoPan = stereoPan_.load(std::memory_order_relaxed);
        dsp_.globalTuning = globalTuning_.load(std::memory_order_relaxed);
        auto *left = static_cast<float *>(output->mBuffers[0].mData);
        auto *right = output->mNumberBuffers > 1 ? static_cast<float *>(output->mBuffers[1].mData) : scratch_.data();
        bool sounded = false;
        AURenderEventSlices(
            events, AUEventSampleTime(timestamp->mSampleTime), frames,
            [&](const AURenderEvent &event) {
                // Events of other kinds are ignored.
                if (event.head.eventType == AURenderEventType::MIDI) {
                    dsp_.handleMIDI(event.MIDI.data, event.MIDI.length);
                }
            },
            [&](AUAudioFrameCount first, AUAudioFrameCount count) {
                // The render call stands to the left of the || on purpose: the other way round,
                // short-circuiting would skip all slices after the first that sounded.
                sounded = dsp_.render(left + first, right + first, count) || sounded;
            });
        if (output->mNumberBuffers == 1) {
            for (AUAudioFrameCount i = 0; i < frames; ++i) {
                // Mono is the mean of both sides, so 0.5 and 0.3 give 0.4 and two full-scale sides
                // do not add up beyond full scale.
                left[i] = 0.5f * (left[i] + right[i]);
            }
        }
        // The sampler makes two channels; others are cleared so they do not carry old data.
        for (std::uint32_t c = 2; c < output->mNumberBuffers; ++c) {
            if (output->mBuffers[c].mData) {
                std::fill_n(static_cast<float *>(output->mBuffers[c].mData), frames, 0.0f);
            }
        }
        program_.endCycle();
        // Silence is reported only when no slice of the cycle sounded.
        if (!sounded && flags) {
            *flags |= kAudioUnitRenderAction_OutputIsSilence;
        }
        return noErr;
    };
}
