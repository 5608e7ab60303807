#pragma once

// Modules whose signal flow is generated code, each a generated object with its registration,
// instance initialisation and compute operations, and a thin module wrapper. The wrapper's
// named pointers reach the object's parameters; callers write through them.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/ParameterList.hpp"

#include <cstdint>

/// Stereo phaser: four swept notches a channel with feedback, driven by a quadrature LFO.
struct sp_phaser_dsp {
    float stage[2][4][3]; // channel, stage: current, previous, the one before
    float chain[2][2];    // channel: output, previous output (the feedback memory)
    float sine[2], cosine[2];
    int32_t first[2]; // current and previous first-sample flags
    float MaxNotch1Freq, MinNotch1Freq, Notch_width, NotchFreq, VibratoMode, depth, feedback_gain, invert,
        level, lfobpm;
    int32_t sample_rate;
    int32_t clamped_rate; // 1 … 192000
    float sample_period;  // 1 / SR
    float lfo_scale;      // 0.10472 / SR: radians a sample per beat a minute
};
/// Registers the ten parameters in order through `ui`'s slider(label, address, default, min,
/// max, step) and checkBox(label, address).
template <class UI> void buildUserInterfacephaser(sp_phaser_dsp *dsp, UI &ui)
{
    ui.slider("MaxNotch1Freq", &dsp->MaxNotch1Freq, 800.0f, 20.0f, 10000.0f, 1.0f);
    ui.slider("MinNotch1Freq", &dsp->MinNotch1Freq, 100.0f, 20.0f, 5000.0f, 1.0f);
    ui.slider("Notch width", &dsp->Notch_width, 1000.0f, 10.0f, 5000.0f, 1.0f);
    ui.slider("NotchFreq", &dsp->NotchFreq, 1.5f, 1.1f, 4.0f, 0.01f);
    ui.checkBox("VibratoMode", &dsp->VibratoMode);
    ui.slider("depth", &dsp->depth, 1.0f, 0.0f, 1.0f, 0.01f);
    ui.slider("feedback gain", &dsp->feedback_gain, 0.0f, 0.0f, 1.0f, 0.01f);
    ui.checkBox("invert", &dsp->invert);
    ui.slider("level", &dsp->level, 0.0f, -60.0f, 10.0f, 0.1f);
    ui.slider("lfobpm", &dsp->lfobpm, 30.0f, 24.0f, 360.0f, 1.0f);
}
void instanceInitphaser(sp_phaser_dsp *dsp, int sample_rate) noexcept;
/// The block constants are derived once per call. A channel whose output turns non-finite
/// (feedback of 1 or more running away) is cleared and gives 0.
void computephaser(sp_phaser_dsp *dsp, int count, float **inputs, float **outputs) noexcept;

struct sp_phaser {
    sp_phaser_dsp *dsp;
    int32_t arg_count;
    float *args[10];
    float *MaxNotch1Freq, *MinNotch1Freq, *Notch_width, *NotchFreq, *VibratoMode, *depth, *feedback_gain,
        *invert, *level, *lfobpm;
};
int sp_phaser_create(sp_phaser **p);
int sp_phaser_destroy(sp_phaser **p);
int sp_phaser_init(sp_data *sp, sp_phaser *p);
int sp_phaser_compute(sp_data *sp, sp_phaser *p, float *in_left, float *in_right, float *out_left,
                      float *out_right) noexcept;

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
