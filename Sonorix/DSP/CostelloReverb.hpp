#pragma once

// Stereo feedback-delay-network reverberator: eight delay lines whose read positions wander
// along random line segments, coupled through one junction pressure, each with a one-pole
// low-pass in its feedback path. Even lines carry the left channel, odd lines the right.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

inline constexpr int SP_REVSC_LINES = 8;

/// One delay line. Read positions are fixed point with 28 fractional bits, so the slow
/// modulation accumulates without drift.
struct sp_revsc_line {
    int32_t write_pos;
    int32_t size;          // samples
    int32_t read_pos;      // whole part of the read position
    int32_t read_frac;     // fraction, units of 2^-28
    int32_t read_frac_inc; // per sample, units of 2^-28 (about one sample)
    int32_t seed;          // random state, a signed 16-bit value
    int32_t seg_count;     // samples left in the current random segment
    float state;           // last filtered output
    float *buf;            // inside mem
};

struct sp_revsc {
    float feedback;  // gain of every line
    float cutoff;    // Hz, of the feedback low-pass
    float mod_depth; // scales the delay-time modulation
    float sr;
    float damp; // low-pass coefficient for prev_cutoff
    float prev_cutoff;
    int32_t ready; // compute refuses to run below 1
    sp_revsc_line lines[SP_REVSC_LINES];
    sp_auxdata mem; // every line's samples, in line order
};

int sp_revsc_create(sp_revsc **p);
/// Allocates the lines for the context's rate. SP_NOT_OK (and `ready` 0) when the rate is
/// below 1 Hz or memory runs out.
int sp_revsc_init(sp_data *sp, sp_revsc *p);
/// The lines emptied and their wandering restarted, as init leaves them; allocates nothing.
void sp_revsc_clear(sp_revsc *p) noexcept;
/// One stereo frame; SP_NOT_OK without output while the record is not ready.
int sp_revsc_compute(sp_data *sp, sp_revsc *p, float *in_left, float *in_right, float *out_left,
                     float *out_right) noexcept;
int sp_revsc_destroy(sp_revsc **p);
