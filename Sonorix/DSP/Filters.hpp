#pragma once

// First-order tone filters, the DC blocker and second-order Butterworth sections.
// Each takes one input sample and gives one output sample per compute; parameters are the
// public fields, written by the caller between computes. Coefficients are recomputed only
// when a parameter changes, so a steady parameter costs one comparison per sample.

#include "Sonorix/DSP/Base.hpp"

/// First-order low-pass; `cutoff` is the half-power frequency in Hz.
struct sp_tone {
    float cutoff;
    float c1, c2;
    float prev_out;
    float prev_cutoff;
    float two_pi_over_sr;
};

/// First-order high-pass, the complement of sp_tone. `prev_out` holds the last output minus
/// the last input.
struct sp_atone {
    float cutoff;
    float c1, c2;
    float prev_out;
    float prev_cutoff;
    float two_pi_over_sr;
};

/// DC blocker: a zero at DC and a pole at `gain`.
struct sp_dcblock {
    float prev_out;
    float prev_in;
    float gain;
};

/// Second-order Butterworth low-pass; a `cutoff` of 0 or below mutes it and keeps its state.
struct sp_butlp {
    float cutoff;
    float prev_cutoff;
    float a1, a2, a3, a4, a5;
    float z1, z2;
    float pi_over_sr;
};

/// Second-order Butterworth high-pass; a `cutoff` of 0 or below mutes it and keeps its state.
struct sp_buthp {
    float cutoff;
    float prev_cutoff;
    float a1, a2, a3, a4, a5;
    float z1, z2;
    float pi_over_sr;
};

/// Second-order Butterworth band-pass around `freq`, `bandwidth` wide (both Hz).
struct sp_butbp {
    float freq;
    float bandwidth;
    float prev_freq;
    float prev_bandwidth;
    float a1, a2, a3, a4, a5;
    float z1, z2;
    float pi_over_sr;
    float two_pi_over_sr;
};

/// Second-order Butterworth band-reject around `freq`, `bandwidth` wide (both Hz).
struct sp_butbr {
    float freq;
    float bandwidth;
    float prev_freq;
    float prev_bandwidth;
    float a1, a2, a3, a4, a5;
    float z1, z2;
    float pi_over_sr;
    float two_pi_over_sr;
};

int sp_tone_create(sp_tone **p);
int sp_tone_init(sp_data *sp, sp_tone *p);
int sp_tone_compute(sp_data *sp, sp_tone *p, float *in, float *out) noexcept;
/// `count` frames, each as sp_tone_compute does it; `in` and `out` may be the same buffer.
void sp_tone_compute_frames(sp_tone *p, const float *in, float *out, unsigned count) noexcept;
int sp_tone_destroy(sp_tone **p);

int sp_atone_create(sp_atone **p);
int sp_atone_init(sp_data *sp, sp_atone *p);
int sp_atone_compute(sp_data *sp, sp_atone *p, float *in, float *out) noexcept;
int sp_atone_destroy(sp_atone **p);

int sp_dcblock_create(sp_dcblock **p);
int sp_dcblock_init(sp_data *sp, sp_dcblock *p);
int sp_dcblock_compute(sp_data *sp, sp_dcblock *p, float *in, float *out) noexcept;
/// `count` frames, each as sp_dcblock_compute does it; `in` and `out` may be the same buffer.
void sp_dcblock_compute_frames(sp_dcblock *p, const float *in, float *out, unsigned count) noexcept;
int sp_dcblock_destroy(sp_dcblock **p);

int sp_butlp_create(sp_butlp **p);
int sp_butlp_init(sp_data *sp, sp_butlp *p);
int sp_butlp_compute(sp_data *sp, sp_butlp *p, float *in, float *out) noexcept;
int sp_butlp_destroy(sp_butlp **p);

int sp_buthp_create(sp_buthp **p);
int sp_buthp_init(sp_data *sp, sp_buthp *p);
int sp_buthp_compute(sp_data *sp, sp_buthp *p, float *in, float *out) noexcept;
int sp_buthp_destroy(sp_buthp **p);

int sp_butbp_create(sp_butbp **p);
int sp_butbp_init(sp_data *sp, sp_butbp *p);
int sp_butbp_compute(sp_data *sp, sp_butbp *p, float *in, float *out) noexcept;
int sp_butbp_destroy(sp_butbp **p);

int sp_butbr_create(sp_butbr **p);
int sp_butbr_init(sp_data *sp, sp_butbr *p);
int sp_butbr_compute(sp_data *sp, sp_butbr *p, float *in, float *out) noexcept;
int sp_butbr_destroy(sp_butbr **p);

namespace sp::detail {
/// Pole of the one-pole low-pass whose half-power point lies at `angle` radians per sample;
/// the power smoothers of the dynamics modules share it.
float tonePole(float angle) noexcept;
} // namespace sp::detail
