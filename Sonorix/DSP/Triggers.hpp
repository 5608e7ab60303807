#pragma once

// Triggers, clocks, counters and table sequencers. A trigger input fires on any sample other
// than 0.0 unless a module says otherwise; a trigger output is 1.0 for one sample.
// Every count derived from a time goes through the saturating conversion, so a negative or
// NaN time counts as 0 samples and a huge one as the counter's maximum.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"

#include <cstdint>

/// Ticks `freq` times a second, the first tick on the first sample.
struct sp_metro {
    float freq;
    double phase;  // in double: a float sum drifts against the sample clock within a minute
    int32_t first; // the tick at the first sample is still due
    double sample_period;
};
int sp_metro_create(sp_metro **p);
int sp_metro_destroy(sp_metro **p);
int sp_metro_init(sp_data *sp, sp_metro *p);
int sp_metro_compute(sp_data *sp, sp_metro *p, float *in, float *out) noexcept;

/// Ticks every truncate(time × rate) + 1 samples.
struct sp_dmetro {
    float time;
    int32_t countdown;
};
int sp_dmetro_create(sp_dmetro **p);
int sp_dmetro_destroy(sp_dmetro **p);
int sp_dmetro_init(sp_data *sp, sp_dmetro *p);
int sp_dmetro_compute(sp_data *sp, sp_dmetro *p, float *in, float *out) noexcept;

/// Ticks at `bpm` × `subdivision` a minute; an input trigger ticks at once and restarts it.
struct sp_clock {
    float bpm;
    float subdivision;
    int32_t countdown;
};
int sp_clock_create(sp_clock **p);
int sp_clock_destroy(sp_clock **p);
int sp_clock_init(sp_data *sp, sp_clock *p);
int sp_clock_compute(sp_data *sp, sp_clock *p, float *trigger, float *out) noexcept;

/// A gate of `time` seconds, restarted by each trigger.
struct sp_tgate {
    float time;
    uint32_t remaining;
};
int sp_tgate_create(sp_tgate **p);
int sp_tgate_destroy(sp_tgate **p);
int sp_tgate_init(sp_data *sp, sp_tgate *p);
int sp_tgate_compute(sp_data *sp, sp_tgate *p, float *trigger, float *out) noexcept;

/// Passes every `divisor`-th trigger, starting with trigger `offset` + 1.
struct sp_tdiv {
    uint32_t divisor;
    uint32_t offset;
    uint32_t count;
};
int sp_tdiv_create(sp_tdiv **p);
int sp_tdiv_destroy(sp_tdiv **p);
int sp_tdiv_init(sp_data *sp, sp_tdiv *p);
int sp_tdiv_compute(sp_data *sp, sp_tdiv *p, float *trigger, float *out) noexcept;

/// Lets a trigger through with `probability`; as a gate (mode 0) holds the last decision.
struct sp_maygate {
    float probability;
    int32_t mode; // 0: gate, nonzero: trigger
    float decision;
};
int sp_maygate_create(sp_maygate **p);
int sp_maygate_destroy(sp_maygate **p);
int sp_maygate_init(sp_data *sp, sp_maygate *p);
int sp_maygate_compute(sp_data *sp, sp_maygate *p, float *trigger, float *out) noexcept;

/// Fires when the input crosses `threshold`: mode 0 rising, 1 falling, 2 either.
struct sp_thresh {
    float threshold;
    float mode; // integer part used
    int32_t first;
    float previous;
};
int sp_thresh_create(sp_thresh **p);
int sp_thresh_destroy(sp_thresh **p);
int sp_thresh_init(sp_data *sp, sp_thresh *p);
int sp_thresh_compute(sp_data *sp, sp_thresh *p, float *in, float *out) noexcept;

