/*
 * Small per-sample modules that pan, mix, map, read, record and replay signals. Each is created,
 * initialised, computed once per sample and destroyed, with init setting the defaults, tables or
 * buffers that compute relies on. The two panners share panGains; the recording and playing
 * modules keep their positions in the record between calls. sp_tblrec and sp_slice work on tables
 * passed in by the caller, which must outlive their use, whereas sp_rpt and sp_reverse allocate
 * buffers and release them on destroy. Where init cannot get a usable table or buffer, compute
 * returns SP_NOT_OK.
 */
#include "Sonorix/DSP/Routing.hpp"

#include <algorithm>

#include <cmath>

namespace {

constexpr double halfPi = M_PI / 2.0;
constexpr double halfRoot2 = M_SQRT2 / 2.0;

struct Gains {
    double left;
    double right;
};

/// Gains of a pan position p in 0 (left) … 1 (right).
Gains panGains(uint32_t type, double p) noexcept
{
    // Only the two low bits count, so every value selects a law: 4 acts like 0.
    switch (type & 3u) {
    case SP_PAN_EQUAL_POWER:
        // The squares of the gains add up to 1, which keeps the power constant; at p = 0.5 both
        // are about 0.707.
        return {std::cos(p * halfPi), std::sin(static_cast<double>(static_cast<float>(p * halfPi)))};
    case SP_PAN_SQUARE_ROOT:
        return {std::sqrt(p), std::sqrt(1.0 - p)};
    case SP_PAN_LINEAR:
        // The gains themselves add up to 1, so the centre gives 0.5 each, about 6 dB down.
        return {1.0 - p, p};
    default: {
        const double a = p * halfPi;
        return {(std::cos(a) + std::sin(a)) * halfRoot2, (std::cos(a) - std::sin(a)) * halfRoot2};
    }
    }
}

} // namespace

// sp_panst and sp_pan2

int sp_panst_create(sp_panst **p)
{
    return sp::detail::createRecord(p);
}

