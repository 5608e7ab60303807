#pragma once

// Equalisers, resonators, reverberating all-pass and comb filters and a Hilbert transformer.
// One input sample per compute (the Hilbert transformer gives two outputs). Frequencies are
// held just below half the sample rate; a recursion that still runs away (feedback of 1 or
// more, a negative reverberation time) clears its state when its output turns non-finite
// and gives 0. The modules with a line refuse an init that would make it empty; a refused
// record outputs 0.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

/// Parametric equaliser; `mode` truncated: 1 low shelf, 2 high shelf, anything else peaking.
struct sp_pareq {
    float freq;
    float gain;
    float q;
    float mode;
    float x1, x2, y1, y2;
    float prev_freq, prev_gain, prev_q;
    float b0, b1, b2, a1, a2;
    float two_pi_over_sr;
};

/// Equaliser band: an all-pass mixed so that `gain` applies at `freq` and 1 far from it.
struct sp_eqfil {
    float freq;
    float bandwidth;
    float gain;
    float z1, z2;
    float prev_freq, prev_bandwidth;
    float tan_coef;
    float cos_coef;
};

/// Two-pole resonator without amplitude scaling; the bandwidth's magnitude is used.
struct sp_reson {
    float freq;
    float bandwidth;
    float c1, c2, c3;
    float y1, y2;
    float cos_freq;
    float prev_freq, prev_bandwidth;
    float two_pi_over_sr;
};

/// Modal resonator; the input enters one sample late. `freq` and `q` are held above 0.
struct sp_mode {
    float freq;
    float q;
    float x1;
    float y1, y2;
    float a0, a1, a2;
    float scale;
    float prev_freq, prev_q;
    float sr;
};

/// Formant filter: two resonators decaying with `decay` and `attack`, subtracted.
struct sp_fofilt {
    float freq;
    float attack;
    float decay;
    float two_pi_over_sr;
    float delay[4];
    // The resonators' radii and cosine for the parameters below (a rate of −1: none yet).
    float prev_freq, prev_attack, prev_decay, prev_two_pi_over_sr;
    int32_t prev_rate;
    float r1, r2, cosine;
};

/// String resonator: a comb of sr / 20 samples tuned by an all-pass; below 20 Hz acts as 20.
struct sp_streson {
    float freq;
    float feedback;
    float lp_state;
    float ap_state;
    sp_auxdata line;
    int32_t write_pos, read_pos;
    int32_t size;
    // The tuning for the frequency and rate below (a rate of −1: none yet).
    float prev_freq;
    int32_t prev_rate;
    int32_t delay;      // whole samples of the comb
    float allpass_coef; // the fraction's all-pass
};

/// The loop of the reverberating all-pass and comb: `rev_time` is the time to decay by 60 dB.
struct sp_reverb_loop {
    float rev_time;
    float loop_time; // seconds, fixed at init
    float coef;
    float prev_rev_time;
    sp_auxdata line;
    uint32_t pos;
    uint32_t size;
};

struct sp_allpass : sp_reverb_loop {};
struct sp_comb : sp_reverb_loop {};

/// Two all-pass chains 90° apart across the audio band.
struct sp_hilbert {
    float x1[12];
    float y1[12];
    float coef[12];
};

int sp_pareq_create(sp_pareq **p);
int sp_pareq_init(sp_data *sp, sp_pareq *p);
int sp_pareq_compute(sp_data *sp, sp_pareq *p, float *in, float *out) noexcept;
int sp_pareq_destroy(sp_pareq **p);

int sp_eqfil_create(sp_eqfil **p);
int sp_eqfil_init(sp_data *sp, sp_eqfil *p);
int sp_eqfil_compute(sp_data *sp, sp_eqfil *p, float *in, float *out) noexcept;
int sp_eqfil_destroy(sp_eqfil **p);

int sp_reson_create(sp_reson **p);
int sp_reson_init(sp_data *sp, sp_reson *p);
int sp_reson_compute(sp_data *sp, sp_reson *p, float *in, float *out) noexcept;
int sp_reson_destroy(sp_reson **p);

int sp_mode_create(sp_mode **p);
int sp_mode_init(sp_data *sp, sp_mode *p);
int sp_mode_compute(sp_data *sp, sp_mode *p, float *in, float *out) noexcept;
int sp_mode_destroy(sp_mode **p);

int sp_fofilt_create(sp_fofilt **p);
int sp_fofilt_init(sp_data *sp, sp_fofilt *p);
int sp_fofilt_compute(sp_data *sp, sp_fofilt *p, float *in, float *out) noexcept;
int sp_fofilt_destroy(sp_fofilt **p);

int sp_streson_create(sp_streson **p);
/// Refuses (SP_NOT_OK, nothing allocated) below 20 Hz sample rates, whose line would be empty.
int sp_streson_init(sp_data *sp, sp_streson *p);
int sp_streson_compute(sp_data *sp, sp_streson *p, float *in, float *out) noexcept;
int sp_streson_destroy(sp_streson **p);

int sp_allpass_create(sp_allpass **p);
/// The line holds trunc(sr × loop_time + 0.5) samples; an empty one is refused.
int sp_allpass_init(sp_data *sp, sp_allpass *p, float loop_time);
int sp_allpass_compute(sp_data *sp, sp_allpass *p, float *in, float *out) noexcept;
int sp_allpass_destroy(sp_allpass **p);

int sp_comb_create(sp_comb **p);
/// The line holds trunc(sr × loop_time + 0.5) samples; an empty one is refused.
int sp_comb_init(sp_data *sp, sp_comb *p, float loop_time);
int sp_comb_compute(sp_data *sp, sp_comb *p, float *in, float *out) noexcept;
int sp_comb_destroy(sp_comb **p);

int sp_hilbert_create(sp_hilbert **p);
int sp_hilbert_init(sp_data *sp, sp_hilbert *p);
/// `out1` is the cosine chain, `out2` the sine chain.
int sp_hilbert_compute(sp_data *sp, sp_hilbert *p, float *in, float *out1, float *out2) noexcept;
int sp_hilbert_destroy(sp_hilbert **p);
