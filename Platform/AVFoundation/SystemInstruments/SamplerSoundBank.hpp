#pragma once

// One program of a SoundFont bank, played by a FluidSynth synthesiser of its own.

#include "Platform/AVFoundation/SystemInstruments/SamplerDSP.hpp"

#include <filesystem>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

struct SamplerSoundBank {
    /// Reads the bank and selects the program on all 16 channels. Throws an NSError when the
    /// bank cannot be read or holds no such program.
    static std::unique_ptr<SamplerSoundBank> load(const std::filesystem::path &path, int program, int bank,
                                                  double sampleRate);
    ~SamplerSoundBank();

    // Render thread.
    void handleMIDI(const std::uint8_t *bytes, std::size_t length) noexcept;
    void render(float *left, float *right, std::uint32_t frames) noexcept;
    void reset() noexcept;

    std::filesystem::path path;
    int program = 0;
    int bank = 0;
    double sampleRate = 44100;

  private:
    fluid_settings_t *settings_ = nullptr;
    fluid_synth_t *synth_ = nullptr;
};
