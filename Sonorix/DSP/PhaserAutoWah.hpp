#pragma once

// Modules whose signal flow is generated code, each a generated object with its registration,
// instance initialisation and compute operations, and a thin module wrapper. The wrapper's
// named pointers reach the object's parameters; callers write through them.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/ParameterList.hpp"

#include <cstdint>

/// Auto-wah: a resonant band-pass steered by the input's envelope.
struct sp_autowah_dsp {
    float y[3];                  // the filter's output, then its two previous values
    float peak[2], envelope[2];  // current and previous
    float a1[2], a2[2], gain[2]; // smoothed coefficients
    float level, wah, wet_dry;   // parameters
    int32_t sample_rate;
    int32_t clamped_rate;        // 1 … 192000
    float bandwidth_scale;       // 1413.72 / SR
    float e100, e100_complement; // exp(−100 / SR) and 1 − it
    float e10, e10_complement;   // exp(−10 / SR) and 1 − it
    float frequency_scale;       // 2827.43 / SR
};
void buildUserInterfaceautowah(sp_autowah_dsp *dsp, sp::detail::ParameterList &ui) noexcept;
void instanceInitautowah(sp_autowah_dsp *dsp, int sample_rate) noexcept;
void computeautowah(sp_autowah_dsp *dsp, int count, float **inputs, float **outputs) noexcept;

struct sp_autowah {
    sp_autowah_dsp *dsp;
    int32_t arg_count;
    float *args[3];
    float *level;   // 0 … 1
    float *wah;     // 0 … 1
    float *wet_dry; // 0 … 100
};
int sp_autowah_create(sp_autowah **p);
int sp_autowah_destroy(sp_autowah **p);
int sp_autowah_init(sp_data *sp, sp_autowah *p);
/// A result that is not finite (an infinite gain, say) clears the filter and gives 0.
int sp_autowah_compute(sp_data *sp, sp_autowah *p, float *in, float *out) noexcept;
