#pragma once

// Table and phase oscillators. None has an audio input except sp_pdhalf, which bends its
// input; the others ignore the input pointer of compute.
//
// Readers of the 24-bit table phase (sp_osc, sp_fosc, sp_oscmorph, sp_gbuzz) refuse at init
// a table that is missing or whose size is not a power of two up to 2^24; a refused record
// computes silence and answers SP_NOT_OK, never reading past a table.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"

#include <cstdint>

/// Linear-interpolating table oscillator.
struct sp_osc {
    float freq;        // Hz; negative runs the phase backwards
    float amp;         // output gain
    float start_phase; // cycles
    int32_t phase;     // private 24-bit phase
    sp_ftbl *ftbl;
    int32_t increment; // private: the last phase increment
};
int sp_osc_create(sp_osc **osc);
/// Answers 0 (as the context's destroy does).
int sp_osc_destroy(sp_osc **osc);
int sp_osc_init(sp_data *sp, sp_osc *osc, sp_ftbl *ft, float initial_phase);
int sp_osc_compute(sp_data *sp, sp_osc *osc, float *in, float *out) noexcept;
/// Moves the phase on by `samples` samples exactly as as many computes at the present
/// frequency do, without reading the table.
void sp_osc_skip(sp_data *sp, sp_osc *osc, uint32_t samples = 1) noexcept;

/// Cubic-interpolating oscillator with a floating-point phase, for tables of any size ≥ 2.
struct sp_posc3 {
    float freq;
    float amp;
    sp_ftbl *ftbl;
    int32_t table_length; // points per cycle
    float position;       // private read position in points
    float sample_period;  // private
};
int sp_posc3_create(sp_posc3 **posc3);
/// Answers 0 (as the context's destroy does).
int sp_posc3_destroy(sp_posc3 **posc3);
int sp_posc3_init(sp_data *sp, sp_posc3 *posc3, sp_ftbl *ft);
int sp_posc3_compute(sp_data *sp, sp_posc3 *posc3, float *in, float *out) noexcept;

/// Two-operator FM over one table.
struct sp_fosc {
    float amp;
    float freq;      // base frequency in Hz
    float carrier;   // carrier frequency = freq × carrier
    float modulator; // modulator frequency = freq × modulator
    float index;     // modulation index
    int32_t modulator_phase;
    int32_t carrier_phase;
    sp_ftbl *ftbl;
};
int sp_fosc_create(sp_fosc **fosc);
int sp_fosc_destroy(sp_fosc **fosc);
int sp_fosc_init(sp_data *sp, sp_fosc *fosc, sp_ftbl *ft);
int sp_fosc_compute(sp_data *sp, sp_fosc *fosc, float *in, float *out) noexcept;

/// Crossfades between several tables of one power-of-two size.
struct sp_oscmorph {
    float freq;
    float amp;
    float start_phase;
    int32_t phase;
    sp_ftbl **tables;
    int32_t increment;
    float position; // morph position 0 … 1 across the tables
    int32_t table_count;
};
int sp_oscmorph_create(sp_oscmorph **oscmorph);
int sp_oscmorph_destroy(sp_oscmorph **oscmorph);
/// Tables of different sizes print "sp_oscmorph: size mismatch\n" and answer SP_NOT_OK.
int sp_oscmorph_init(sp_data *sp, sp_oscmorph *oscmorph, sp_ftbl **tables, int count, float initial_phase);
int sp_oscmorph_compute(sp_data *sp, sp_oscmorph *oscmorph, float *in, float *out) noexcept;

/// Reads a table at an index given per sample.
struct sp_tabread {
    float index;
    float mode;   // 0: index counts points; nonzero: 0 … 1 spans the table
    float offset; // added to index before scaling
    float wrap;   // integer part 0: clamp to the table; otherwise wrap around
    sp_ftbl *ftbl;
};
int sp_tabread_create(sp_tabread **tabread);
int sp_tabread_destroy(sp_tabread **tabread);
/// Refuses a missing or empty table.
int sp_tabread_init(sp_data *sp, sp_tabread *tabread, sp_ftbl *ft, int mode);
int sp_tabread_compute(sp_data *sp, sp_tabread *tabread, float *in, float *out) noexcept;

/// A 0 … 1 ramp.
struct sp_phasor {
    float freq;
    float start_phase;
    float phase; // private: the current value
    float sample_period;
};
int sp_phasor_create(sp_phasor **phasor);
int sp_phasor_destroy(sp_phasor **phasor);
int sp_phasor_init(sp_data *sp, sp_phasor *phasor, float initial_phase);
int sp_phasor_compute(sp_data *sp, sp_phasor *phasor, float *in, float *out) noexcept;

/// Band-limited buzz: n harmonics from the k-th, amplitudes 1, r, r², …, normalised.
struct sp_gbuzz {
    float amp;
    float freq;
    float harmonic_count;  // n (integer part, absolute value, at least 1)
    float lowest_harmonic; // k (integer part)
    float multiplier;      // r
    float start_phase;
    int16_t cached_count;
    float cached_multiplier;
    float two_r;
    float r_squared_plus_one;
    float r_power_n;
    float r_power_n_plus_one;
    float normaliser;
    int32_t phase;
    float last;
    sp_ftbl *ftbl; // one cycle of the partial waveform
};
int sp_gbuzz_create(sp_gbuzz **gbuzz);
int sp_gbuzz_destroy(sp_gbuzz **gbuzz);
int sp_gbuzz_init(sp_data *sp, sp_gbuzz *gbuzz, sp_ftbl *ft, float initial_phase);
int sp_gbuzz_compute(sp_data *sp, sp_gbuzz *gbuzz, float *in, float *out) noexcept;

/// Phase distortion of a ramp: moves a bend point to the middle of the range.
struct sp_pdhalf {
    float amount;     // −1 … 1
    float bipolar;    // 0: input 0 … full scale; nonzero: −full scale … full scale
    float full_scale; // 0 is taken as 1
};
int sp_pdhalf_create(sp_pdhalf **pdhalf);
int sp_pdhalf_destroy(sp_pdhalf **pdhalf);
int sp_pdhalf_init(sp_data *sp, sp_pdhalf *pdhalf);
int sp_pdhalf_compute(sp_data *sp, sp_pdhalf *pdhalf, float *in, float *out) noexcept;
