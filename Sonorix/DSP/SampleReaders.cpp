/*
 * Turns recorded material into output one sample at a time, in three independent ways. The slice
 * player parses an ini file into a linked list, flattens it into an index array and, on a trigger,
 * interpolates through a table it only borrows. The WAV reader answers positions from a small
 * cache and goes to the file only when a wanted sample is not held there. The convolver transforms
 * an impulse response once at set-up, then gathers input in blocks, so its heavy work falls on the
 * calls that complete a block. A record must be initialised before it is computed; one whose
 * set-up was refused yields zeros.
 */
#include "Sonorix/DSP/SampleReaders.hpp"

#include "Sonorix/DSP/Saturate.hpp"
#include "Sonorix/DSP/SoundFile.hpp"

#include <ini.h>
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

bool usableTable(const sp_ftbl *ft) noexcept
{
    return ft && ft->table && ft->size > 0;
}

/// Copies at most `room` − 1 characters and always ends the copy.
void copyTruncated(char *to, const char *from, std::size_t room) noexcept
{
    // `room` must be at least 1, because the subtraction is unsigned.
    const std::size_t n = strnlen(from, room - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

/// Seconds to samples; negative and NaN positions count as 0.
uint32_t secondsToSamples(const char *value, int sr) noexcept
{
    // 0.5 at 44100 Hz gives 22050; text that does not start with a number reads as 0.
    return sp::detail::saturatingCast<uint32_t>(std::strtod(value, nullptr) * double(sr));
}

} // namespace

// Slice index.

int nano_dict_add(nano_dict *dict, const char *name)
{
    // Zeroed memory supplies pos, size and next, so a section without a "size" key ends as soon as
    // it is triggered.
    auto *entry = static_cast<nano_entry *>(std::calloc(1, sizeof(nano_entry)));
    if (!entry)
        return SP_NOT_OK;
    copyTruncated(entry->name, name, SP_NANO_NAME);
    entry->speed = 1.0f;
    // This also links the first entry, because `last` then points at the embedded root.
    dict->last->next = entry;
    dict->last = entry;
    dict->size += 1;
    return SP_OK;
}

// The parser calls this once per key, so a section without keys makes no slice. Only the latest
// entry is compared: a section reopened after another one becomes a second slice.
int nano_ini_handler(void *user, const char *section, const char *name, const char *value)
{
    auto *smp = static_cast<nano_state *>(user);
    nano_dict *dict = &smp->dict;
    // Names are compared as stored, so a long section stays one slice.
    char stored[SP_NANO_NAME];
    copyTruncated(stored, section, SP_NANO_NAME);
    // Before the first entry `last` is the root, which is no slice, so init forces an entry
    // whatever the name.
    if (dict->init || std::strcmp(stored, dict->last->name) != 0) {
        if (nano_dict_add(dict, stored) != SP_OK)
            return 0;
        dict->init = 0;
    }
    nano_entry *entry = dict->last;
    entry->speed = 1.0f; // a "speed" key counts only as its section's last
    if (std::strcmp(name, "pos") == 0) {
        entry->pos = secondsToSamples(value, smp->sr);
    } else if (std::strcmp(name, "size") == 0) {
        entry->size = secondsToSamples(value, smp->sr);
    } else if (std::strcmp(name, "speed") == 0) {
        const float speed = std::strtof(value, nullptr);
        // NaN, zero and negative speeds become 0, which sp_nsmp_compute does not play; the cap
        // keeps an infinite speed from making cur_pos infinite.
        entry->speed = speed > 0.0f ? std::min(speed, 3.0e38f) : 0.0f;
    }
    return 1;
}

namespace {

void freeEntries(nano_state *smp) noexcept
{
    // The root lies inside the state and must not be freed. The index array points at these same
    // entries, so only the array itself is released below.
    nano_entry *e = smp->dict.root.next;
    while (e) {
        nano_entry *next = e->next;
        std::free(e);
        e = next;
    }
    smp->dict.root.next = nullptr;
    smp->dict.last = &smp->dict.root;
    smp->dict.size = 0;
    std::free(smp->index);
    smp->index = nullptr;
}

} // namespace

// After a failed open *smpp still holds a state that the caller must release, as sp_nsmp_init does
// through nano_destroy.
int nano_create(nano_state **smpp, const char *ini, int sr)
{
    auto *smp = static_cast<nano_state *>(std::calloc(1, sizeof(nano_state)));
    *smpp = smp;
    if (!smp)
        return SP_NOT_OK;
    copyTruncated(smp->ini, ini, SP_NANO_PATH);
    // init and last must be set before parsing: the handler reads both, and nano_dict_add writes
    // through last.
    smp->dict.init = 1;
    smp->dict.last = &smp->dict.root;
    smp->sr = sr;
    if (ini_parse(ini, nano_ini_handler, smp) < 0) { // open failure; errors inside are ignored
        std::printf("Can't load file %s\n", ini);
        return SP_NOT_OK;
    }
    return SP_OK;
}

// Flattens the finished list, in file order, so that a trigger finds its slice by number without
// walking. With no slices the index stays null, so dict.size must be tested before using it.
int nano_create_index(nano_state *smp)
{
    std::free(smp->index);
    smp->index = nullptr;
    if (smp->dict.size == 0)
        return SP_OK;
    smp->index = static_cast<nano_entry **>(std::calloc(std::size_t(smp->dict.size), sizeof(nano_entry *)));
    if (!smp->index)
        return SP_NOT_OK;
    int i = 0;
    for (nano_entry *e = smp->dict.root.next; e && i < smp->dict.size; e = e->next)
        smp->index[i++] = e;
    return SP_OK;
}

// cur_pos counts from the slice's start and grows by speed per call. Size 3 at speed 2 reads
// offsets 0 and 2; the third call finds 4, deselects the slice and outputs 0.
int nano_compute(sp_data *, nano_state *smp, float *out) noexcept
{
    const nano_entry *slice = smp->sample;
    if (!smp->selected || !slice) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    if (!(smp->cur_pos < float(slice->size))) {
        smp->selected = 0;
        *out = 0.0f;
        return SP_OK;
    }
    const sp_ftbl *ft = smp->ft;
    // A slice past the table's end reads up to its guard point, never beyond.
    const double p = std::min(double(smp->cur_pos) + double(slice->pos), double(ft->size));
    // Holding k below the size keeps t[k + 1] within the guard point: for size 100 and p = 100, k
    // is 99 and the fraction 1, which gives t[100].
    const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(p), ft->size - 1);
    const float *t = ft->table;
    *out = t[k] + (t[k + 1] - t[k]) * float(std::fabs(p - double(k)));
    smp->cur_pos += slice->speed;
    return SP_OK;
}

