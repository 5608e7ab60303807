/*
 * Describes nine phaser controls and copies their current values into an sp_phaser record.
 * SXPhaserModule gives the shared stereo template one set of names for creating, initialising,
 * running and destroying the module, and SXPhaserDSP joins that module to the parameter table.
 * Values arrive in apply as a plain array, so table rows, Address enumerators and the indices in
 * apply must all keep the same order.
 */
#pragma once

// The phaser's kernel: one stereo phaser on channels 0 and 1, its nine controls ramped;
// its level control is left where the module starts it.

#include "Sonorix/DSP/PhaserAutoWah.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

// The third column is the address and equals the row's position; then come minimum, maximum and
// default. The last row, for example, is address 8, runs from 24 to 360 and starts at 30.
inline constexpr std::array<SXParameterInfo, 9> SXPhaserParameters{{
    {"notchMinimumFrequency", "Notch Minimum Frequency", 0, 20, 5000, 100, AudioUnitParameterUnit::Hertz},
    {"notchMaximumFrequency", "Notch Maximum Frequency", 1, 20, 10000, 800, AudioUnitParameterUnit::Hertz},
    {"notchWidth", "Between 10 and 5000", 2, 10, 5000, 1000, AudioUnitParameterUnit::Hertz},
    {"notchFrequency", "Between 1.1 and 4", 3, 1.1, 4, 1.5, AudioUnitParameterUnit::Hertz},
    {"vibratoMode", "Direct or Vibrato (default)", 4, 0, 1, 1, AudioUnitParameterUnit::Generic},
    {"depth", "Between 0 and 1", 5, 0, 1, 1, AudioUnitParameterUnit::Generic},
    {"feedback", "Between 0 and 1", 6, 0, 1, 0, AudioUnitParameterUnit::Generic},
    {"inverted", "1 or 0", 7, 0, 1, 0, AudioUnitParameterUnit::Generic},
    {"lfoBPM", "Between 24 and 360", 8, 24, 360, 30, AudioUnitParameterUnit::Generic},
}};

struct SXPhaserModule {
    using Record = sp_phaser;
    static constexpr auto create = sp_phaser_create;
    static constexpr auto destroy = sp_phaser_destroy;
    static constexpr auto compute = sp_phaser_compute;
    // Takes a float only to fit the signature the template calls; sp_phaser_init has no use for
    // it.
    static int init(sp_data *sp, Record *module, float) { return sp_phaser_init(sp, module); }
    static void apply(Record &module, const float *values) noexcept
    {
        // Only the first control pointer is tested, and it stands for all nine: while it is null
        // nothing is written.
        if (module.MinNotch1Freq == nullptr) {
            return;
        }
        *module.MinNotch1Freq = values[0];
        *module.MaxNotch1Freq = values[1];
        *module.Notch_width = values[2];
        *module.NotchFreq = values[3];
        *module.VibratoMode = values[4];
        *module.depth = values[5];
        *module.feedback_gain = values[6];
        *module.invert = values[7];
        *module.lfobpm = values[8];
    }
};

class SXPhaserDSP final : public SXStereoModuleDSP<SXPhaserDSP, SXPhaserModule, 9> {
  public:
    enum Address : AUParameterAddress {
        notchMinimumFrequency = 0,
        notchMaximumFrequency = 1,
        notchWidth = 2,
        notchFrequency = 3,
        vibratoMode = 4,
        depth = 5,
        feedback = 6,
        inverted = 7,
        lfoBPM = 8,
        // One past the last table row, so apply never reads it: values holds indices 0 to 8.
        rampDuration = 9
    };
    SXPhaserDSP() : SXStereoModuleDSP(SXPhaserParameters, true) {}
};

std::unique_ptr<SXDSPBase> createPhaserDSP(int32_t channelCount, double sampleRate);
