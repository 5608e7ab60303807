#pragma once

// Delay lines: a fixed feedback delay, a variable delay with cubic interpolation, a delay that
// cross-fades between two lines when its time changes, and a plain integer-sample delay. An
// init whose line would be empty is refused (SP_NOT_OK, nothing allocated) and the record
// then outputs 0. Feedback that runs away clears the line instead of filling it with
// infinities.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

struct sp_delay {
    float time; // seconds, fixed at init
    float feedback;
    sp_auxdata line;
    uint32_t size; // round(sr × time)
    uint32_t pos;
};

struct sp_vdelay {
    float delay_time; // seconds; wraps around the line beyond max_delay
    float max_delay;  // seconds, fixed at init
    float feedback;
    float prev; // the previous output
    float sr;
    sp_auxdata line; // L + 1 floats, L = trunc(max_delay × sr)
    int32_t write_pos;
};

struct sp_smoothdelay {
    float delay_time;
    float max_delay;
    float prev_delay; // negative before the first compute
    float feedback;
    int32_t counter;  // fade samples remaining
    int32_t fade_len; // 0 switches at once
    uint32_t max_len;
    sp_auxdata line1, line2;
    uint32_t pos1, len1;
    uint32_t pos2, len2;
    int32_t cur; // 1: line 2 holds the newest time; 0: line 1 does
};

struct sp_sdelay {
    int32_t size; // 0 after create
    int32_t pos;
    float *line;
};

int sp_delay_create(sp_delay **p);
int sp_delay_init(sp_data *sp, sp_delay *p, float time);
int sp_delay_compute(sp_data *sp, sp_delay *p, float *in, float *out) noexcept;
int sp_delay_destroy(sp_delay **p);

int sp_vdelay_create(sp_vdelay **p);
int sp_vdelay_init(sp_data *sp, sp_vdelay *p, float max_delay);
int sp_vdelay_compute(sp_data *sp, sp_vdelay *p, float *in, float *out) noexcept;
/// Restarts writing at 0 and clears the line; `prev` is kept.
int sp_vdelay_reset(sp_data *sp, sp_vdelay *p) noexcept;
int sp_vdelay_destroy(sp_vdelay **p);

int sp_smoothdelay_create(sp_smoothdelay **p);
int sp_smoothdelay_init(sp_data *sp, sp_smoothdelay *p, float max_delay, uint32_t fade_len);
int sp_smoothdelay_compute(sp_data *sp, sp_smoothdelay *p, float *in, float *out) noexcept;
int sp_smoothdelay_destroy(sp_smoothdelay **p);

int sp_sdelay_create(sp_sdelay **p);
int sp_sdelay_init(sp_data *sp, sp_sdelay *p, int32_t size);
int sp_sdelay_compute(sp_data *sp, sp_sdelay *p, float *in, float *out) noexcept;
int sp_sdelay_destroy(sp_sdelay **p);
