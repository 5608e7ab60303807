#pragma once

// Two players of a function table that separate time from pitch: the phase-locked vocoder
// sp_mincer (four overlapping frames a hop apart, read at any position and pitch ratio) and
// the extreme stretcher sp_paulstretch (windows with randomised phases, overlap-added).
// Neither has an audio input; init refuses a missing or empty table.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FFT.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"

#include <cstdint>

struct kiss_fftr_state;

struct sp_mincer {
    float time; // read position, seconds; wraps around the table both ways
    float amp;
    float pitch; // ratio, also the read step within a frame
    float lock;  // phase locking when not 0
    float fft_size;
    float overlap_factor;
    int32_t count;
    int32_t hop;
    int32_t cur_frame;
    int32_t n;
    int32_t overlaps;
    sp_auxdata out_frames;
    sp_auxdata win;
    sp_auxdata bwin, fwin;
    sp_auxdata prev;
    sp_auxdata frame_pos;
    sp_ftbl *ft;
    sp_fft fft;
};
int sp_mincer_create(sp_mincer **p);
int sp_mincer_destroy(sp_mincer **p);
/// Refuses an FFT size that is not a power of two of at least 4.
int sp_mincer_init(sp_data *sp, sp_mincer *p, sp_ftbl *ft, int fft_size);
int sp_mincer_compute(sp_data *sp, sp_mincer *p, float *in, float *out) noexcept;

struct sp_paulstretch {
    uint32_t window_size; // W, even
    uint32_t half;
    float stretch;
    double start_pos; // samples, kept within the table
    float displace;
    sp_auxdata window;
    sp_auxdata old_buf;
    sp_auxdata hinv;
    sp_auxdata buf;
    sp_auxdata output;
    sp_ftbl *ft;
    kiss_fftr_state *fft, *ifft;
    sp_auxdata spectrum; // W complex values
    uint32_t counter;
    uint8_t wrap;
};
int sp_paulstretch_create(sp_paulstretch **p);
int sp_paulstretch_destroy(sp_paulstretch **p);
/// W = max(truncation of rate × seconds, 16), rounded up to even; refuses a stretch that is
/// not above 0 and a window of more than 2^24 samples.
int sp_paulstretch_init(sp_data *sp, sp_paulstretch *p, sp_ftbl *ft, float window_seconds, float stretch);
int sp_paulstretch_compute(sp_data *sp, sp_paulstretch *p, float *in, float *out) noexcept;
