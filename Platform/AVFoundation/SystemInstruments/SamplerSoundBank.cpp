/*
 * Plays one program of a SoundFont bank through FluidSynth, whose functions are looked up at run
 * time instead of being linked. load opens the library, builds a synthesiser for a fixed sample
 * rate and selects the program on all channels; it throws if any step fails. After that
 * handleMIDI, render and reset pass straight through to the synthesiser, relying on load to have
 * made it. The synthesiser's own locking is turned off, so the owner must keep these calls from
 * overlapping.
 */
#include "Platform/AVFoundation/SystemInstruments/SamplerSoundBank.hpp"

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"
#include "Platform/Foundation/NSError.hpp"

#include "Platform/Foundation/SharedLibrary.hpp"

#include <fluidsynth.h>

#include <mutex>

namespace {

// FluidSynth, opened when the first bank loads: programs that play none start without it.
#define SX_FLUIDSYNTH_FUNCTIONS(F)                                                                               \
    F(delete_fluid_settings)                                                                                     \
    F(delete_fluid_synth)                                                                                        \
    F(fluid_set_log_function)                                                                                    \
    F(fluid_settings_setint)                                                                                     \
    F(fluid_settings_setnum)                                                                                     \
    F(fluid_synth_all_sounds_off)                                                                                \
    F(fluid_synth_cc)                                                                                            \
    F(fluid_synth_noteoff)                                                                                       \
    F(fluid_synth_noteon)                                                                                        \
    F(fluid_synth_pitch_bend)                                                                                    \
    F(fluid_synth_program_select)                                                                                \
    F(fluid_synth_sfload)                                                                                        \
    F(fluid_synth_write_float)                                                                                   \
    F(new_fluid_settings)                                                                                        \
    F(new_fluid_synth)

// The function list becomes one typed pointer per name, with the type taken from the FluidSynth
// header. A function that is to be called through fluid() has to be added to that list first.
struct FluidSynthLibrary {
    // Has to stay the first member: members are initialised in order, and the pointers below are
    // looked up in it.
    SharedLibrary library{{SX_FLUIDSYNTH_SONAME}};
#define SX_FLUIDSYNTH_POINTER(name) decltype(::name) *name = library.function<decltype(::name)>(#name);
    SX_FLUIDSYNTH_FUNCTIONS(SX_FLUIDSYNTH_POINTER)
#undef SX_FLUIDSYNTH_POINTER
};

// Opened by the first load (never on the render thread, which plays loaded banks only), never
// closed.
const FluidSynthLibrary &fluid()
{
    // Allocated and not deleted, so banks destroyed while the process exits can still call through
    // the pointers. The static makes simultaneous first calls wait for one initialisation.
    static const FluidSynthLibrary *const library = new FluidSynthLibrary;
    return *library;
}

// The library's messages would reach the standard error stream; failures are reported as errors.
void quietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A null function for a level drops its messages. The setting belongs to the whole
        // library, not to one synthesiser, so once is enough.
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid().fluid_set_log_function(level, nullptr, nullptr);
        }
    });
}

[[noreturn]] void fail(OSStatus status, const std::string &description)
{
    throw NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, description}});
}

} // namespace

