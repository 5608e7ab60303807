/*
 * Produces one sample per compute call, either by summing short enveloped grains of a table or by
 * replaying stretches of the input held in a ring. The two grain generators share the templates
 * below: a carry into bit 24 of the fundamental phase asks for a start, a grain moves from the
 * free list to the active list, and rendering returns it once its samples are used up. Init must
 * succeed before compute gives sound, since a refused init leaves the record in a state that
 * compute answers with 0 and SP_NOT_OK. The tables are borrowed: the record keeps their pointers,
 * so they must outlive its use, and destroying it frees just the grains or the ring.
 */
#include "Sonorix/DSP/Granular.hpp"

#include "Sonorix/DSP/Saturate.hpp"
#include "Sonorix/DSP/TablePhase.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using sp::detail::saturatingCast;

constexpr uint32_t kPhaseRange = 1u << 24;
constexpr uint32_t kPhaseMask = kPhaseRange - 1;
// A stored phase below 2^24 plus a step of at most 2^24 − 1 stays below 2^25, so one sample can
// carry into this bit once and never past it.
constexpr int32_t kNewGrain = int32_t(kPhaseRange); // bit 24 of the fundamental phase

float finiteOr0(float x) noexcept
{
    return std::isfinite(x) ? x : 0.0f;
}

int32_t masked(int32_t phase) noexcept
{
    // Going through unsigned makes negative phases wrap as well: −1 becomes 0xffffff, the last
    // step of the cycle.
    return int32_t(uint32_t(phase) & kPhaseMask);
}

/// A truncated phase value of any float, folded into 24 bits.
int32_t phaseOf(float x) noexcept
{
    return masked(sp::detail::truncatedIncrement(x));
}

/// The fundamental's step: at most one grain start per sample, none for a negative rate.
int32_t fundamentalStep(float x) noexcept
{
    // At 44100 Hz, 2^24 / 44100 is about 380.44 per Hz, so 100 Hz gives a step of 38043 and a
    // start about every 441 samples.
    return int32_t(std::min<uint32_t>(saturatingCast<uint32_t>(x), kPhaseMask));
}