int sp_panst_destroy(sp_panst **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_panst_init(sp_data *, sp_panst *p)
{
    p->pan = 0.0f;
    p->type = SP_PAN_EQUAL_POWER;
    return SP_OK;
}

int sp_panst_compute(sp_data *, sp_panst *p, float *in_left, float *in_right, float *out_left,
                     float *out_right) noexcept
{
    // Maps −1 … 1 to 0 … 1. A pan outside that range would put a negative number under a square
    // root. Each channel is only scaled by its own gain; nothing moves across to the other side.
    const Gains g = panGains(p->type, (static_cast<double>(p->pan) + 1.0) / 2.0);
    *out_left = static_cast<float>(g.left * *in_left);
    *out_right = static_cast<float>(g.right * *in_right);
    return SP_OK;
}

int sp_pan2_create(sp_pan2 **p)
{
    return sp::detail::createRecord(p);
}

int sp_pan2_destroy(sp_pan2 **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_pan2_init(sp_data *, sp_pan2 *p)
{
    p->pan = 0.0f;
    p->type = SP_PAN_EQUAL_POWER;
    return SP_OK;
}

int sp_pan2_compute(sp_data *, sp_pan2 *p, float *in, float *out_left, float *out_right) noexcept
{
    // in is read again after out_left is written, so the two must not share an address.
    const Gains g = panGains(p->type, (p->pan + 1.0f) / 2.0f);
    *out_left = static_cast<float>(g.left * *in);
    *out_right = static_cast<float>(g.right * *in);
    return SP_OK;
}

// sp_crossfade, sp_scale, sp_biscale

int sp_crossfade_create(sp_crossfade **p)
{
    return sp::detail::createRecord(p);
}

int sp_crossfade_destroy(sp_crossfade **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_crossfade_init(sp_data *, sp_crossfade *p)
{
    p->pos = 0.5f;
    return SP_OK;
}

// Linear blend: pos 0 gives in1, 1 gives in2, and 0.25 gives three quarters of in1 plus one
// quarter of in2. pos is not clamped, so values outside 0 … 1 extrapolate.
int sp_crossfade_compute(sp_data *, sp_crossfade *p, float *in1, float *in2, float *out) noexcept
{
    *out = *in2 * p->pos + *in1 * (1.0f - p->pos);
    return SP_OK;
}

int sp_scale_create(sp_scale **p)
{
    return sp::detail::createRecord(p);
}

int sp_scale_destroy(sp_scale **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_scale_init(sp_data *, sp_scale *p)
{
    p->min = -1.0f;
    p->max = 1.0f;
    return SP_OK;
}

// Takes an input of 0 … 1: with the defaults, 0.25 becomes −0.5. A min above max inverts the
// signal.
int sp_scale_compute(sp_data *, sp_scale *p, float *in, float *out) noexcept
{
    *out = p->min + *in * (p->max - p->min);
    return SP_OK;
}

int sp_biscale_create(sp_biscale **p)
{
    return sp::detail::createRecord(p);
}

int sp_biscale_destroy(sp_biscale **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_biscale_init(sp_data *, sp_biscale *p)
{
    p->min = 0.0f;
    p->max = 1.0f;
    return SP_OK;
}

// Takes an input of −1 … 1, unlike sp_scale: with the defaults, 0 becomes 0.5.
int sp_biscale_compute(sp_data *, sp_biscale *p, float *in, float *out) noexcept
{
    *out = static_cast<float>(p->min + (*in + 1.0) / 2.0 * (p->max - p->min));
    return SP_OK;
}

// sp_in and sp_tin

int sp_in_create(sp_in **p)
{
    return sp::detail::createRecord(p);
}

int sp_in_destroy(sp_in **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_in_init(sp_data *, sp_in *p)
{
    p->stream = stdin;
    return SP_OK;
}

int sp_in_compute(sp_data *, sp_in *p, float *, float *out) noexcept
{
    // One raw float in the machine's own byte order per sample. A short read gives 0 rather than a
    // partly filled value, and the end of the stream still returns SP_OK.
    float value = 0.0f;
    *out = p->stream && std::fread(&value, sizeof value, 1, p->stream) == 1 ? value : 0.0f;
    return SP_OK;
}

int sp_tin_create(sp_tin **p)
{
    return sp::detail::createRecord(p);
}

int sp_tin_destroy(sp_tin **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_tin_init(sp_data *, sp_tin *p)
{
    p->stream = stdin;
    p->last = 0.0f;
    return SP_OK;
}

int sp_tin_compute(sp_data *, sp_tin *p, float *trigger, float *out) noexcept
{
    float value = 0.0f;
    // The order of the tests matters: without a trigger nothing is taken from the stream. A failed
    // read keeps the last value.
    if (*trigger != 0.0f && p->stream && std::fread(&value, sizeof value, 1, p->stream) == 1)
        p->last = value;
    *out = p->last;
    return SP_OK;
}

// sp_tblrec

int sp_tblrec_create(sp_tblrec **p)
{
    return sp::detail::createRecord(p);
}

int sp_tblrec_destroy(sp_tblrec **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_tblrec_init(sp_data *, sp_tblrec *p, sp_ftbl *ft)
{
    const bool usable = ft && ft->table && ft->size > 0;
    // An unusable table is stored as null, which compute tests; it then still passes the input
    // through but returns SP_NOT_OK.
    p->ft = usable ? ft : nullptr;
    p->index = 0;
    p->recording = 0;
    return usable ? SP_OK : SP_NOT_OK;
}

int sp_tblrec_compute(sp_data *, sp_tblrec *p, float *in, float *trigger, float *out) noexcept
{
    *out = *in;
    sp_ftbl *ft = p->ft;
    if (!ft || ft->size == 0)
        return SP_NOT_OK;
    if (*trigger != 0.0f) {
        // Each nonzero trigger sample toggles, so a trigger must last one sample. Starting clears
        // the whole table within this call, a cost that grows with its size; stopping keeps what
        // was recorded.
        if (p->recording) {
            p->recording = 0;
        } else {
            p->index = 0;
            p->recording = 1;
            for (uint64_t i = 0; i < ft->size; ++i)
                ft->table[i] = 0.0f;
        }
    }
    if (p->recording) {
        // The table belongs to the caller and its size is read anew on each call, so a kept index
        // may lie past the end.
        if (p->index >= ft->size)
            p->index = 0;
        ft->table[p->index] = *in;
        // Recording goes round and overwrites the oldest samples until the next trigger.
        p->index = static_cast<uint32_t>((p->index + 1) % ft->size);
    }
    return SP_OK;
}

// sp_slice

int sp_slice_create(sp_slice **p)
{
    return sp::detail::createRecord(p);
}

int sp_slice_destroy(sp_slice **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_slice_init(sp_data *, sp_slice *p, sp_ftbl *starts, sp_ftbl *audio)
{
    const bool usable = starts && starts->table && audio && audio->table;
    p->id = 0;
    p->starts = usable ? starts : nullptr;
    p->audio = usable ? audio : nullptr;
    // Equal positions mean an empty slice, so the output is silent until the first trigger.
    p->position = 0;
    p->end = 0;
    return usable ? SP_OK : SP_NOT_OK;
}

namespace {

/// A start point as a position inside the audio table.
uint64_t slicePoint(float point, uint64_t size) noexcept
{
    const double t = std::trunc(static_cast<double>(point));
    // Written as a negation so that NaN goes to 0 along with negative points. Clamping to size
    // comes before the cast because converting a double outside the integer's range is undefined.
    if (!(t > 0.0))
        return 0;
    return t >= static_cast<double>(size) ? size : static_cast<uint64_t>(t);
}

} // namespace

int sp_slice_compute(sp_data *, sp_slice *p, float *trigger, float *out) noexcept
{
    *out = 0.0f;
    if (!p->starts)
        return SP_NOT_OK;
    const uint64_t size = p->audio->size;
    // An id past the table is ignored and the current slice plays on. With starts 0, 1000, 2500
    // and 4000 audio samples, id 1 plays 1000 up to 2500 and id 2 plays 2500 up to 4000, the last
    // slice ending with the audio.
    if (*trigger != 0.0f && p->id < p->starts->size) {
        p->position = slicePoint(p->starts->table[p->id], size);
        p->end = p->id + 1 == p->starts->size ? size : slicePoint(p->starts->table[p->id + 1], size);
    }
    // A next start at or before this one leaves position at or past end, which gives silence.
    if (p->position < p->end && p->position < size)
        *out = p->audio->table[p->position++];
    return SP_OK;
}

// sp_rpt

namespace {

/// Repeat length for the current tempo and division; a length the buffer cannot hold, or
/// none at all, silences the module until it is initialised again.
void rptSize(sp_rpt *p) noexcept
{
    p->active_repeats = p->repeats;
    // At 130 bpm, division 4 and 44100 Hz this is 5088 samples. A bpm of 0 gives infinity and is
    // refused as too long; NaN passes the first comparison but fails the negated second one.
    const double length = std::trunc(60.0 / p->bpm * p->sample_rate / p->division);
    if (length * 4.0 > static_cast<double>(p->buffer.size)) {
        std::fputs("Error: not enough memory allocated for buffer.\n", stderr);
        p->status = 0;
    } else if (!(length >= 1.0)) {
        std::fputs("Error: Size cannot be zero.\n", stderr);
        p->status = 0;
    } else {
        p->length = static_cast<uint32_t>(length);
        p->status = 1;
    }
}

} // namespace

int sp_rpt_create(sp_rpt **p)
{
    return sp::detail::createRecord(p);
}

int sp_rpt_destroy(sp_rpt **p)
{
    if (*p)
        sp_auxdata_free(&(*p)->buffer);
    return sp::detail::destroyRecord(p);
}

int sp_rpt_init(sp_data *sp, sp_rpt *p, float longest_repeat)
{
    p->bpm = 130.0f;
    p->division = 4;
    p->repeats = 4;
    p->play_position = 0;
    p->record_position = 0;
    p->running = 0;
    p->remaining_passes = 4;
    p->active_repeats = 4;
    p->sample_rate = static_cast<float>(sp->sample_rate);
    // Whole seconds only: 1.9 reserves one second, and anything below 1, negative or NaN reserves
    // none.
    const double seconds = std::trunc(static_cast<double>(longest_repeat));
    const uint64_t samples =
        seconds > 0.0 ? static_cast<uint64_t>(seconds) * static_cast<uint64_t>(sp->sample_rate) : 0;
    // Frees the buffer of an earlier init. Clearing the record next ensures destroy does not free
    // the same memory again if the allocation fails.
    std::free(p->buffer.data);
    p->buffer = {};
    if (samples > UINT32_MAX || sp_auxdata_alloc(&p->buffer, samples * sizeof(float)) != SP_OK) {
        p->buffer = {};
        p->status = 0;
        return SP_NOT_OK;
    }
    p->length = static_cast<uint32_t>(p->buffer.size);
    p->status = 1;
    return SP_OK;
}

int sp_rpt_compute(sp_data *, sp_rpt *p, float *trigger, float *in, float *out) noexcept
{
    if (p->status == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    const uint64_t capacity = p->buffer.size / sizeof(float);
    auto *buffer = static_cast<float *>(p->buffer.data);
    if (*trigger > 0.0f) {
        rptSize(p);
        p->play_position = 0;
        p->record_position = 0;
        p->running = 1;
        // The heard pass and the repeats, held to the counter's range for a huge repeat count.
        p->remaining_passes = static_cast<int32_t>(std::min<int64_t>(int64_t{p->active_repeats} + 1, INT32_MAX));
    }
    // Recording comes before playback, so the first pass plays the sample just stored and sounds
    // like the input. rptSize runs again for each recorded sample, so tempo changes take hold at
    // once.
    if (p->status != 0 && p->record_position < capacity) {
        rptSize(p);
        if (p->status != 0)
            buffer[p->record_position++] = *in;
    } else {
        // A full buffer ends the repeats and the input passes through, so all passes must fit: 4
        // repeats of 5088 samples need 5 · 5088 = 25440.
        p->running = 0;
    }
    if (p->status == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // A pass is counted where it starts and then played whole, so the last repeat is not
    // cut to its first sample.
    if (p->running && p->play_position == 0) {
        if (p->remaining_passes >= 1)
            p->remaining_passes -= 1;
        else
            p->running = 0;
    }
    if (p->running) {
        *out = buffer[p->play_position];
        p->play_position = (p->play_position + 1) % p->length;
    } else {
        *out = *in;
    }
    return SP_OK;
}

// sp_reverse

int sp_reverse_create(sp_reverse **p)
{
    return sp::detail::createRecord(p);
}

int sp_reverse_destroy(sp_reverse **p)
{
    if (*p)
        sp_auxdata_free(&(*p)->buffer);
    return sp::detail::destroyRecord(p);
}

int sp_reverse_init(sp_data *sp, sp_reverse *p, float delay)
{
    // Four bytes per float and twice the delay: 0.5 s at 44100 Hz gives 176400 bytes, or 44100
    // samples.
    const float bytes = std::trunc(static_cast<float>(sp->sample_rate) * delay * 4.0f * 2.0f);
    std::free(p->buffer.data);
    p->buffer = {};
    p->position = 0;
    p->length = 0;
    // Negated so that NaN is refused too; the upper bound keeps the sample count within 32 bits.
    // The length then stays 0, which silences compute.
    if (!(bytes >= 4.0f && bytes < 4.0f * static_cast<float>(UINT32_MAX)))
        return SP_NOT_OK;
    if (sp_auxdata_alloc(&p->buffer, static_cast<uint64_t>(bytes)) != SP_OK) {
        p->buffer = {};
        return SP_NOT_OK;
    }
    p->length = static_cast<uint32_t>(p->buffer.size / sizeof(float));
    return SP_OK;
}

int sp_reverse_compute(sp_data *, sp_reverse *p, float *in, float *out) noexcept
{
    if (p->length == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // Reading forwards while writing from the far end reverses blocks of half the buffer. With
    // length 4 and inputs x0, x1, x2 …, the output from the third sample on is x1, x0, x3, x2, x5,
    // x4. out is written before in is read, so they must not share an address.
    auto *buffer = static_cast<float *>(p->buffer.data);
    *out = buffer[p->position];
    buffer[p->length - 1 - p->position] = *in;
    p->position = (p->position + 1) % p->length;
    return SP_OK;
}
