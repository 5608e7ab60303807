#pragma once

// Sound built from short segments: sp_fof (enveloped grains of a wave at a formant
// frequency, started at a fundamental), sp_fog (grains read from a sound at a speed and
// transposition) and sp_waveset (each full cycle of the input repeated).
//
// At most `overlaps` grains sound at once: a start while every grain is busy starts none.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"

#include <cstdint>

struct sp_grain {
    sp_grain *next_active, *next_free;
    int32_t remaining;
    int32_t decay_len;
    int32_t form_phase, form_inc;
    uint32_t rise_phase; // 2^24 or more: no rise
    int32_t rise_inc;
    int32_t decay_phase, decay_inc;
    float cur_amp, decay_factor;
    float pos, step; // sp_fog: read position in samples and its increment
};

struct sp_fof {
    float amp, fund, form, octave, bandwidth, rise, duration, decay;
    float overlaps;
    float init_phase;
    int32_t fund_phase;
    int32_t fof_count;
    int32_t prev_rise_samples;
    float prev_bandwidth;
    float exp_amp;
    float pre_amp;
    int16_t formant_mod;
    sp_auxdata grains;
    sp_ftbl *wave, *envelope;
    sp_grain base;
};
int sp_fof_create(sp_fof **p);
int sp_fof_destroy(sp_fof **p);
/// Refuses tables that cannot be read through the 24-bit phase and overlaps below 1. A
/// negative initial phase makes no grains: the record computes silence.
int sp_fof_init(sp_data *sp, sp_fof *p, sp_ftbl *wave, sp_ftbl *envelope, int overlaps, float init_phase);
int sp_fof_compute(sp_data *sp, sp_fof *p, float *in, float *out) noexcept;

struct sp_fog {
    float amp, density, transpose, speed, octave, bandwidth, rise, duration, decay;
    float overlaps;
    float init_phase;
    sp_grain base;
    int32_t fund_phase;
    int32_t fof_count;
    int32_t prev_rise_samples;
    int32_t speed_phase;
    float prev_bandwidth;
    float exp_amp;
    float pre_amp;
    float fog_cvt;
    sp_auxdata grains;
    sp_ftbl *wave, *envelope;
};
int sp_fog_create(sp_fog **p);
int sp_fog_destroy(sp_fog **p);
/// Refuses missing or empty tables, an envelope that cannot be read through the 24-bit
/// phase, and overlaps below 1.
int sp_fog_init(sp_data *sp, sp_fog *p, sp_ftbl *wave, sp_ftbl *envelope, int overlaps, float init_phase);
int sp_fog_compute(sp_data *sp, sp_fog *p, float *in, float *out) noexcept;

struct sp_waveset {
    float rep; // times each waveset plays; set before computing
    sp_auxdata buffer;
    int32_t length;
    int32_t count;
    int32_t start;
    int32_t current;
    int32_t direction;
    int32_t end;
    float last;
    int32_t no_insert;
};
int sp_waveset_create(sp_waveset **p);
int sp_waveset_destroy(sp_waveset **p);
/// Refuses a length below one sample.
int sp_waveset_init(sp_data *sp, sp_waveset *p, float max_length);
int sp_waveset_compute(sp_data *sp, sp_waveset *p, float *in, float *out) noexcept;