// Frees the state with its entries and index, but neither the record nor the table. Clearing smp
// lets it be called again on the same record.
int nano_destroy(sp_nsmp **p)
{
    if (*p && (*p)->smp) {
        freeEntries((*p)->smp);
        std::free((*p)->smp);
        (*p)->smp = nullptr;
    }
    return SP_OK;
}

int sp_nsmp_create(sp_nsmp **p)
{
    return sp::detail::createRecord(p);
}

int sp_nsmp_destroy(sp_nsmp **p)
{
    if (*p)
        nano_destroy(p);
    return sp::detail::destroyRecord(p);
}

// Releases an earlier state first, so smp must be null or valid on entry. The table is kept by
// pointer and must outlive playback.
int sp_nsmp_init(sp_data *, sp_nsmp *p, sp_ftbl *ft, int sr, const char *ini)
{
    nano_destroy(&p);
    p->index = 0;
    p->triggered = 0;
    if (!usableTable(ft) || !ini)
        return SP_NOT_OK;
    if (nano_create(&p->smp, ini, sr) != SP_OK || nano_create_index(p->smp) != SP_OK) {
        nano_destroy(&p);
        return SP_NOT_OK;
    }
    p->smp->sr = sr;
    p->smp->ft = ft;
    return SP_OK;
}

