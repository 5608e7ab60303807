#pragma once

// Resonant low-pass filters modelled on analog circuits: the transistor ladder, the Korg 35,
// the diode ladder, a TB-303 style filter and a three-pole low-pass with distortion. One
// input and one output sample per compute; callers write the public parameters between
// computes. Cutoffs are held just below half the sample rate. Where resonance can still make
// the loop run away, a non-finite output clears the filter's state and gives 0.

#include "Sonorix/DSP/Base.hpp"

/// Four-stage transistor ladder, twice oversampled. Negative `res` acts as 0.
struct sp_moogladder {
    float freq;
    float res;
    float delay[6];      // stages 0–3, last stage output, half-sample average
    float tanh_stage[3]; // saturated stage outputs of the previous step
    float prev_freq;
    float prev_res; // −1 after init, so the first compute sets the tuning
    float amp_correction;
    float tuning;
};

/// Korg 35 low-pass: two one-poles with a high-pass in the feedback. `res` ≤ 0 gives the
/// second low-pass unscaled; `saturation` ≤ 0 skips the saturator.
struct sp_wpkorg35 {
    float lp1_gain, lp1_state;
    float lp2_gain, lp2_fb, lp2_state;
    float hp_gain, hp_fb, hp_state;
    float alpha;
    float cutoff;
    float res;
    float saturation;
    float prev_cutoff, prev_res;
};

/// Diode ladder: four coupled one-pole stages with global feedback k = 17 × `res`.
struct sp_diode {
    float alpha[4];
    float beta[4];
    float gamma[4];
    float delta[4];
    float eps[4];
    float a0[4];
    float fb[4];
    float z[4];
    float sg[4];
    float loop_gain;
    float freq;
    float k;
    float res;
};

/// TB-303 style low-pass integrated with a fixed step; `distortion` below 0 acts as 0. Where
/// the steps diverge (output reaching 10, or an inner stage 1000) it is cleared to silence.
struct sp_tbvcf {
    float cutoff;
    float res;
    float distortion;
    float asymmetry;
    float y, y1, y2;
    float sr;
    float inv_sr;
    // The tuning for the parameters below (a rate of −1: none yet).
    float prev_cutoff, prev_res, prev_distortion, prev_sr, prev_inv_sr;
    int32_t prev_rate;
    float q1, q, fc;
};

/// Three-pole low-pass with saturated feedback and a final hyperbolic tangent (output ±1).
struct sp_lpf18 {
    float cutoff;
    float res;
    float distortion;
    float stage1, stage2, stage3;
    float prev_in;
    float inv_sr;
    // The coefficients for the parameters below (a rate of −1: none yet).
    float prev_cutoff, prev_res, prev_distortion, prev_inv_sr;
    int32_t prev_rate;
    float kp, kp1h, kres, value;
};

int sp_moogladder_create(sp_moogladder **p);
int sp_moogladder_init(sp_data *sp, sp_moogladder *p);
int sp_moogladder_compute(sp_data *sp, sp_moogladder *p, float *in, float *out) noexcept;
int sp_moogladder_destroy(sp_moogladder **p);

int sp_wpkorg35_create(sp_wpkorg35 **p);
int sp_wpkorg35_init(sp_data *sp, sp_wpkorg35 *p);
int sp_wpkorg35_compute(sp_data *sp, sp_wpkorg35 *p, float *in, float *out) noexcept;
int sp_wpkorg35_destroy(sp_wpkorg35 **p);

int sp_diode_create(sp_diode **p);
int sp_diode_init(sp_data *sp, sp_diode *p);
int sp_diode_compute(sp_data *sp, sp_diode *p, float *in, float *out) noexcept;
int sp_diode_destroy(sp_diode **p);

int sp_tbvcf_create(sp_tbvcf **p);
int sp_tbvcf_init(sp_data *sp, sp_tbvcf *p);
int sp_tbvcf_compute(sp_data *sp, sp_tbvcf *p, float *in, float *out) noexcept;
int sp_tbvcf_destroy(sp_tbvcf **p);

int sp_lpf18_create(sp_lpf18 **p);
int sp_lpf18_init(sp_data *sp, sp_lpf18 *p);
int sp_lpf18_compute(sp_data *sp, sp_lpf18 *p, float *in, float *out) noexcept;
int sp_lpf18_destroy(sp_lpf18 **p);
