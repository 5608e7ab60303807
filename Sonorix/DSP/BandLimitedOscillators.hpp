#pragma once

// Alias-reduced oscillators without tables: the naive sawtooth squared into a parabola and
// differentiated. The pulse subtracts a copy delayed by width × period; the triangle is the
// leaky integral of a 50 % pulse. Their signal state lives in an inner record; callers set
// the parameters by writing through the pointers `freq`, `amp` (and `width`), which are also
// listed in `args` in declaration order. None has an audio input.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

inline constexpr int SP_BL_DELAY_SIZE = 4096; // floats in the pulse's and triangle's line

struct sp_blsaw_dsp {
    float phase, previous_phase;
    float square, previous_square;
    float gate, previous_gate; // start-up gate: 0.25, and 0 before the first sample
    float raw_sample_rate;
    int32_t rate;      // R, the sample rate clamped to 1 … 192000
    float amp, freq;   // the parameters
    float rate_float;  // R
    float two_by_rate; // 2 / R
};

struct sp_blsaw {
    sp_blsaw_dsp *dsp;
    int32_t arg_count;
    float *args[2];
    float *freq;
    float *amp;
};
int sp_blsaw_create(sp_blsaw **p);
int sp_blsaw_destroy(sp_blsaw **p);
int sp_blsaw_init(sp_data *sp, sp_blsaw *p);
/// A frequency of 0 or a non-finite one outputs 0 and leaves the state as it was.
int sp_blsaw_compute(sp_data *sp, sp_blsaw *p, float *in, float *out) noexcept;

struct sp_blsquare_dsp {
    float line[SP_BL_DELAY_SIZE];
    int32_t started, previous_started;
    float phase, previous_phase;
    float square, previous_square;
    float amp;
    float raw_sample_rate;
    float rate_float; // R
    float width;
    float freq;
    float quarter_rate;     // 0.25 × R
    float sample_period;    // 1 / R
    int32_t write_position; // counts up; the line index is its low 12 bits
};

struct sp_blsquare {
    sp_blsquare_dsp *dsp;
    int32_t arg_count;
    float *args[3];
    float *freq;
    float *amp;
    float *width;
};
int sp_blsquare_create(sp_blsquare **p);
int sp_blsquare_destroy(sp_blsquare **p);
int sp_blsquare_init(sp_data *sp, sp_blsquare *p);
int sp_blsquare_compute(sp_data *sp, sp_blsquare *p, float *in, float *out) noexcept;

struct sp_bltriangle_dsp {
    float line[SP_BL_DELAY_SIZE];
    int32_t started, previous_started;
    float phase, previous_phase;
    float square, previous_square;
    float integral, previous_integral;
    float raw_sample_rate;
    int32_t rate;       // R
    float four_by_rate; // 4 / R
    float freq;
    float amp;
    float rate_float;   // R
    float half_rate;    // 0.5 × R
    float quarter_rate; // 0.25 × R
    float sample_period;
    int32_t write_position;
};

struct sp_bltriangle {
    sp_bltriangle_dsp *dsp;
    int32_t arg_count;
    float *args[2];
    float *freq;
    float *amp;
};
int sp_bltriangle_create(sp_bltriangle **p);
int sp_bltriangle_destroy(sp_bltriangle **p);
int sp_bltriangle_init(sp_data *sp, sp_bltriangle *p);
int sp_bltriangle_compute(sp_data *sp, sp_bltriangle *p, float *in, float *out) noexcept;
