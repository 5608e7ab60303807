#pragma once

// Excitation-driven physical models: a plucked string refilled with noise on each trigger,
// and water drops ringing three swept resonators. Compute reads a trigger (any value other
// than 0) and writes one sample; both draw from the context's sp_rand.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

/// Plucked string: a table of noise read at `freq` and smoothed once per period.
struct sp_pluck {
    float amplitude;
    float freq; // Hz; below 0 counts as 0
    float init_freq;
    float phase_scale; // phase steps (1/256 sample) per Hz
    int32_t phase;     // 1/256 samples
    int32_t length;
    int32_t max_length;
    sp_auxdata table; // length + 1 floats
    uint8_t silent;   // until the first trigger
};
int sp_pluck_create(sp_pluck **p);
int sp_pluck_destroy(sp_pluck **p);
/// Refuses (SP_NOT_OK, output 0) an initial frequency that is not above 0, or one so low that
/// the table would not fit the phase.
int sp_pluck_init(sp_data *sp, sp_pluck *p, float init_freq);
int sp_pluck_compute(sp_data *sp, sp_pluck *p, float *trigger, float *out) noexcept;

/// Water drops: random drops ring three resonators whose frequencies sweep upwards, while
/// the energy given by a trigger lasts `energy_time` seconds. Zero parameters are ignored.
struct sp_drip {
    float amplitude;
    float energy_time;
    float intensity;
    float damping_factor;
    float energy_return;
    float main_freq, first_freq, second_freq;
    float prev_energy_return;
    float energy;
    float out0, out0_prev, out1, out1_prev, out2, out2_prev;
    float c00, c01, c10, c11, c20, c21;
    float final_z0, final_z1, final_z2;
    float gain0, gain1, gain2;
    float center0, center1, center2;
    float sound_decay;
    float system_decay;
    float density;
    float prev_main_freq, prev_first_freq, prev_second_freq;
    float prev_damping;
    int32_t energy_left; // samples; stops at 0
};
int sp_drip_create(sp_drip **p);
int sp_drip_destroy(sp_drip **p);
int sp_drip_init(sp_data *sp, sp_drip *p, float energy_time);
int sp_drip_compute(sp_data *sp, sp_drip *p, float *trigger, float *out) noexcept;
