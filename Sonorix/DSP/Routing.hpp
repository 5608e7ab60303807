#pragma once

// Routing, panning and sampling utilities: panners, crossfade, range mapping, raw samples
// from standard input, table recording, slice playback, beat repetition and reversal.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"

#include <cstdint>
#include <cstdio>

/// Panning laws, selected by the low two bits of `type`.
enum : uint32_t {
    SP_PAN_EQUAL_POWER = 0,
    SP_PAN_SQUARE_ROOT = 1,
    SP_PAN_LINEAR = 2,
    SP_PAN_ALTERNATIVE_EQUAL_POWER = 3,
};

/// Stereo panner for a stereo input.
struct sp_panst {
    float pan; // −1 left … 1 right
    uint32_t type;
};
int sp_panst_create(sp_panst **p);
int sp_panst_destroy(sp_panst **p);
int sp_panst_init(sp_data *sp, sp_panst *p);
int sp_panst_compute(sp_data *sp, sp_panst *p, float *in_left, float *in_right, float *out_left,
                     float *out_right) noexcept;

/// Mono input to stereo.
struct sp_pan2 {
    float pan;
    uint32_t type;
};
int sp_pan2_create(sp_pan2 **p);
int sp_pan2_destroy(sp_pan2 **p);
int sp_pan2_init(sp_data *sp, sp_pan2 *p);
int sp_pan2_compute(sp_data *sp, sp_pan2 *p, float *in, float *out_left, float *out_right) noexcept;

struct sp_crossfade {
    float pos; // 0: first input … 1: second input
};
int sp_crossfade_create(sp_crossfade **p);
int sp_crossfade_destroy(sp_crossfade **p);
int sp_crossfade_init(sp_data *sp, sp_crossfade *p);
int sp_crossfade_compute(sp_data *sp, sp_crossfade *p, float *in1, float *in2, float *out) noexcept;

/// Maps 0 … 1 onto min … max.
struct sp_scale {
    float min;
    float max;
};
int sp_scale_create(sp_scale **p);
int sp_scale_destroy(sp_scale **p);
int sp_scale_init(sp_data *sp, sp_scale *p);
int sp_scale_compute(sp_data *sp, sp_scale *p, float *in, float *out) noexcept;

/// Maps −1 … 1 onto min … max.
struct sp_biscale {
    float min;
    float max;
};
int sp_biscale_create(sp_biscale **p);
int sp_biscale_destroy(sp_biscale **p);
int sp_biscale_init(sp_data *sp, sp_biscale *p);
int sp_biscale_compute(sp_data *sp, sp_biscale *p, float *in, float *out) noexcept;

/// Raw native floats from standard input, one per sample; 0 at the end of the input. The
/// stream is read inside compute, and only one reader may use it at a time.
struct sp_in {
    std::FILE *stream;
};
int sp_in_create(sp_in **p);
/// Leaves standard input open: the process owns it, and a later reader needs it.
int sp_in_destroy(sp_in **p);
int sp_in_init(sp_data *sp, sp_in *p);
int sp_in_compute(sp_data *sp, sp_in *p, float *in, float *out) noexcept;

/// On each trigger one raw float from standard input becomes the held output.
struct sp_tin {
    std::FILE *stream;
    float last;
};
int sp_tin_create(sp_tin **p);
int sp_tin_destroy(sp_tin **p);
int sp_tin_init(sp_data *sp, sp_tin *p);
int sp_tin_compute(sp_data *sp, sp_tin *p, float *trigger, float *out) noexcept;

/// Records its input into a table between two triggers, wrapping; passes the input through.
struct sp_tblrec {
    sp_ftbl *ft;
    uint32_t index;
    int32_t recording;
};
int sp_tblrec_create(sp_tblrec **p);
int sp_tblrec_destroy(sp_tblrec **p);
/// Refuses a missing or empty table.
int sp_tblrec_init(sp_data *sp, sp_tblrec *p, sp_ftbl *ft);
int sp_tblrec_compute(sp_data *sp, sp_tblrec *p, float *in, float *trigger, float *out) noexcept;

/// Plays slice `id` of an audio table once per trigger; slices start at the points of a
/// second table.
struct sp_slice {
    uint32_t id;
    sp_ftbl *starts;
    sp_ftbl *audio;
    uint64_t position;
    uint64_t end;
};
int sp_slice_create(sp_slice **p);
int sp_slice_destroy(sp_slice **p);
/// Refuses missing tables.
int sp_slice_init(sp_data *sp, sp_slice *p, sp_ftbl *starts, sp_ftbl *audio);
int sp_slice_compute(sp_data *sp, sp_slice *p, float *trigger, float *out) noexcept;

/// Beat repeater: after a trigger, a piece of one beat / division is heard as it arrives
/// and then `repeats` more times.
struct sp_rpt {
    float bpm;
    int32_t division;
    int32_t repeats;
    uint32_t play_position;
    uint32_t record_position;
    int32_t running;
    int32_t remaining_passes;
    int32_t active_repeats;
    float sample_rate;
    uint32_t length; // repeat length in samples
    sp_auxdata buffer;
    int32_t status; // 0 after a size error: silent until initialised again
};
int sp_rpt_create(sp_rpt **p);
int sp_rpt_destroy(sp_rpt **p);
int sp_rpt_init(sp_data *sp, sp_rpt *p, float longest_repeat);
int sp_rpt_compute(sp_data *sp, sp_rpt *p, float *trigger, float *in, float *out) noexcept;

/// Reversing delay: the input comes out reversed in blocks of 2 × delay seconds.
struct sp_reverse {
    uint32_t position;
    uint32_t length; // samples
    sp_auxdata buffer;
};
int sp_reverse_create(sp_reverse **p);
int sp_reverse_destroy(sp_reverse **p);
/// Refuses a delay shorter than one sample.
int sp_reverse_init(sp_data *sp, sp_reverse *p, float delay);
int sp_reverse_compute(sp_data *sp, sp_reverse *p, float *in, float *out) noexcept;
