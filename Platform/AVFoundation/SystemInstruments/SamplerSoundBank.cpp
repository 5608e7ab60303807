#include "Platform/AVFoundation/SystemInstruments/SamplerSoundBank.hpp"

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <fluidsynth.h>

#include <mutex>

namespace {

// The library's messages would reach the standard error stream; failures are reported as errors.
void quietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
    });
}

[[noreturn]] void fail(OSStatus status, const std::string &description)
{
    throw NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, description}});
}

} // namespace

std::unique_ptr<SamplerSoundBank> SamplerSoundBank::load(const std::filesystem::path &path, int program, int bank,
                                                         double sampleRate)
{
    quietLibrary();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        fail(kAudioFileFileNotFoundError, "The sound bank does not exist.");
    }
    auto loaded = std::unique_ptr<SamplerSoundBank>(new SamplerSoundBank);
    loaded->path = path;
    loaded->program = program;
    loaded->bank = bank;
    loaded->sampleRate = sampleRate;
    loaded->settings_ = new_fluid_settings();
    if (!loaded->settings_) {
        fail(kAudioUnitErr_FailedInitialization, "The sound bank player could not be made.");
    }
    fluid_settings_setnum(loaded->settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setint(loaded->settings_, "synth.threadsafe-api", 0);
    fluid_settings_setint(loaded->settings_, "synth.reverb.active", 0);
    fluid_settings_setint(loaded->settings_, "synth.chorus.active", 0);
    fluid_settings_setint(loaded->settings_, "synth.polyphony", SamplerDSP::kMaxVoices);
    loaded->synth_ = new_fluid_synth(loaded->settings_);
    if (!loaded->synth_) {
        fail(kAudioUnitErr_FailedInitialization, "The sound bank player could not be made.");
    }
    const int font = fluid_synth_sfload(loaded->synth_, path.c_str(), 0);
    if (font == FLUID_FAILED) {
        fail(kAudioFileInvalidFileError, "The sound bank could not be read.");
    }
    for (int channel = 0; channel < 16; ++channel) {
        if (fluid_synth_program_select(loaded->synth_, channel, font, bank, program) != FLUID_OK) {
            fail(kAudioUnitErr_InvalidPropertyValue, "The sound bank holds no such program.");
        }
    }
    return loaded;
}

SamplerSoundBank::~SamplerSoundBank()
{
    if (synth_) {
        delete_fluid_synth(synth_);
    }
    if (settings_) {
        delete_fluid_settings(settings_);
    }
}

void SamplerSoundBank::handleMIDI(const std::uint8_t *bytes, std::size_t length) noexcept
{
    if (length < 2) {
        return;
    }
    const int channel = bytes[0] & 0x0F;
    const int data1 = bytes[1] & 0x7F;
    const int data2 = length > 2 ? bytes[2] & 0x7F : 0;
    switch (bytes[0] & 0xF0) {
    case 0x90:
        if (data2 > 0) {
            fluid_synth_noteon(synth_, channel, data1, data2);
        } else {
            fluid_synth_noteoff(synth_, channel, data1);
        }
        break;
    case 0x80:
        fluid_synth_noteoff(synth_, channel, data1);
        break;
    case 0xB0:
        fluid_synth_cc(synth_, channel, data1, data2);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7));
        break;
    default:
        break;
    }
}

void SamplerSoundBank::render(float *left, float *right, std::uint32_t frames) noexcept
{
    fluid_synth_write_float(synth_, int(frames), left, 0, 1, right, 0, 1);
}

void SamplerSoundBank::reset() noexcept
{
    fluid_synth_all_sounds_off(synth_, -1);
}
