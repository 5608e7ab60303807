#pragma once

// Function tables: blocks of floats that the table-reading modules index, with the
// constants of the 24-bit table phase, and the generators that fill them from text.
// Creation and every generator allocate: call them at set-up, never from compute.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

/// Steps of the 24-bit table phase per cycle.
inline constexpr uint32_t SP_FT_MAXLEN = 0x1000000u;
inline constexpr uint32_t SP_FT_PHMASK = 0x0ffffffu;

struct sp_ftbl {
    uint64_t size;          // points
    uint32_t phase_shift;   // low bits of a 24-bit phase below the table index
    uint32_t phase_mask;    // 2^phase_shift − 1
    float fraction_scale;   // 1 / 2^phase_shift
    float increment_per_hz; // 2^24 / sample rate at creation
    float *table;           // size + 1 floats, the last a guard point
    uint8_t owns_table;     // nonzero: destroy frees table
};

/// Allocates a table of `size` zero points (and a zero guard) and derives its phase
/// constants from the context's rate. SP_OK; SP_NOT_OK (pointer null) when memory runs out.
int sp_ftbl_create(sp_data *sp, sp_ftbl **ft, uint64_t size);
/// A table over `size` points (and a guard point after them) that the caller allocated with
/// std::malloc; the table owns them from here and frees them when destroyed, also when it
/// refuses (SP_NOT_OK: no points, or no memory for the record).
int sp_ftbl_adopt(sp_data *sp, sp_ftbl **ft, float *points, uint64_t size);
/// Frees the points (when owned) and the record; the pointer becomes null. SP_OK.
int sp_ftbl_destroy(sp_ftbl **ft);

/// True when the table can be read through the 24-bit phase: a power-of-two size of at
/// most 2^24 points.
bool sp_ftbl_is_phase_readable(const sp_ftbl *ft) noexcept;
/// Derives the table's phase constants again from the context's rate: a table made at one
/// rate and read at another would play at the wrong speed. SP_NOT_OK for a null table.
int sp_ftbl_set_rate(sp_data *sp, sp_ftbl *ft) noexcept;

// Generators. Text arguments are numbers separated by spaces. Each refuses a null table
// with SP_NOT_OK.
int sp_gen_vals(sp_data *sp, sp_ftbl *ft, const char *text);
int sp_gen_sine(sp_data *sp, sp_ftbl *ft);
int sp_gen_sinesum(sp_data *sp, sp_ftbl *ft, const char *text);
int sp_gen_line(sp_data *sp, sp_ftbl *ft, const char *text);
int sp_gen_composite(sp_data *sp, sp_ftbl *ft, const char *text);
int sp_gen_rand(sp_data *sp, sp_ftbl *ft, const char *text);
int sp_gen_padsynth(sp_data *sp, sp_ftbl *ft, sp_ftbl *amplitudes, float frequency, float bandwidth);
int sp_gen_scrambler(sp_data *sp, sp_ftbl *source, sp_ftbl **destination);