int sp_nsmp_compute(sp_data *sp, sp_nsmp *p, float *trigger, float *out) noexcept
{
    nano_state *smp = p->smp;
    if (!smp) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // Any non-zero value restarts the slice, so a trigger held over several samples keeps playing
    // the slice's first point.
    if (*trigger != 0.0f) {
        p->triggered = 1;
        if (smp->dict.size > 0) {
            smp->sample = smp->index[p->index % uint32_t(smp->dict.size)];
            // A slice whose speed was clamped to 0 would repeat its first point for ever: DC.
            smp->selected = smp->sample->speed > 0.0f;
            smp->cur_pos = 0.0f;
        }
    }
    if (!p->triggered || smp->dict.size == 0) {
        *out = 0.0f;
        return SP_OK;
    }
    // Once a slice has ended nano_compute answers SP_NOT_OK; ignoring that makes the silence
    // between slices a normal result.
    nano_compute(sp, smp, out);
    return SP_OK;
}

// Streaming WAV reader.

namespace {

void closeReader(sp_wavin *p) noexcept
{
    delete p->wav;
    p->wav = nullptr;
    p->count = 0;
    p->pos = p->buf_start = p->buf_end = 0;
    p->sample_rate = 0;
    p->channels = 0;
    p->total_samples = 0;
}

/// Fills the cache from sample k on with whole frames, the part of the first before k dropped.
/// Where k is cached already (the last sample, whose neighbour is wanted too), what follows it
/// is read on from the file where the last fill stopped: reading in order decodes each frame
/// once, even where the library cannot seek.
void fill(sp_wavin *p, uint64_t k) noexcept
{
    const uint64_t ch = p->channels;
    sp::SoundFile &file = *p->wav;
    uint64_t kept = 0;
    // Only while a frame more fits beside what is kept.
    if (p->count > 0 && k >= p->buf_start && k <= p->buf_end && p->buf_end + 1 == uint64_t(file.frame()) * ch &&
        p->buf_end + 1 - k + ch <= SP_WAVIN_BUFSIZE) {
        // The file stands right behind the cache here, so new frames can be appended to the kept
        // tail. In stereo, with samples 5 … 1027 cached and k = 1027, one sample is kept, 511
        // frames follow and the cache becomes 1027 … 2049.
        kept = p->buf_end + 1 - k;
        std::copy(p->buf + (k - p->buf_start), p->buf + p->count, p->buf);
    }
    // k may fall inside a frame, while reading starts at a whole one: for k = 5 in stereo, frame 2
    // is sought and one sample skipped.
    const uint64_t skip = kept > 0 ? 0 : k % ch;
    // Rounding down keeps kept + n within the cache, and what is read within scratch.
    const sf_count_t frames = sf_count_t((skip + SP_WAVIN_BUFSIZE - kept) / ch);
    float scratch[SP_WAVIN_BUFSIZE + 1024]; // a frame's first samples before k: channels are at most 1024
    // Emptied before the seek, so that after a failure the caller finds k missing instead of using
    // stale samples.
    p->count = 0;
    p->buf_start = p->buf_end = 0;
    if (kept == 0 && !file.seek(sf_count_t(k / ch)))
        return;
    const sf_count_t got = frames > 0 ? file.read(scratch, frames) : 0;
    const uint64_t items = got > 0 ? uint64_t(got) * ch : 0;
    if (kept + items <= skip)
        return;
    const uint64_t n = items > skip ? items - skip : 0;
    std::copy(scratch + skip, scratch + skip + n, p->buf + kept);
    p->count = int32_t(kept + n);
    p->buf_start = k;
    p->buf_end = k + kept + n - 1;
    p->pos = k + kept + n;
}

bool cached(const sp_wavin *p, uint64_t k) noexcept
{
    // The count test matters for an empty cache, whose zero bounds would otherwise claim sample 0.
    return p->count > 0 && k >= p->buf_start && k <= p->buf_end;
}

} // namespace

int sp_wavin_create(sp_wavin **p)
{
    return sp::detail::createRecord(p);
}