/// base^n by repeated squaring, in single precision.
float integerPower(float base, uint32_t n) noexcept
{
    float result = 1.0f;
    // For n = 5 (binary 101) the result takes base, skips base^2 and takes base^4. n = 0 leaves 1.
    while (n) {
        if (n & 1u)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

// Makes `base` the head of both lists: nothing active, and the grains free in array order. A count
// of 0 leaves both lists empty without touching the block, which may then be null.
void chainFree(sp_grain &base, sp_auxdata &grains, int count) noexcept
{
    auto *g = static_cast<sp_grain *>(grains.data);
    base.next_active = nullptr;
    base.next_free = count > 0 ? g : nullptr;
    for (int i = 0; i < count; ++i) {
        g[i].next_active = nullptr;
        g[i].next_free = i + 1 < count ? &g[i + 1] : nullptr;
    }
}

/// The shared start of a grain, for both generators.
struct GrainStart {
    float amp; // the grain's amplitude after octaviation
    float F;   // formant frequency (fof) or transposition rate (fog)
    int32_t form_phase;
    int32_t form_inc;
};

/// Octaviation: whether this start sounds, and at which amplitude.
template <class Record> bool octaviate(Record *p, float &amp) noexcept
{
    amp = p->amp;
    // Written as a negation so that a NaN octave also leaves each start sounding at full
    // amplitude.
    if (!(p->octave > 0.0f))
        return true;
    // Counts through unsigned so that wrapping is defined. The count begins at −1, so the first
    // start is number 0, which passes every mask below.
    p->fof_count = int32_t(uint32_t(p->fof_count) + 1u);
    // The limit of 32 keeps the shifts inside 64 bits. Bit 32 is never set in a 32-bit count, so
    // the fade below cannot turn negative for octaves above 33.
    const int32_t k = std::min(saturatingCast<int32_t>(p->octave), 32);
    const uint64_t count = uint32_t(p->fof_count);
    // With octave 1.5, k is 1: odd starts are dropped, starts 2, 6, 10 sound at amp · (1 + 1 −
    // 1.5), half the amplitude, and starts 0, 4, 8 at the full one. As octave nears 2 the fading
    // starts vanish, so the density halves without a jump.
    if (count & ((uint64_t(1) << k) - 1))
        return false;
    if (count & (uint64_t(1) << k))
        amp = p->amp * (float(k) + 1.0f - p->octave);
    return true;
}

/// Steps 4 … 9 and 11 of a start, common to both generators; `rise_phase` computed by the caller.
template <class Record>
void startGrain(Record *p, sp_grain *g, const GrainStart &s, float risePhase, float sr, float sicvt) noexcept
{
    bool bandwidthChanged = false;
    if (p->bandwidth != p->prev_bandwidth) {
        p->prev_bandwidth = p->bandwidth;
        // The factor a grain's amplitude takes per sample: 50 Hz at 44100 Hz gives about 0.99644.
        // It is computed again only when the bandwidth has changed.
        const float e = std::exp(-std::numbers::pi_v<float> * p->bandwidth / sr);
        p->exp_amp = std::isnan(e) ? 1.0f : e;
        bandwidthChanged = true;
    }
    int32_t riseSamples = 0;
    // A rise shorter than one sample is no rise. The test on F also keeps out the risePhase of a
    // zero rate, which the callers get from a division by zero.
    if (p->rise >= 1.0f / sr && s.F != 0.0f) {
        // risePhase is 2^24 times the seconds since the exact start, so dividing by the rise time
        // gives the part of the rise already passed, as a 24-bit phase.
        g->rise_phase = saturatingCast<uint32_t>(double(risePhase) / double(p->rise));
        g->rise_inc = saturatingCast<int32_t>(double(sicvt) / double(p->rise));
        // The rise counted in samples: 0.003 s at 44100 Hz gives an increment near 126,812 and
        // thus 132 samples.
        riseSamples = g->rise_inc > 0 ? int32_t(kPhaseRange / uint32_t(g->rise_inc)) : 0;
    } else {
        g->rise_phase = kPhaseRange;
        g->rise_inc = 0;
    }
    if (bandwidthChanged || riseSamples != p->prev_rise_samples) {
        p->prev_rise_samples = riseSamples;
        // Makes up for the exponential decay that runs during the rise, so that the grain is near
        // s.amp when the rise ends. With 132 samples at 0.99644 the start is raised by about 1.6.
        p->pre_amp = riseSamples == 0 ? 1.0f : integerPower(1.0f / p->exp_amp, uint32_t(riseSamples));
    }
    g->cur_amp = s.amp * p->pre_amp;
    g->decay_factor = p->exp_amp;
    g->decay_len = saturatingCast<int32_t>(p->decay * sr);
    g->decay_inc = g->decay_len > 0 ? saturatingCast<int32_t>(double(sicvt) / double(p->decay)) : 0;
    // The decay reads the envelope table backwards, from its last point towards its first, so one
    // table shapes both ends of the grain.
    g->decay_phase = int32_t(kPhaseMask);
    g->form_phase = s.form_phase;
    g->form_inc = s.form_inc;

    // claimGrain only looked at the head of the free list; the grain leaves it here. `g` must
    // still be that head, or the grains before it would be lost.
    p->base.next_free = g->next_free;
    g->next_active = p->base.next_active;
    p->base.next_active = g;
}

/// The envelope table's fields, read once a sample rather than once a grain (the grains'
/// stores could otherwise alias them).
struct Envelope {
    const float *table;
    uint64_t size;
    uint32_t shift;
    explicit Envelope(const sp_ftbl *env) noexcept : table(env->table), size(env->size), shift(env->phase_shift) {}
};

/// Envelope value at a 24-bit phase; 0 past the table.
float envelopeAt(const Envelope &env, uint32_t phase) noexcept
{
    const uint32_t i = phase >> env.shift;
    return i < env.size ? env.table[i] : 0.0f;
}

/// Envelope, amplitude and life of one grain's sample; true when the grain ends.
bool finishSample(sp_grain *g, const Envelope &env, float v, float &out) noexcept
{
    // Once the phase passes 2^24 it is never advanced again, so the rise is over for good. The sum
    // cannot wrap, being below 2^24 + 2^31.
    if (g->rise_phase <= kPhaseMask) {
        v *= envelopeAt(env, g->rise_phase);
        g->rise_phase += uint32_t(g->rise_inc);
    }
    // Starts when as many samples remain as the decay is long: with 882 samples and a decay of 30,
    // the last 30. A grain shorter than its rise and decay together is multiplied by both.
    if (g->decay_len >= g->remaining) {
        v *= envelopeAt(env, uint32_t(g->decay_phase));
        g->decay_phase = std::max(0, g->decay_phase - g->decay_inc);
    }
    out += v * g->cur_amp;
    g->remaining -= 1;
    if (g->remaining <= 0)
        return true;
    g->cur_amp *= g->decay_factor;
    return false;
}

/// Renders every active grain through `wave` (the generator's reader) and frees ended ones.
template <class Record, class Wave> float renderGrains(Record *p, Wave wave) noexcept
{
    float out = 0.0f;
    // Callers have checked `wave`, and init sets both tables together, so the envelope is present
    // here too.
    const Envelope env(p->envelope);
    // `link` is the pointer that leads to the current grain, be it the list head or a neighbour's
    // field, so a grain is unlinked without knowing its predecessor.
    sp_grain **link = &p->base.next_active;
    while (sp_grain *g = *link) {
        if (finishSample(g, env, wave(g), out)) {
            *link = g->next_active;
            // `link` stays where it is, since it already leads to the following grain. The ended
            // one becomes the head of the free list and is the next to be used.
            g->next_active = nullptr;
            g->next_free = p->base.next_free;
            p->base.next_free = g;
        } else {
            link = &g->next_active;
        }
    }
    return finiteOr0(out);
}

template <class Record> void setDefaults(Record *p, int overlaps, float init_phase) noexcept
{
    p->overlaps = float(overlaps);
    p->init_phase = init_phase;
    // An initial phase of 0 sets the start bit, so the first compute starts a grain. Otherwise the
    // first start waits for the rest of the cycle: 0.75 gives 12,582,912, a quarter cycle short.
    p->fund_phase = init_phase == 0.0f ? kNewGrain : phaseOf(init_phase * float(kPhaseRange));
    p->fof_count = -1;
    // These four values agree with each other: no bandwidth means a factor of 1, and no rise means
    // no compensation. startGrain relies on that when it skips the recalculation.
    p->prev_rise_samples = 0;
    p->prev_bandwidth = 0.0f;
    p->exp_amp = 1.0f;
    p->pre_amp = 1.0f;
}

template <class Record> int destroyGranular(Record **p) noexcept
{
    // The grains hang off the record, so they are freed while it can still be read.
    if (*p)
        sp_auxdata_free(&(*p)->grains);
    return sp::detail::destroyRecord(p);
}

/// Back to a record without grains or tables, which computes silence.
template <class Record> void dropGrains(Record *p) noexcept
{
    p->wave = p->envelope = nullptr;
    sp_auxdata_free(&p->grains);
    p->grains = sp_auxdata{};
    // Empties both lists, which would otherwise lead into the freed block.
    chainFree(p->base, p->grains, 0);
}

/// The grain a set bit 24 starts, with its length set; null when none starts.
template <class Record> sp_grain *claimGrain(Record *p, float sr, float &amp) noexcept
{
    if (!(p->fund_phase & kNewGrain))
        return nullptr;
    // Cleared before the tests below, so a start that is dropped is used up and not tried again on
    // the next sample.
    p->fund_phase &= ~kNewGrain;
    sp_grain *g = p->base.next_free;
    // octaviate runs first, so its count advances even when every grain is busy and the octave
    // pattern keeps its place.
    if (!octaviate(p, amp) || !g)
        return nullptr;
    g->remaining = saturatingCast<int32_t>(p->duration * sr);
    return g;
}

template <class Record> int makeGrains(Record *p, int overlaps) noexcept
{
    if (sp_auxdata_alloc(&p->grains, uint64_t(overlaps) * sizeof(sp_grain)) != SP_OK)
        return SP_NOT_OK;
    chainFree(p->base, p->grains, overlaps);
    return SP_OK;
}

} // namespace

// Formant wave functions.

int sp_fof_create(sp_fof **p)
{
    return sp::detail::createRecord(p);
}

int sp_fof_destroy(sp_fof **p)
{
    return destroyGranular(p);
}

int sp_fof_init(sp_data *, sp_fof *p, sp_ftbl *wave, sp_ftbl *envelope, int overlaps, float init_phase)
{
    // Runs before the checks so that each refusal below leaves `wave` null, which is what compute
    // tests.
    dropGrains(p);
    if (!sp_ftbl_is_phase_readable(wave) || !sp_ftbl_is_phase_readable(envelope) || overlaps < 1)
        return SP_NOT_OK;
    p->amp = 0.5f;
    p->fund = 100.0f;
    p->form = 500.0f;
    p->octave = 0.0f;
    p->bandwidth = 50.0f;
    p->rise = 0.003f;
    p->duration = 0.02f;
    p->decay = 0.0007f;
    p->formant_mod = 0;
    setDefaults(p, overlaps, init_phase);
    // With a negative or NaN initial phase the free list stays empty and no start finds a grain,
    // yet the record counts as initialised and compute returns SP_OK.
    if (init_phase >= 0.0f && makeGrains(p, overlaps) != SP_OK)
        return SP_NOT_OK;
    p->wave = wave;
    p->envelope = envelope;
    return SP_OK;
}

int sp_fof_compute(sp_data *sp, sp_fof *p, float *, float *out) noexcept
{
    if (!p->wave) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    const float sr = float(sp->sample_rate);
    const sp_ftbl *wave = p->wave;
    const float sicvt = wave->increment_per_hz;
    float amp;
    if (sp_grain *g = claimGrain(p, sr, amp)) {
        GrainStart s{amp, p->form, 0, sp::detail::truncatedIncrement(p->form * sicvt)};
        // A start falls between two samples, and fund_phase holds what has passed since. With fund
        // 100, form 500 and 1000 left over, the grain begins at phase 5000, which keeps the pitch
        // free of rounding to whole samples.
        if (p->fund != 0.0f)
            s.form_phase = phaseOf(s.F * float(p->fund_phase) / p->fund);
        float risePhase;
        // A negative formant runs down from 2^24, so the distance covered is what is missing to
        // the top. For form −500 the phase above folds to 16,772,216, and 5000 / 500 gives the
        // same 10 as for +500.
        if (s.F < 0.0f && s.form_phase != 0)
            risePhase = (float(kPhaseRange) - float(s.form_phase)) / -s.F;
        else
            risePhase = float(s.form_phase) / s.F;
        startGrain(p, g, s, risePhase, sr, sicvt);
    }
    // With formant_mod set, the sounding grains follow the present `form`; otherwise each keeps
    // the increment it started with.
    const int32_t modulated = sp::detail::truncatedIncrement(p->form * sicvt);
    const bool formantMod = p->formant_mod != 0;
    const float *t = wave->table;
    const uint32_t shift = wave->phase_shift, mask = wave->phase_mask;
    const float scale = wave->fraction_scale;
    *out = renderGrains(p, [t, shift, mask, scale, modulated, formantMod](sp_grain *g) {
        const uint32_t phase = uint32_t(g->form_phase);
        const uint32_t index = phase >> shift;
        // Linear interpolation. At the last index the right-hand neighbour is the guard point.
        const float v = t[index] + (t[index + 1] - t[index]) * float(phase & mask) * scale;
        g->form_phase = sp::detail::advance(g->form_phase, formantMod ? modulated : g->form_inc);
        return v;
    });
    // Advanced after rendering, so a start that falls due here is taken up by the next call.
    p->fund_phase += fundamentalStep(p->fund * sicvt);
    return SP_OK;
}

// Granulated sound.

int sp_fog_create(sp_fog **p)
{
    return sp::detail::createRecord(p);
}

int sp_fog_destroy(sp_fog **p)
{
    return destroyGranular(p);
}

int sp_fog_init(sp_data *, sp_fog *p, sp_ftbl *wave, sp_ftbl *envelope, int overlaps, float init_phase)
{
    dropGrains(p);
    // The sound is read by position in points and not by phase, so its size need not be a power of
    // two; the envelope's must be.
    if (!wave || !wave->table || wave->size == 0 || !sp_ftbl_is_phase_readable(envelope) || overlaps < 1)
        return SP_NOT_OK;
    p->amp = 0.5f;
    p->density = 80.0f;
    p->transpose = 1.0f;
    p->speed = 0.0f;
    p->octave = 0.0f;
    p->bandwidth = 50.0f;
    p->rise = 0.01f;
    p->duration = 0.1f;
    p->decay = 0.07f;
    p->speed_phase = 0;
    setDefaults(p, overlaps, init_phase);
    p->fog_cvt = float(kPhaseRange) / float(wave->size);
    if (makeGrains(p, overlaps) != SP_OK)
        return SP_NOT_OK;
    p->wave = wave;
    p->envelope = envelope;
    return SP_OK;
}

int sp_fog_compute(sp_data *sp, sp_fog *p, float *, float *out) noexcept
{
    if (!p->wave) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    const float sr = float(sp->sample_rate);
    const sp_ftbl *wave = p->wave;
    const float sicvt = wave->increment_per_hz;
    const double size = double(wave->size);
    float amp;
    if (sp_grain *g = claimGrain(p, sr, amp)) {
        GrainStart s{amp, p->transpose / sicvt, 0, sp::detail::truncatedIncrement(p->transpose * p->fog_cvt)};
        if (p->density != 0.0f)
            s.form_phase = phaseOf(s.F * float(p->fund_phase) / p->density);
        // Taken before speed_phase is added, since the rise depends on the time since the start
        // and not on the place in the sound.
        const float risePhase = float(s.form_phase) / std::fabs(s.F);
        s.form_phase = masked(int32_t(uint32_t(s.form_phase) + uint32_t(p->speed_phase)));
        startGrain(p, g, s, risePhase, sr, sicvt);
        // `speed` is the place in the sound as a part of its length: 0.25 of 44100 points starts
        // the grain at 11025. Values outside 0 to 1 are wrapped by the reader below.
        const double start = double(p->speed) * size;
        g->pos = std::isfinite(start) ? float(start) : 0.0f;
        g->step = finiteOr0(p->transpose);
    }
    const float *t = wave->table;
    const uint64_t last = wave->size - 1;
    *out = renderGrains(p, [t, last, size](sp_grain *g) {
        const double pos = double(g->pos);
        double whole, i;
        uint64_t at;
        // The 2^62 bound keeps the conversion to int64_t in range, whatever the table's size.
        if (pos >= 0.0 && pos < size && pos < 0x1p62) {
            // Inside the table, as nearly always: floor and fmod are a truncation, without two calls.
            at = uint64_t(int64_t(pos));
            whole = i = double(at);
        } else {
            // Wraps a position outside the table. With 100 points, −0.5 has whole −1 and i 99, so
            // it reads halfway between point 99 and the guard.
            whole = std::floor(pos);
            i = std::fmod(whole, size);
            if (i < 0.0)
                i += size;
            at = uint64_t(i);
        }
        at = std::min<uint64_t>(at, last);
        const float v = t[at] + (t[at + 1] - t[at]) * float(double(g->pos) - whole);
        // Kept within the table, so a long grain does not lose its fraction.
        const double next = double(g->pos) + double(g->step);
        // Folding comes one sample after the end is passed: with 100 points and step 1, 99.5 goes
        // to 100.5, which reads from point 0, and then to 0 + 1.5.
        g->pos = float(next >= 0.0 && next < size ? next : i + (next - whole));
        return v;
    });
    p->fund_phase += fundamentalStep(p->density * sicvt);
    p->speed_phase = phaseOf(p->speed * float(kPhaseRange));
    return SP_OK;
}

// Waveset repetition.

int sp_waveset_create(sp_waveset **p)
{
    return sp::detail::createRecord(p);
}

int sp_waveset_destroy(sp_waveset **p)
{
    if (*p)
        sp_auxdata_free(&(*p)->buffer);
    return sp::detail::destroyRecord(p);
}

int sp_waveset_init(sp_data *sp, sp_waveset *p, float max_length)
{
    sp_auxdata_free(&p->buffer);
    p->buffer = sp_auxdata{};
    p->length = 0; // a refused record computes silence
    const int32_t length = saturatingCast<int32_t>(float(sp->sample_rate) * max_length + 1.0f);
    if (length < 1 || sp_auxdata_alloc(&p->buffer, uint64_t(length) * sizeof(float)) != SP_OK)
        return SP_NOT_OK;
    p->length = length;
    p->count = 1;
    p->start = 0;
    p->current = 0;
    p->direction = 1;
    p->end = 0;
    // Counts as a positive past, so a first nonzero sample below 0 is already a sign change.
    p->last = 1.0f;
    p->no_insert = 0;
    return SP_OK;
}

int sp_waveset_compute(sp_data *, sp_waveset *p, float *in, float *out) noexcept
{
    if (p->length < 1) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    float *buffer = static_cast<float *>(p->buffer.data);
    // Until the first replay the writer and the reader move together, so the input passes straight
    // through. During a replay the writer runs ahead and stores what comes next.
    if (!p->no_insert) {
        buffer[p->end] = std::isfinite(*in) ? *in : 0.0f;
        const int32_t next = p->end + 1 < p->length ? p->end + 1 : 0;
        if (next == p->start)
            p->no_insert = 1; // the writer would overwrite the waveset being replayed
        p->end = next;
    }
    const float x = buffer[p->current];
    if (++p->current >= p->length) {
        p->current = 0;
        p->no_insert = 0;
    }
    // Zeros leave `last` alone, so 0.5, 0, −0.5 is one sign change and a pause does not count as a
    // crossing.
    if (x != 0.0f) {
        if (x * p->last < 0.0f) {
            // `direction` tells the two sign changes of a cycle apart: the first marks the half,
            // the second the end.
            if (p->direction == 1) {
                p->direction = -1;
            } else {
                // A full cycle has passed: play it again or move on.
                p->direction = 1;
                if (p->count < INT32_MAX)
                    p->count += 1;
                // With rep 2 the first pass ends at count 2 and is replayed, the second at count 3
                // and moves on. A rep of 1 or less moves on at once.
                if (float(p->count) > p->rep) {
                    p->count = 1;
                    // `current` is already past the crossing sample, so the next waveset begins
                    // just after it.
                    p->start = p->current;
                    p->no_insert = 0;
                } else {
                    p->current = p->start;
                }
            }
        }
        p->last = x;
    }
    *out = x;
    return SP_OK;
}
