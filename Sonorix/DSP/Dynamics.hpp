#pragma once

// Amplitude processors: a feed-forward compressor, a peak limiter, a balancer that gives a
// signal the power of a comparator, and an RMS follower. Smoothing state survives between
// computes; init clears it. Parameters that make an envelope run away clear it and give 0.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

/// The compressor's signal state and parameters; the record owns it.
struct sp_compressor_dsp {
    float envelope, previous_envelope;
    float decision, previous_decision; // the envelope that picks attack or release
    float gain_db, previous_gain_db;
    int32_t raw_sample_rate;
    float rate;        // SR, the sample rate clamped to 1 … 192000
    float two_by_rate; // 2 / SR
    float one_by_rate; // 1 / SR
    float ratio;       // held above 0
    float threshold;   // dB
    float attack;      // seconds
    float release;     // seconds
};

/// Parameters are written through the pointers, also listed in `args` in declaration order.
struct sp_compressor {
    sp_compressor_dsp *dsp;
    int32_t arg_count;
    float *args[4];
    float *ratio;
    float *threshold;
    float *attack;
    float *release;
};

struct sp_peaklim {
    float attack;
    float release;
    float threshold; // dB; 0 in a freshly created record, init leaves it
    float prev_attack, prev_release;
    float release_b0, release_a1;
    float attack_b0, attack_a1;
    float level;
};

struct sp_bal {
    float half_power; // Hz; the smoothing is fixed at 10 Hz in init
    float c1, c2;
    float sig_power;
    float comp_power;
    float prev_gain; // the gain takes effect one sample late
};

struct sp_rms {
    float half_power; // Hz; the smoothing is fixed at 10 Hz in init
    float c1, c2;
    float power;
};

int sp_compressor_create(sp_compressor **p);
int sp_compressor_init(sp_data *sp, sp_compressor *p);
int sp_compressor_compute(sp_data *sp, sp_compressor *p, float *in, float *out) noexcept;
int sp_compressor_destroy(sp_compressor **p);

int sp_peaklim_create(sp_peaklim **p);
int sp_peaklim_init(sp_data *sp, sp_peaklim *p);
int sp_peaklim_compute(sp_data *sp, sp_peaklim *p, float *in, float *out) noexcept;
int sp_peaklim_destroy(sp_peaklim **p);

int sp_bal_create(sp_bal **p);
int sp_bal_init(sp_data *sp, sp_bal *p);
int sp_bal_compute(sp_data *sp, sp_bal *p, float *sig, float *comp, float *out) noexcept;
int sp_bal_destroy(sp_bal **p);

int sp_rms_create(sp_rms **p);
int sp_rms_init(sp_data *sp, sp_rms *p);
int sp_rms_compute(sp_data *sp, sp_rms *p, float *in, float *out) noexcept;
int sp_rms_destroy(sp_rms **p);
