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

/// Struck metal bar: a finite-difference stiff bar with selectable ends, struck with a raised
/// cosine on its first compute and on every trigger, heard through a scanning pickup.
struct sp_bar {
    float end_left, end_right; // rounded half to even: 1 clamped, 2 pivoting, 3 free
    float stiffness;           // K
    float high_freq_loss;      // b
    float scan_speed;          // Hz
    float t30;                 // seconds to −60 dB, taken on a strike
    float strike_pos;          // 0 … 1
    float strike_vel;
    float strike_width;
    float *w, *w1, *w2; // new, current and previous step, N + 5 points each
    int32_t step;       // wraps with the pickup's period
    int32_t first;      // 0: the next compute strikes
    float s0, s1, s2, t0, t1;
    int32_t n; // grid intervals
    sp_auxdata grid;
    // The pickup's step angle for the speed and rate below (a rate of 0: none yet).
    float prev_scan_speed;
    int32_t prev_rate;
    double theta, sin_theta, cos_theta;
    // sin and cos of pickup_step·θ, carried from step to step by a rotation through θ.
    int32_t pickup_step; // −2: none yet
    double sin_step, cos_step;
};
int sp_bar_create(sp_bar **p);
int sp_bar_destroy(sp_bar **p);
/// Refuses (SP_NOT_OK) a stiffness and loss that give no grid (fewer than one interval or an
/// undefined count), and a grid that cannot be allocated; a refused bar outputs 0.
int sp_bar_init(sp_data *sp, sp_bar *p, float stiffness, float high_freq_loss);
/// SP_NOT_OK without output while an end condition is not 1, 2 or 3. When the state turns
/// non-finite (a stiffness past the grid's stability, say) the bar is cleared to silence.
int sp_bar_compute(sp_data *sp, sp_bar *p, float *trigger, float *out) noexcept;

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
    int32_t rate;          // the sample rate radians_per_hz was made for
    float radians_per_hz;  // 2π / rate
};
int sp_drip_create(sp_drip **p);
int sp_drip_destroy(sp_drip **p);
int sp_drip_init(sp_data *sp, sp_drip *p, float energy_time);
int sp_drip_compute(sp_data *sp, sp_drip *p, float *trigger, float *out) noexcept;
