#pragma once

// Feedback-delay reverberators. sp_zitarev: a stereo network of eight lines with two-band
// decay, all-pass diffusers, Hadamard mixing, pre-delay and two output equalisers. sp_jcrev: three series
// all-passes into four parallel combs, delays fixed in samples whatever the rate.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

struct jcrev; // the reverberator's state: its lines and their memories, in one block

/// Processes `count` frames of one input channel into four output channels (the comb sum,
/// its negation, the alternating comb sum and its negation).
void computejcrev(jcrev *dsp, int count, float **inputs, float **outputs) noexcept;

struct sp_jcrev {
    jcrev *dsp;
};
int sp_jcrev_create(sp_jcrev **p);
int sp_jcrev_destroy(sp_jcrev **p);
/// Allocates and clears the lines; SP_NOT_OK when memory runs out (the record then outputs 0).
int sp_jcrev_init(sp_data *sp, sp_jcrev *p);
/// One frame; writes the comb sum only.
int sp_jcrev_compute(sp_data *sp, sp_jcrev *p, float *in, float *out) noexcept;

struct zitarev; // the network: every line in one block, indexed through one shared counter

struct sp_zitarev {
    zitarev *dsp;
    int32_t arg_count;
    float *args[11];
    float *predelay;                                    // ms
    float *crossover_freq;                              // Hz, between the low and middle decay bands
    float *low_release_time;                            // s to −60 dB below the crossover
    float *mid_release_time;                            // s to −60 dB above it
    float *damping_freq;                                // Hz, above which the middle band decays faster
    float *eq1_freq, *eq1_level, *eq2_freq, *eq2_level; // Hz, dB
    float *dry_wet_mix;                                 // 0 dry … 1 wet
    float *level;                                       // dB
};
int sp_zitarev_create(sp_zitarev **p);
int sp_zitarev_destroy(sp_zitarev **p);
int sp_zitarev_init(sp_data *sp, sp_zitarev *p);
/// One stereo frame. Release times are held above 0, crossover and damping inside 0 … sr/2,
/// levels within ±100 dB and the mix within 0 … 1, where the formulas stay defined.
int sp_zitarev_compute(sp_data *sp, sp_zitarev *p, float *in_left, float *in_right, float *out_left,
                       float *out_right) noexcept;

namespace sp::detail {
/// Main and diffuser delays of line `index` (0 … 7) and their read offsets, for tests.
struct ZitaLine {
    uint32_t main_delay, diffuser_delay, main_offset, diffuser_offset;
};
ZitaLine zitaLine(const zitarev *dsp, int index) noexcept;
} // namespace sp::detail
