#pragma once

// Envelopes and line generators, driven by a gate (sp_adsr), by triggers (the others) or, for
// sp_port, by the signal they smooth. Times are seconds. A time of 0, below 0 or NaN ends its
// segment at once; an infinite one never ends it. No time makes an output infinite or NaN.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/Triggers.hpp"

#include <cstdint>

/// Gated attack, decay, sustain and release, each a one-pole segment.
struct sp_adsr {
    float attack, decay, sustain, release;
    float a, b; // y = b × target + a × y
    float y;
    float x; // target
    float previous_gate;
    int32_t segment; // 0 idle, 1 attack, 2 decay and sustain, 4 release
};
int sp_adsr_create(sp_adsr **p);
int sp_adsr_destroy(sp_adsr **p);
int sp_adsr_init(sp_data *sp, sp_adsr *p);
int sp_adsr_compute(sp_data *sp, sp_adsr *p, float *gate, float *out) noexcept;

/// Triggered straight-line ADSR: triggers alternate start and release; a trigger of 2 releases.
struct sp_tadsr {
    float attack, release, sustain, decay;
    float value, target, step;
    int32_t segment; // 0 attack, 1 decay, 2 sustain, 3 release, 4 idle
    float attack_step, decay_step;
    float held_sustain;
    float release_step;
    int32_t phase; // 5 started, 6 released
};
int sp_tadsr_create(sp_tadsr **p);
int sp_tadsr_destroy(sp_tadsr **p);
int sp_tadsr_init(sp_data *sp, sp_tadsr *p);
int sp_tadsr_compute(sp_data *sp, sp_tadsr *p, float *trigger, float *out) noexcept;

/// Triggered straight attack, hold at 1 and release; optionally scales `input_level`.
struct sp_tenv {
    float attack, release, hold;
    int32_t multiply_input;
    float input_level;
    sp_tevent event;
    uint32_t position;
    uint32_t attack_end;
    uint32_t release_start;
    uint32_t rate;
    uint32_t total;
    float attack_step;
    float release_step;
    float last;
};
int sp_tenv_create(sp_tenv **p);
int sp_tenv_destroy(sp_tenv **p);
int sp_tenv_init(sp_data *sp, sp_tenv *p);
int sp_tenv_compute(sp_data *sp, sp_tenv *p, float *trigger, float *out) noexcept;

/// Triggers alternate a straight rise to 1 and a fall to 0, each from the current value.
struct sp_tenv2 {
    float attack, release;
    int32_t segment; // 0 rising, 1 falling, 2 idle
    uint32_t length;
    uint32_t remaining;
    float step;
    float last;
};
int sp_tenv2_create(sp_tenv2 **p);
int sp_tenv2_destroy(sp_tenv2 **p);
int sp_tenv2_init(sp_data *sp, sp_tenv2 *p);
int sp_tenv2_compute(sp_data *sp, sp_tenv2 *p, float *trigger, float *out) noexcept;

/// Triggered exponential rise towards 1 for `hold` seconds, then an exponential decay.
struct sp_tenvx {
    float attack, release, hold;
    uint32_t remaining;
    float a, a_complement;
    float r, r_complement;
    float value;
};
int sp_tenvx_create(sp_tenvx **p);
int sp_tenvx_destroy(sp_tenvx **p);
int sp_tenvx_init(sp_data *sp, sp_tenvx *p);
int sp_tenvx_compute(sp_data *sp, sp_tenvx *p, float *trigger, float *out) noexcept;

/// Exponential line from `start` to `end` over `duration`, restarted by a trigger. Start and
/// end must share a sign and differ from 0; otherwise the start value holds for the duration
/// (init says so on standard error, compute never writes).
struct sp_expon {
    float start, duration, end;
    float value;
    float multiplier;
    uint32_t length;
    uint32_t count;
    int32_t waiting;
};
int sp_expon_create(sp_expon **p);
int sp_expon_destroy(sp_expon **p);
int sp_expon_init(sp_data *sp, sp_expon *p);
int sp_expon_compute(sp_data *sp, sp_expon *p, float *trigger, float *out) noexcept;

/// Straight line from `start` to `end` over `duration`, restarted by a trigger.
struct sp_line {
    float start, duration, end;
    float value;
    float step;
    uint32_t length;
    uint32_t count;
    int32_t waiting;
};
int sp_line_create(sp_line **p);
int sp_line_destroy(sp_line **p);
int sp_line_init(sp_data *sp, sp_line *p);
int sp_line_compute(sp_data *sp, sp_line *p, float *trigger, float *out) noexcept;

/// Curved segment from the current value to `end` over `duration`, started by a trigger.
/// Negative curves rise fast and settle slowly; 0 is a straight line. The last sample is `end`.
struct sp_tseg {
    float start, duration, end, curve;
    uint32_t length;
    uint32_t count;
    float value;
    float curve_scale;
    float curve_step;
};
int sp_tseg_create(sp_tseg **p);
int sp_tseg_destroy(sp_tseg **p);
int sp_tseg_init(sp_data *sp, sp_tseg *p, float start);
int sp_tseg_compute(sp_data *sp, sp_tseg *p, float *trigger, float *out) noexcept;

/// Portamento: a one-pole glide that halves the distance to the input every `half_time`.
struct sp_port {
    float half_time;
    float c1, c2;
    float last;
    float cached_half_time;
    float rate;
    float sample_period;
};
int sp_port_create(sp_port **p);
int sp_port_destroy(sp_port **p);
int sp_port_init(sp_data *sp, sp_port *p, float half_time);
int sp_port_compute(sp_data *sp, sp_port *p, float *in, float *out) noexcept;
/// Continues the glide from `value`.
int sp_port_reset(sp_data *sp, sp_port *p, float *value) noexcept;