int sp_wavin_destroy(sp_wavin **p)
{
    if (*p)
        closeReader(*p);
    return sp::detail::destroyRecord(p);
}

int sp_wavin_init(sp_data *, sp_wavin *p, const char *path)
{
    closeReader(p);
    if (!path)
        return SP_NOT_OK;
    SF_INFO info{};
    std::string unread;
    auto file = sp::SoundFile::open(path, info, unread);
    if (!file || info.channels < 1 || info.channels > 1024 || info.samplerate < 1)
        return SP_NOT_OK;
    // The record owns the file from here on; closeReader deletes it.
    p->wav = file.release();
    p->sample_rate = uint32_t(info.samplerate);
    p->channels = uint16_t(info.channels);
    p->total_samples = uint64_t(info.frames) * uint64_t(info.channels);
    return SP_OK;
}

// Interpolates between neighbours in the interleaved stream; in stereo, channel c of frame f is at
// 2f + c. Position 10.25 between samples 0.4 and 0.8 gives 0.5.
int sp_wavin_get_sample(sp_data *, sp_wavin *p, float *out, float position)
{
    *out = 0.0f;
    if (!p->wav)
        return SP_NOT_OK;
    const double x = position >= 0.0f ? double(position) : 0.0; // NaN too
    if (!(x < double(p->total_samples)))
        return SP_OK; // past the end
    const uint64_t k = static_cast<uint64_t>(x);
    const float f = float(x - double(k));
    // The neighbour is needed too unless k is the last sample, so reaching the cache's final
    // sample already causes a refill.
    if (!cached(p, k) || (k + 1 < p->total_samples && !cached(p, k + 1)))
        fill(p, k);
    if (!cached(p, k))
        return p->wav->failed() ? SP_NOT_OK : SP_OK; // a file cut or changed while open
    const float a = p->buf[k - p->buf_start];
    const float b = cached(p, k + 1) ? p->buf[k + 1 - p->buf_start] : 0.0f;
    *out = a + f * (b - a);
    return SP_OK;
}

int sp_wavin_seek(sp_data *, sp_wavin *p, uint64_t index)
{
    if (!p->wav)
        return SP_NOT_OK;
    // The next sample read moves the file library there.
    p->pos = std::min(index, p->total_samples);
    return SP_OK;
}

int sp_wavin_reset_to_start(sp_data *sp, sp_wavin *p)
{
    return sp_wavin_seek(sp, p, 0);
}

// Partitioned convolution.

int sp_conv_create(sp_conv **p)
{
    return sp::detail::createRecord(p);
}

int sp_conv_destroy(sp_conv **p)
{
    if (*p) {
        sp_auxdata_free(&(*p)->mem);
        sp_fft_destroy(&(*p)->fft);
    }
    return sp::detail::destroyRecord(p);
}

