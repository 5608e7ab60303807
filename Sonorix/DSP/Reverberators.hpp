#pragma once

// Feedback-delay reverberators. sp_jcrev: three series all-passes into four parallel combs,
// delays fixed in samples whatever the rate.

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
