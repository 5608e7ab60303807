#pragma once

// The shared context of the DSP modules, their owned buffers, the context's random
// generator and the MIDI-note conversion. Every module follows one life cycle:
// sp_<m>_create, sp_<m>_init, sp_<m>_compute (one sample frame), sp_<m>_destroy.
// Compute functions run on the render thread: they never allocate, lock, log or throw.

#include <cstdint>
#include <cstdlib>

/// Result codes of the module operations.
inline constexpr int SP_OK = 1;
inline constexpr int SP_NOT_OK = 0;

/// The context shared by the modules of one kernel.
struct sp_data {
    float *out;            // one output frame: a buffer of exactly one float
    int32_t sample_rate;   // Hz
    int32_t channel_count; // channels of the owning kernel
    uint64_t length;       // frames of a whole-file render
    uint64_t position;     // current frame of a whole-file render
    char file_name[200];   // output file of a whole-file render
    uint32_t random_state; // state of sp_rand, always below 2^31
};

/// A zero-filled buffer owned by a module record.
struct sp_auxdata {
    uint64_t size; // bytes
    void *data;
};

/// Allocates a context with the defaults (44100 Hz, one channel). Returns 0; on memory
/// exhaustion the pointer is left null.
int sp_create(sp_data **spp);
/// Frees the context and its output buffer. Returns 0.
int sp_destroy(sp_data **spp);

/// Allocates `size` zero bytes into the record. Returns SP_OK, SP_NOT_OK when memory runs out.
int sp_auxdata_alloc(sp_auxdata *aux, uint64_t size);
/// Frees the buffer; size and data keep their values. Returns SP_OK.
int sp_auxdata_free(sp_auxdata *aux);

/// Advances the context's linear congruential generator; returns a value in 0 … 2^31 − 1.
uint32_t sp_rand(sp_data *sp) noexcept;
void sp_srand(sp_data *sp, uint32_t seed) noexcept;

/// 440 × 2^((note − 69) / 12), fractional notes allowed.
float sp_midi2cps(float note) noexcept;

namespace sp::detail {

/// Allocates a zeroed module record: zeroed, a record used before a successful init holds
/// null tables and empty buffers, which compute refuses instead of following.
template <class Record> int createRecord(Record **record)
{
    *record = static_cast<Record *>(std::calloc(1, sizeof(Record)));
    return *record ? SP_OK : SP_NOT_OK;
}

template <class Record> int destroyRecord(Record **record)
{
    std::free(*record);
    *record = nullptr;
    return SP_OK;
}

} // namespace sp::detail
