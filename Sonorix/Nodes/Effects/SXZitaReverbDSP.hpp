/*
 * Fits the zitarev module to the shared stereo kernel template. The table fixes each setting's
 * address, bounds and default, while the module struct names the functions that create,
 * initialise, run and destroy the record. Its apply copies the ten current values into the record,
 * and the kernel class joins table and struct.
 */
#pragma once

// The Zita reverb's kernel: one stereo reverberator on channels 0 and 1, its ten
// parameters ramped; its output level stays at the module's 0 dB.

#include "Sonorix/DSP/Reverberators.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

// A row holds key, label, address, lower bound, upper bound, default and unit: the crossover runs
// from 10 to 1000 and starts at 200. Each address equals the row's position, which indexed access
// relies on.
inline constexpr std::array<SXParameterInfo, 10> SXZitaReverbParameters{{
    {"predelay", "Delay in ms before reverberation begins.", 0, 0, 200, 60, AudioUnitParameterUnit::Generic},
    {"crossoverFrequency", "Crossover frequency separating low and middle frequencies (Hz).", 1, 10, 1000,
     200, AudioUnitParameterUnit::Hertz},
    {"lowReleaseTime", "Time (in seconds) to decay 60db in low-frequency band.", 2, 0, 10, 3,
     AudioUnitParameterUnit::Seconds},
    {"midReleaseTime", "Time (in seconds) to decay 60db in mid-frequency band.", 3, 0, 10, 2,
     AudioUnitParameterUnit::Seconds},
    {"dampingFrequency", "Frequency (Hz) at which the high-frequency T60 is half the middle-band's T60.", 4,
     10, 22050, 6000, AudioUnitParameterUnit::Hertz},
    {"equalizerFrequency1", "Center frequency of second-order Regalia Mitra peaking equalizer section 1.", 5,
     10, 1000, 315, AudioUnitParameterUnit::Hertz},
    {"equalizerLevel1", "Peak level in dB of second-order Regalia-Mitra peaking equalizer section 1", 6, -100,
     10, 0, AudioUnitParameterUnit::Generic},
    {"equalizerFrequency2", "Center frequency of second-order Regalia Mitra peaking equalizer section 2.", 7,
     10, 22050, 1500, AudioUnitParameterUnit::Hertz},
    {"equalizerLevel2", "Peak level in dB of second-order Regalia-Mitra peaking equalizer section 2", 8, -100,
     10, 0, AudioUnitParameterUnit::Generic},
    {"dryWetMix", "0 = all dry, 1 = all wet", 9, 0, 1, 1, AudioUnitParameterUnit::Generic},
}};

// Static members only; the state lives in the sp_zitarev record passed in.
struct SXZitaModule {
    using Record = sp_zitarev;
    static constexpr auto create = sp_zitarev_create;
    static constexpr auto destroy = sp_zitarev_destroy;
    static constexpr auto compute = sp_zitarev_compute;
    // The float belongs to the signature shared with other modules; this one has no constant to
    // set, so it is ignored.
    static int init(sp_data *sp, Record *module, float) { return sp_zitarev_init(sp, module); }
    /// The first ten cells, in address order.
    static void apply(Record &module, const float *values) noexcept
    {
        // A null predelay pointer marks a record whose cells are not bound, so nothing is written
        // through args.
        if (module.predelay == nullptr) {
            return;
        }
        // args holds pointers, so each value lands in the cell pointed to: values[9], the mix,
        // goes to *args[9]. The caller must supply at least ten values.
        for (int k = 0; k < 10; ++k) {
            *module.args[k] = values[k];
        }
    }
};

// The 10 must agree with the table's size and with the loop in apply.
class SXZitaReverbDSP final : public SXStereoModuleDSP<SXZitaReverbDSP, SXZitaModule, 10> {
  public:
    enum Address : AUParameterAddress {
        predelay = 0,
        crossoverFrequency = 1,
        lowReleaseTime = 2,
        midReleaseTime = 3,
        dampingFrequency = 4,
        equalizerFrequency1 = 5,
        equalizerLevel1 = 6,
        equalizerFrequency2 = 7,
        equalizerLevel2 = 8,
        dryWetMix = 9,
        // Comes straight after the last setting; an eleventh row would need address 10, and this
        // would have to move up.
        rampDuration = 10
    };
    SXZitaReverbDSP() : SXStereoModuleDSP(SXZitaReverbParameters, true) {}
};

std::unique_ptr<SXDSPBase> createZitaReverbDSP(int32_t channelCount, double sampleRate);
