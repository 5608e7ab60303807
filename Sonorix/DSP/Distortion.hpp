#pragma once

// Waveshapers and resolution reducers: the bit crusher and the sample-and-hold decimator it
// drives, the modified hyperbolic-tangent distortion, the oversampled soft saturator and the
// sine clipper. One input and one output sample per compute.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

/// Sample-and-hold with a fractional hold length in input samples. `position` is the sample
/// at which the next value is taken, counted like `sample_count`; both are rebased to the
/// current sample whenever a value is taken, so they stay small however long the module runs.
struct sp_fold {
    float hold_length;
    float position;
    int32_t sample_count;
    float value;
};

/// Bit-depth quantisation followed by sample-rate reduction through an owned sp_fold.
struct sp_bitcrush {
    float bit_depth;   // its floor is used
    float sample_rate; // target rate in Hz
    sp_fold *fold;
};

/// Modified hyperbolic tangent with separate shapes for the two halves of the wave.
struct sp_dist {
    float pregain;
    float postgain;
    float positive_shape;
    float negative_shape;
};

/// One transposed-direct-form-II second-order section of the saturator.
struct sp_saturator_section {
    float b0, b1, b2, a1, a2;
    float s1, s2;
};

/// Soft saturation x / (|x| + 1) at eight times the sample rate.
struct sp_saturator {
    float drive;
    float dcoffset;
    sp_saturator_section dc_block[2];
    sp_saturator_section up_filter[6];
    sp_saturator_section down_filter[6];
};

/// Sine clipper: limit·sin(π·x / (2·limit)) inside ±limit, limit outside.
struct sp_clip {
    float limit;
    float k1;
};

int sp_fold_create(sp_fold **p);
int sp_fold_init(sp_data *sp, sp_fold *p);
int sp_fold_compute(sp_data *sp, sp_fold *p, float *in, float *out) noexcept;
int sp_fold_destroy(sp_fold **p);

/// Init creates the decimator; it answers SP_NOT_OK when that memory runs out, and compute
/// refuses a record without one.
int sp_bitcrush_create(sp_bitcrush **p);
int sp_bitcrush_init(sp_data *sp, sp_bitcrush *p);
int sp_bitcrush_compute(sp_data *sp, sp_bitcrush *p, float *in, float *out) noexcept;
int sp_bitcrush_destroy(sp_bitcrush **p);

int sp_dist_create(sp_dist **p);
int sp_dist_init(sp_data *sp, sp_dist *p);
int sp_dist_compute(sp_data *sp, sp_dist *p, float *in, float *out) noexcept;
int sp_dist_destroy(sp_dist **p);

int sp_saturator_create(sp_saturator **p);
int sp_saturator_init(sp_data *sp, sp_saturator *p);
int sp_saturator_compute(sp_data *sp, sp_saturator *p, float *in, float *out) noexcept;
int sp_saturator_destroy(sp_saturator **p);

int sp_clip_create(sp_clip **p);
int sp_clip_init(sp_data *sp, sp_clip *p);
int sp_clip_compute(sp_data *sp, sp_clip *p, float *in, float *out) noexcept;
int sp_clip_destroy(sp_clip **p);
