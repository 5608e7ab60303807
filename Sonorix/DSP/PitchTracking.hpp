#pragma once

// Pitch and amplitude tracking of a monophonic input (sp_ptrack) and a delay-line pitch
// shifter (sp_pshift).
//
// sp_ptrack gathers a hop of input, then analyses a window of twice that: a half-bin
// interpolated spectrum, its peaks, a histogram of the pitches those peaks imply as partials,
// and a weighted estimate. Its outputs hold between hops. Non-finite input counts as silence.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FFT.hpp"

#include <cstdint>

struct sp_ptrack {
    float size; // hop
    sp_auxdata signal;
    sp_auxdata prev;
    sp_auxdata window_table;
    sp_auxdata spectrum;
    sp_auxdata ext_spectrum;
    sp_auxdata peaks;
    int32_t num_peaks;
    int32_t count;
    int32_t hist_index;
    int32_t hop;
    float sr;
    float frequency;
    float levels[20];
    float min_level;
    float max_level;
    float partial_offset;
    float input_scale;
    float prev_freq;
    sp_fft fft;
    int32_t peak_capacity; // peak records allocated: num_peaks, but never more than one per half-bin
    float prev_level;      // dB the amplitude output was worked out from
    float amplitude;
};
int sp_ptrack_create(sp_ptrack **p);
int sp_ptrack_destroy(sp_ptrack **p);
/// Refuses (prints "Woops\n" to standard error) a hop whose double is not a power of two in
/// 128 … 8192, and a peak count below 1; a refused record computes 100 Hz at −144 dB.
int sp_ptrack_init(sp_data *sp, sp_ptrack *p, int hop, int peaks);
int sp_ptrack_compute(sp_data *sp, sp_ptrack *p, float *in, float *freq, float *amp) noexcept;

inline constexpr int32_t SP_PSHIFT_LINE = 65536;

struct sp_pshift_dsp {
    float line[SP_PSHIFT_LINE];
    float d, previous_d; // the sweeping delay, samples
    uint32_t write_position;
    float shift;     // semitones
    float window;    // samples
    float crossfade; // samples
    float sample_rate;
};

struct sp_pshift {
    sp_pshift_dsp *dsp;
    int32_t arg_count;
    float *args[3];
    float *shift;
    float *window;
    float *crossfade;
};
int sp_pshift_create(sp_pshift **p);
int sp_pshift_destroy(sp_pshift **p);
int sp_pshift_init(sp_data *sp, sp_pshift *p);
/// The window is held within 1 … 32766 samples, so both taps stay inside the line.
int sp_pshift_compute(sp_data *sp, sp_pshift *p, float *in, float *out) noexcept;