/// Counts triggers modulo `limit` (mode 0), or once up to `limit` − 1 and then −2.
struct sp_count {
    int32_t limit;
    int32_t mode; // 0: loop, nonzero: one shot
    int32_t current;
};
int sp_count_create(sp_count **p);
int sp_count_destroy(sp_count **p);
int sp_count_init(sp_data *sp, sp_count *p);
int sp_count_compute(sp_data *sp, sp_count *p, float *trigger, float *out) noexcept;

/// Steps a value up on positive triggers and down on negative ones, within min … max.
struct sp_incr {
    float step;
    float min, max;
    float value;
};
int sp_incr_create(sp_incr **p);
int sp_incr_destroy(sp_incr **p);
int sp_incr_init(sp_data *sp, sp_incr *p, float value);
int sp_incr_compute(sp_data *sp, sp_incr *p, float *trigger, float *out) noexcept;

/// The time in seconds between a trigger and the next.
struct sp_timer {
    int32_t running;
    uint32_t count;
    float time;
};
int sp_timer_create(sp_timer **p);
int sp_timer_destroy(sp_timer **p);
int sp_timer_init(sp_data *sp, sp_timer *p);
int sp_timer_compute(sp_data *sp, sp_timer *p, float *trigger, float *out) noexcept;

/// Steps through a table's values on triggers, in order or at random.
struct sp_tseq {
    int32_t shuffle;
    sp_ftbl *ft;
    float value;
    int32_t position;
};
int sp_tseq_create(sp_tseq **p);
int sp_tseq_destroy(sp_tseq **p);
/// Refuses an empty table (SP_NOT_OK); the record then outputs 0.
int sp_tseq_init(sp_data *sp, sp_tseq *p, sp_ftbl *ft);
int sp_tseq_compute(sp_data *sp, sp_tseq *p, float *trigger, float *out) noexcept;

/// After a trigger of exactly 1.0, ticks `delay` seconds later and then after each table
/// value × `scale` seconds; once through, or round and round when `loop` is nonzero.
struct sp_dtrig {
    int32_t loop;
    float delay;
    float scale;
    sp_ftbl *ft;
    uint32_t countdown;
    uint32_t position;
    int32_t running;
};
int sp_dtrig_create(sp_dtrig **p);
int sp_dtrig_destroy(sp_dtrig **p);
int sp_dtrig_init(sp_data *sp, sp_dtrig *p, sp_ftbl *ft);
int sp_dtrig_compute(sp_data *sp, sp_dtrig *p, float *trigger, float *out) noexcept;

/// Each trigger toggles the output between the first and the second input.
struct sp_switch {
    float selection;
};
int sp_switch_create(sp_switch **p);
int sp_switch_destroy(sp_switch **p);
int sp_switch_init(sp_data *sp, sp_switch *p);
int sp_switch_compute(sp_data *sp, sp_switch *p, float *trigger, float *in1, float *in2, float *out) noexcept;

/// Holds the input sampled at the last trigger.
struct sp_samphold {
    float held;
};
int sp_samphold_create(sp_samphold **p);
int sp_samphold_destroy(sp_samphold **p);
int sp_samphold_init(sp_data *sp, sp_samphold *p);
int sp_samphold_compute(sp_data *sp, sp_samphold *p, float *trigger, float *in, float *out) noexcept;

/// Calls `reinit` on each trigger and `compute` on every sample from the first trigger on.
using sp_tevent_reinit = void (*)(void *user_data);
using sp_tevent_body = void (*)(void *user_data, float *out);
struct sp_tevent {
    sp_tevent_reinit reinit;
    sp_tevent_body compute;
    void *user_data;
    int32_t started;
};
/// Both answer 0, whatever happened; create leaves the pointer null when memory runs out.
int sp_tevent_create(sp_tevent **p);
int sp_tevent_destroy(sp_tevent **p);
int sp_tevent_init(sp_data *sp, sp_tevent *p, sp_tevent_reinit reinit, sp_tevent_body compute,
                   void *user_data);
int sp_tevent_compute(sp_data *sp, sp_tevent *p, float *trigger, float *out) noexcept;