// Returns a bank ready to play or throws an NSError; a half-built bank is not handed out. The
// caller owns the result.
std::unique_ptr<SamplerSoundBank> SamplerSoundBank::load(const std::filesystem::path &path, int program, int bank,
                                                         double sampleRate)
{
    // Comes before everything else, as even quietLibrary calls through the looked-up pointers.
    if (!fluid().library.loaded()) {
        fail(kAudioUnitErr_FailedInitialization, "The sound bank player could not be made: " + fluid().library.error());
    }
    quietLibrary();
    std::error_code error;
    // The error_code form does not throw: a path that cannot be examined ends up as the same
    // file-not-found error as one that is absent.
    if (!std::filesystem::is_regular_file(path, error)) {
        fail(kAudioFileFileNotFoundError, "The sound bank does not exist.");
    }
    // Owned from the start, so when a later step throws, the destructor frees whatever has been
    // made by then.
    auto loaded = std::unique_ptr<SamplerSoundBank>(new SamplerSoundBank);
    loaded->path = path;
    loaded->program = program;
    loaded->bank = bank;
    loaded->sampleRate = sampleRate;
    loaded->settings_ = fluid().new_fluid_settings();
    if (!loaded->settings_) {
        fail(kAudioUnitErr_FailedInitialization, "The sound bank player could not be made.");
    }
    // The settings have to be in place before new_fluid_synth, which builds the synthesiser from
    // them.
    fluid().fluid_settings_setnum(loaded->settings_, "synth.sample-rate", sampleRate);
    // Leaves out the lock FluidSynth would otherwise take in each call, which could hold up the
    // render thread.
    fluid().fluid_settings_setint(loaded->settings_, "synth.threadsafe-api", 0);
    fluid().fluid_settings_setint(loaded->settings_, "synth.reverb.active", 0);
    fluid().fluid_settings_setint(loaded->settings_, "synth.chorus.active", 0);
    // The same ceiling as the zone voices have.
    fluid().fluid_settings_setint(loaded->settings_, "synth.polyphony", SamplerDSP::kMaxVoices);
    loaded->synth_ = fluid().new_fluid_synth(loaded->settings_);
    if (!loaded->synth_) {
        fail(kAudioUnitErr_FailedInitialization, "The sound bank player could not be made.");
    }
    // The final 0 leaves the channels' presets alone; the loop below picks them, using the font id
    // returned here.
    const int font = fluid().fluid_synth_sfload(loaded->synth_, path.c_str(), 0);
    if (font == FLUID_FAILED) {
        fail(kAudioFileInvalidFileError, "The sound bank could not be read.");
    }
    // All sixteen channels get the same program, so a note sounds alike whichever channel it
    // arrives on. Bank and program must exist in this font, or the whole load fails.
    for (int channel = 0; channel < 16; ++channel) {
        if (fluid().fluid_synth_program_select(loaded->synth_, channel, font, bank, program) != FLUID_OK) {
            fail(kAudioUnitErr_InvalidPropertyValue, "The sound bank holds no such program.");
        }
    }
    return loaded;
}

// The synthesiser goes first because it still refers to the settings. Either pointer may be null
// after a load that stopped early.
SamplerSoundBank::~SamplerSoundBank()
{
    if (synth_) {
        fluid().delete_fluid_synth(synth_);
    }
    if (settings_) {
        fluid().delete_fluid_settings(settings_);
    }
}

// Program changes fall to the default case and are dropped, so the program chosen at load stays
// selected.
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
        // Velocity 0, or a note-on without its third byte, ends the note.
        if (data2 > 0) {
            fluid().fluid_synth_noteon(synth_, channel, data1, data2);
        } else {
            fluid().fluid_synth_noteoff(synth_, channel, data1);
        }
        break;
    case 0x80:
        fluid().fluid_synth_noteoff(synth_, channel, data1);
        break;
    case 0xB0:
        fluid().fluid_synth_cc(synth_, channel, data1, data2);
        break;
    case 0xE0:
        // Joins two seven-bit halves: 0 and 64 give 8192, the centre.
        fluid().fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7));
        break;
    default:
        break;
    }
}

void SamplerSoundBank::render(float *left, float *right, std::uint32_t frames) noexcept
{
    // Each side has its own buffer, written from offset 0 with a stride of 1. The samples replace
    // what the buffers held.
    fluid().fluid_synth_write_float(synth_, int(frames), left, 0, 1, right, 0, 1);
}

void SamplerSoundBank::reset() noexcept
{
    // Channel -1 stands for all channels. The sounds are cut at once, without their release phase.
    fluid().fluid_synth_all_sounds_off(synth_, -1);
}
