#pragma once

// Noise sources and random control signals. Every module draws from the context's sp_rand,
// so the modules of one context share one sequence in the order of their compute calls;
// sp_pinknoise, sp_randi and sp_rspline also step a private generator that the context
// seeds once at init. None has an audio input except sp_trand, whose input is its trigger.
//
// Rates and frequencies below 0 count by their magnitude; a non-finite one counts as 0.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

/// White noise in −amp … amp.
struct sp_noise {
    float amp;
};
int sp_noise_create(sp_noise **p);
int sp_noise_destroy(sp_noise **p);
int sp_noise_init(sp_data *sp, sp_noise *p);
int sp_noise_compute(sp_data *sp, sp_noise *p, float *in, float *out) noexcept;

/// Pink noise from seven dice thrown at halving rates plus a white value, 14-bit quantised.
struct sp_pinknoise {
    float amp;
    uint32_t white;    // the last white value
    uint32_t last_die; // the last die thrown
    uint32_t seed;     // private generator
    int32_t total;     // the dice's sum, wrapping
    int32_t counter;   // selects the die; skips −1
    uint32_t dice[7];
};
int sp_pinknoise_create(sp_pinknoise **p);
int sp_pinknoise_destroy(sp_pinknoise **p);
int sp_pinknoise_init(sp_data *sp, sp_pinknoise *p);
int sp_pinknoise_compute(sp_data *sp, sp_pinknoise *p, float *in, float *out) noexcept;

/// Brownian noise within ±0.5.
struct sp_brown {
    float running; // −8 … 8
};
int sp_brown_create(sp_brown **p);
int sp_brown_destroy(sp_brown **p);
int sp_brown_init(sp_data *sp, sp_brown *p);
int sp_brown_compute(sp_data *sp, sp_brown *p, float *in, float *out) noexcept;

/// Random impulses, `density` a second on average, heights 0 … 1 (−1 … 1 when bipolar).
struct sp_dust {
    float amp;
    float density;
    int32_t bipolar;
    float cached_density;
    int32_t cached_bipolar;
    float threshold;
    float scale;
    float sample_period;
    uint32_t last_random;
};
int sp_dust_create(sp_dust **p);
int sp_dust_destroy(sp_dust **p);
int sp_dust_init(sp_data *sp, sp_dust *p);
int sp_dust_compute(sp_data *sp, sp_dust *p, float *in, float *out) noexcept;

/// Random values in min … max joined by straight lines, `freq` segments a second.
struct sp_randi {
    float min, max;
    float freq;
    int32_t phase;       // 24-bit
    float start, end;    // 0 … 1
    float slope;         // per phase step
    uint32_t seed;       // private generator
    float increment_per_hz;
};
int sp_randi_create(sp_randi **p);
int sp_randi_destroy(sp_randi **p);
int sp_randi_init(sp_data *sp, sp_randi *p);
int sp_randi_compute(sp_data *sp, sp_randi *p, float *in, float *out) noexcept;

/// Random values in min … max, each held for sample_rate / freq + 1 samples.
struct sp_randh {
    float freq;
    float min, max;
    float held;
    int32_t counter;
    int32_t hold; // samples
};
int sp_randh_create(sp_randh **p);
int sp_randh_destroy(sp_randh **p);
int sp_randh_init(sp_data *sp, sp_randh *p);
int sp_randh_compute(sp_data *sp, sp_randh *p, float *in, float *out) noexcept;

/// Random values in 0 … amp joined by lines, at a rate drawn anew for each segment.
struct sp_jitter {
    float amp;
    float min_rate, max_rate;
    float rate;
    int32_t phase; // 24-bit
    int32_t first;
    float start, end;
    float slope;
    int32_t step_rate;   // the rate step_per_hz was worked out for (−1: none yet)
    int32_t step_per_hz; // phase steps per Hz
};
int sp_jitter_create(sp_jitter **p);
int sp_jitter_destroy(sp_jitter **p);
int sp_jitter_init(sp_data *sp, sp_jitter *p);
int sp_jitter_compute(sp_data *sp, sp_jitter *p, float *in, float *out) noexcept;

/// Random values joined by a cubic spline at a random rate; about min − (max − min) … max.
struct sp_rspline {
    float min, max;
    float min_rate, max_rate;
    float increment; // phase per sample
    float phase;     // 0 … 1 within a segment
    float p1, p2, p3;
    float slope0, slope1;
    float c2, c3;
    float sample_period;
    uint32_t seed; // private generator
    int32_t first;
};
int sp_rspline_create(sp_rspline **p);
int sp_rspline_destroy(sp_rspline **p);
int sp_rspline_init(sp_data *sp, sp_rspline *p);
int sp_rspline_compute(sp_data *sp, sp_rspline *p, float *in, float *out) noexcept;

/// A new random value in min … max on each trigger, held between them.
struct sp_trand {
    float min, max;
    float held;
};
int sp_trand_create(sp_trand **p);
int sp_trand_destroy(sp_trand **p);
int sp_trand_init(sp_data *sp, sp_trand *p);
int sp_trand_compute(sp_data *sp, sp_trand *p, float *trigger, float *out) noexcept;