int sp_conv_init(sp_data *, sp_conv *p, sp_ftbl *ft, float part_len)
{
    p->init_done = 0; // a refused record computes silence
    p->part_len = part_len;
    p->skip = 0.0f;
    p->total_len = ft ? float(ft->size) : 0.0f;
    p->channels = 1;
    const int32_t B = sp::detail::saturatingCast<int32_t>(std::round(double(part_len)));
    if (B < 4 || B > (1 << 29) || !std::has_single_bit(static_cast<uint32_t>(B))) {
        std::fputs("conv: invalid partition size.\n", stderr);
        return SP_NOT_OK;
    }
    p->part_size = B;
    if (!ft || !ft->table)
        return SP_NOT_OK;
    const int64_t skip = int64_t(sp::detail::saturatingCast<int32_t>(std::round(double(p->skip))));
    const int64_t wanted = int64_t(sp::detail::saturatingCast<int32_t>(std::round(double(p->total_len))));
    int64_t n = int64_t(ft->size) / p->channels - skip;
    if (wanted > 0 && wanted < n)
        n = wanted;
    if (n <= 0) {
        std::fputs("uh oh.\n", stderr);
        return SP_NOT_OK;
    }
    // Rounded up: 1000 samples in partitions of 256 give 4, the last one padded with 24 zeros.
    const int64_t P = (n + B - 1) / B;
    // Holds ring and ir to 2^30 floats each, so compute's int offsets into them cannot overflow.
    if (P > (int64_t(1) << 31) / (4 * int64_t(B)))
        return SP_NOT_OK;
    sp_fft_destroy(&p->fft);
    // The FFT takes the base-2 logarithm of its length: B = 256 needs 512 points, hence 9.
    sp_fft_init(&p->fft, std::bit_width(static_cast<uint32_t>(2 * B)) - 1);
    sp_auxdata_free(&p->mem);
    if (p->fft.M < 0 || sp_auxdata_alloc(&p->mem, uint64_t(4 * B * (P + 1)) * sizeof(float)) != SP_OK)
        return SP_NOT_OK;
    auto *mem = static_cast<float *>(p->mem.data);
    // One block holds tmp (2B), ring (2BP), ir (2BP) and out_buf (2B), together 4B(P + 1) floats.
    p->tmp = mem;
    p->ring = p->tmp + 2 * B;
    p->ir = p->ring + 2 * B * P;
    p->out_buf = p->ir + 2 * B * P;
    p->partitions = int32_t(P);
    p->count = p->ring_pos = 0;
    for (int64_t j = 0; j < P; ++j) {
        // Partitions are stored last first, so compute can walk ring and ir in the same direction,
        // pairing the oldest input with the latest part of the response.
        float *slot = p->ir + 2 * B * (P - 1 - j);
        for (int64_t i = 0; i < B; ++i) {
            const int64_t at = skip + j * B + i;
            slot[i] = (j * B + i < n && at < int64_t(ft->size)) ? ft->table[at] : 0.0f;
        }
        sp_fftr(&p->fft, slot, int(2 * B));
    }
    p->ft = ft;
    p->init_done = 1;
    return SP_OK;
}

// Overlap-add convolution. Each call stores one input and returns a result of the previous block,
// so with B = 4 the response to the first input starts on the fifth call.
int sp_conv_compute(sp_data *, sp_conv *p, float *in, float *out) noexcept
{
    if (!p->init_done) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    const int B = p->part_size, P = p->partitions;
    float *slot = p->ring + 2 * B * p->ring_pos;
    // One NaN or infinity would spread over the block's whole spectrum and stay in the ring for P
    // blocks.
    slot[p->count] = std::isfinite(*in) ? *in : 0.0f;
    *out = p->out_buf[p->count];
    if (++p->count < B)
        return SP_OK;

    p->count = 0;
    std::fill(slot + B, slot + 2 * B, 0.0f);
    sp_fftr(&p->fft, slot, 2 * B);
    // After this step ring_pos names the oldest block, which s = 0 pairs with the last partition;
    // the newest meets partition 0 at s = P − 1.
    p->ring_pos = (p->ring_pos + 1) % P;
    float *tmp = p->tmp;
    std::fill(tmp, tmp + 2 * B, 0.0f);
    for (int s = 0; s < P; ++s) {
        const float *x = p->ring + 2 * B * ((p->ring_pos + s) % P);
        const float *h = p->ir + 2 * B * s;
        // The first two values are the real DC and Nyquist bins, packed together, so they multiply
        // separately; the rest are complex pairs.
        tmp[0] += x[0] * h[0];
        tmp[1] += x[1] * h[1];
        for (int i = 2; i < 2 * B; i += 2) {
            tmp[i] += x[i] * h[i] - x[i + 1] * h[i + 1];
            tmp[i + 1] += x[i] * h[i + 1] + x[i + 1] * h[i];
        }
    }
    sp_ifftr(&p->fft, tmp, 2 * B);
    float *o = p->out_buf;
    for (int i = 0; i < B; ++i) {
        // The old tail in the upper half must be added before the next line replaces it with this
        // block's tail.
        o[i] = tmp[i] + o[B + i];
        o[B + i] = tmp[B + i];
    }
    return SP_OK;
}
