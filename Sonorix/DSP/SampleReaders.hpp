#pragma once

// Modules that read recorded material: the slice player sp_nsmp (named slices of a table,
// listed in an ini index file), the streaming WAV reader sp_wavin (a 1024-sample cache over
// the file) and the partitioned FFT convolver sp_conv (latency of one partition).
//
// sp_nsmp_init and sp_wavin_init read files: call them at set-up, never from compute.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FFT.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"

#include <cstdint>

inline constexpr int SP_NANO_NAME = 50;  // stored section names: 49 characters and the end
inline constexpr int SP_NANO_PATH = 100; // stored index path: 99 characters and the end

struct nano_entry {
    char name[SP_NANO_NAME];
    uint32_t pos;  // samples
    uint32_t size; // samples
    float speed;
    nano_entry *next;
};

struct nano_dict {
    int32_t size;    // entries
    int32_t init;    // 1 until the first entry
    nano_entry root; // root.next is the first entry
    nano_entry *last;
};

struct nano_state {
    char ini[SP_NANO_PATH];
    float cur_pos;
    nano_dict dict;
    int32_t selected;
    nano_entry *sample;
    nano_entry **index;
    sp_ftbl *ft;
    int32_t sr;
};

struct sp_nsmp {
    nano_state *smp;
    uint32_t index; // the slice a trigger plays, modulo the number of slices
    int32_t triggered;
};

/// Parses the index file at `ini` (opened as given; the stored copy is truncated). Prints
/// "Can't load file %s\n" to standard output and answers 0 when it cannot be opened.
int nano_create(nano_state **smp, const char *ini, int sr);
int nano_ini_handler(void *user, const char *section, const char *name, const char *value);
int nano_dict_add(nano_dict *dict, const char *name);
int nano_create_index(nano_state *smp);
int nano_compute(sp_data *sp, nano_state *smp, float *out) noexcept;
int nano_destroy(sp_nsmp **p);

int sp_nsmp_create(sp_nsmp **p);
int sp_nsmp_destroy(sp_nsmp **p);
/// Refuses a missing or empty table and an index file that cannot be opened.
int sp_nsmp_init(sp_data *sp, sp_nsmp *p, sp_ftbl *ft, int sr, const char *ini);
int sp_nsmp_compute(sp_data *sp, sp_nsmp *p, float *trigger, float *out) noexcept;

inline constexpr int SP_WAVIN_BUFSIZE = 1024;

namespace sp {
class SoundFile;
}

struct sp_wavin {
    float buf[SP_WAVIN_BUFSIZE];
    int32_t count; // samples held in buf
    sp::SoundFile *wav; // knows the frame the file library reads next
    uint64_t pos;
    uint64_t buf_start, buf_end; // indices of buf[0] and of the last cached sample
    uint32_t sample_rate;
    uint16_t channels;
    uint64_t total_samples; // all channels
};
int sp_wavin_create(sp_wavin **p);
/// Closes the file and frees the record.
int sp_wavin_destroy(sp_wavin **p);
/// Opens the file; SP_NOT_OK leaves the reader empty (0 channels, 0 samples, output 0).
int sp_wavin_init(sp_data *sp, sp_wavin *p, const char *path);
/// The sample at a fractional index of the interleaved stream; 0 past the end. SP_NOT_OK (and 0)
/// where the file was cut or changed since it was opened.
int sp_wavin_get_sample(sp_data *sp, sp_wavin *p, float *out, float position);
int sp_wavin_seek(sp_data *sp, sp_wavin *p, uint64_t index);
int sp_wavin_reset_to_start(sp_data *sp, sp_wavin *p);

struct sp_conv {
    float part_len;
    float skip;
    float total_len;
    int32_t init_done;
    int32_t channels;
    int32_t count;
    int32_t partitions;
    int32_t part_size;
    int32_t ring_pos;
    float *tmp, *ring, *ir, *out_buf;
    sp_auxdata mem;
    sp_ftbl *ft;
    sp_fft fft;
};
int sp_conv_create(sp_conv **p);
int sp_conv_destroy(sp_conv **p);
/// Prints "conv: invalid partition size.\n" unless the rounded length is a power of two of
/// at least 4 (and at most 2^29), "uh oh.\n" for an empty impulse response.
int sp_conv_init(sp_data *sp, sp_conv *p, sp_ftbl *ft, float part_len);
int sp_conv_compute(sp_data *sp, sp_conv *p, float *in, float *out) noexcept;
