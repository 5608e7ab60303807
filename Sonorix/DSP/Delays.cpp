/*
 * Moves samples through circular buffers. The fixed and cross-fading delays share a step that
 * reads a slot before overwriting it, so the number of slots in use is the delay; the variable
 * delay writes first, then interpolates at a distance behind the write point. Every init frees the
 * line of an earlier init, so it needs a record that came zeroed from create. Until an init
 * succeeds, compute outputs 0 and returns SP_NOT_OK.
 */
#include "Sonorix/DSP/Delays.hpp"

#include "Sonorix/DSP/DelayLine.hpp"
#include "Sonorix/DSP/Saturate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

float rate(const sp_data *sp) noexcept
{
    return static_cast<float>(sp->sample_rate);
}

/// One step of a fixed delay of `length` samples over `line`; a write that is no longer
/// finite clears the line.
float fixedDelay(sp_auxdata &aux, uint32_t &pos, uint32_t length, float x, float feedback) noexcept
{
    float *line = sp::detail::samples(aux);
    const float d = line[pos];
    const float w = d * feedback + x;
    // An infinity or NaN stored here would come back through the feedback on each pass, so it is
    // never written.
    if (std::isfinite(w)) {
        line[pos] = w;
    } else {
        sp::detail::clearLine(aux);
    }
    // When the cross-fading delay shortens a line, pos can start beyond the new length. It still
    // lies inside the allocation, and the modulo brings it back into range.
    pos = (pos + 1) % length;
    return std::isfinite(w) ? d : 0.0f;
}

} // namespace

// Fixed delay.

int sp_delay_create(sp_delay **p)
{
    return sp::detail::createRecord(p);
}

int sp_delay_destroy(sp_delay **p)
{
    if (*p)
        sp::detail::releaseLine((*p)->line);
    return sp::detail::destroyRecord(p);
}

int sp_delay_init(sp_data *sp, sp_delay *p, float time)
{
    // Carried over the reset so that allocateLine can free it; otherwise a second init would lose
    // the buffer.
    const sp_auxdata line = p->line;
    *p = sp_delay{};
    p->line = line;
    p->time = time;
    const uint32_t size = sp::detail::saturatingCast<uint32_t>(std::nearbyint(rate(sp) * time));
    if (sp::detail::allocateLine(p->line, size) != SP_OK)
        return SP_NOT_OK;
    // Set only after the allocation, so a failed init leaves size 0 and compute refuses to run.
    p->size = size;
    return SP_OK;
}

int sp_delay_compute(sp_data *, sp_delay *p, float *in, float *out) noexcept
{
    if (!p->line.data || p->size == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    *out = fixedDelay(p->line, p->pos, p->size, *in, p->feedback);
    return SP_OK;
}

// Variable delay.

namespace {

/// L = trunc(max_delay × sr), the samples in use of the L + 1 the line holds.
int32_t usedLength(const sp_vdelay *p) noexcept
{
    return sp::detail::saturatingCast<int32_t>(double(p->max_delay) * p->sr);
}

/// L as the allocated line has it, so a field written after init cannot reach past it.
int32_t allocatedLength(const sp_vdelay *p) noexcept
{
    // Derived from the bytes allocated, less the one extra float that init adds.
    const uint64_t count = p->line.data ? p->line.size / sizeof(float) : 0;
    return count > 1 ? static_cast<int32_t>(count - 1) : 0;
}

} // namespace

int sp_vdelay_create(sp_vdelay **p)
{
    return sp::detail::createRecord(p);
}

int sp_vdelay_destroy(sp_vdelay **p)
{
    if (*p)
        sp::detail::releaseLine((*p)->line);
    return sp::detail::destroyRecord(p);
}

int sp_vdelay_init(sp_data *sp, sp_vdelay *p, float max_delay)
{
    const sp_auxdata line = p->line;
    *p = sp_vdelay{};
    p->line = line;
    p->max_delay = max_delay;
    p->delay_time = max_delay * 0.5f;
    p->sr = rate(sp);
    const int32_t L = usedLength(p);
    // Refused here because allocateLine would accept the count of L + 1 = 1.
    if (L == 0) {
        sp::detail::releaseLine(p->line);
        return SP_NOT_OK;
    }
    return sp::detail::allocateLine(p->line, uint64_t(L) + 1);
}

int sp_vdelay_compute(sp_data *sp, sp_vdelay *p, float *in, float *out) noexcept
{
    float *line = sp::detail::samples(p->line);
    const int32_t L = allocatedLength(p);
    if (L == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // Written before the read, so a delay time of 0 returns the current input with its feedback.
    line[p->write_pos] = *in + p->prev * p->feedback;

    // The read point, fv samples from the write point (fv ≤ 0 looks back), wrapped into the
    // line by one modulo however far it lies; NaN and infinite times count as 0.
    float fv = static_cast<float>(-(double(p->delay_time) * sp->sample_rate));
    if (!std::isfinite(fv))
        fv = 0.0f;
    int64_t n = 0; // floor(fv)
    float frac = 0.0f;
    if (std::fabs(fv) < 1e9f) {
        n = static_cast<int64_t>(fv);
        // The cast truncates toward zero, so negative values need a step down: -2.25 becomes n =
        // -3 with frac = 0.75.
        if (float(n) > fv)
            --n;
        frac = fv - float(n);
    } else {
        // Reduced before the cast, since a large float would not fit an int64_t.
        n = static_cast<int64_t>(std::fmod(double(fv), double(L))); // whole at this size
    }
    int64_t wrapped = n + p->write_pos;
    if (wrapped < 0)
        wrapped += L; // the usual case: a delay within the line
    // Reached by delays longer than the line or by negative times. With L = 100, write_pos = 10
    // and n = -250, the sum -240 becomes -140, then -40, then 60.
    if (wrapped < 0 || wrapped >= L) {
        wrapped %= L;
        if (wrapped < 0)
            wrapped += L;
    }
    const int32_t r = static_cast<int32_t>(wrapped);
    const int32_t r2 = r == L - 1 ? 0 : r + 1;

    float y;
    // The cubic needs four distinct neighbours, which so short a line lacks; two points are
    // blended linearly instead.
    if (L <= 3) {
        y = line[r] + frac * (line[r2] - line[r]);
    } else {
        const int32_t r0 = r == 0 ? L - 1 : r - 1;
        const int32_t r3 = r2 == L - 1 ? 0 : r2 + 1;
        const float z = (frac * frac - 1.0f) * 0.1666666667f;
        const float h = (frac + 1.0f) * 0.5f;
        const float w = h - 1.0f - z;
        const float a = 3.0f * z - frac;
        const float c = h - 3.0f * z;
        // A four-point cubic in which z, w, a and c weigh the neighbours; a frac of 0 returns
        // line[r] exactly.
        y = (w * line[r0] + a * line[r] + c * line[r2] + z * line[r3]) * frac + line[r];
    }
    // The slot just written is checked too, because the read point may not have touched it yet.
    // Zeroing y also clears prev, so the feedback restarts from silence.
    if (!std::isfinite(y) || !std::isfinite(line[p->write_pos])) {
        sp::detail::clearLine(p->line);
        y = 0.0f;
    }
    if (++p->write_pos >= L)
        p->write_pos = 0;
    p->prev = y;
    *out = y;
    return SP_OK;
}

int sp_vdelay_reset(sp_data *, sp_vdelay *p) noexcept
{
    p->write_pos = 0;
    sp::detail::clearLine(p->line);
    return SP_OK;
}

// Cross-fading delay.

int sp_smoothdelay_create(sp_smoothdelay **p)
{
    return sp::detail::createRecord(p);
}

int sp_smoothdelay_destroy(sp_smoothdelay **p)
{
    if (*p) {
        sp::detail::releaseLine((*p)->line1);
        sp::detail::releaseLine((*p)->line2);
    }
    return sp::detail::destroyRecord(p);
}

namespace {

// The clamp keeps a delay_time raised after init within the allocated lines.
uint32_t delaySamples(const sp_data *sp, const sp_smoothdelay *p) noexcept
{
    return std::min(sp::detail::saturatingCast<uint32_t>(double(p->delay_time) * sp->sample_rate),
                    p->max_len);
}

} // namespace

int sp_smoothdelay_init(sp_data *sp, sp_smoothdelay *p, float max_delay, uint32_t fade_len)
{
    const sp_auxdata line1 = p->line1, line2 = p->line2;
    *p = sp_smoothdelay{};
    p->line1 = line1;
    p->line2 = line2;
    p->max_delay = max_delay;
    p->delay_time = max_delay * 0.5f;
    // Marks that no time has been taken yet; the first compute sees it and gives both lines the
    // same length.
    p->prev_delay = -1.0f;
    p->fade_len = static_cast<int32_t>(std::min<uint32_t>(fade_len, INT32_MAX));
    p->max_len = sp::detail::saturatingCast<uint32_t>(double(rate(sp)) * max_delay);
    p->len1 = p->len2 = delaySamples(sp, p);
    // Each line holds max_len + 1 samples, so even a maximum below one sample has a line.
    const uint64_t count = uint64_t(p->max_len) + 1;
    if (sp::detail::allocateLine(p->line1, count) != SP_OK ||
        sp::detail::allocateLine(p->line2, count) != SP_OK) {
        // The second allocation can fail after the first succeeded, so both are released.
        sp::detail::releaseLine(p->line1);
        sp::detail::releaseLine(p->line2);
        return SP_NOT_OK;
    }
    return SP_OK;
}

int sp_smoothdelay_compute(sp_data *sp, sp_smoothdelay *p, float *in, float *out) noexcept
{
    if (!p->line1.data || !p->line2.data) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // A new time waits for a running fade to finish.
    if (p->delay_time != p->prev_delay && p->counter == 0) {
        // At least one sample, because fixedDelay takes its position modulo the length.
        const uint32_t n = std::max<uint32_t>(delaySamples(sp, p), 1);
        if (p->prev_delay < 0.0f)
            p->len1 = p->len2 = n;
        p->prev_delay = p->delay_time;
        // The line not in use takes the new time and becomes current, while the audible one keeps
        // its length as it fades out.
        if (p->cur == 0) {
            p->len2 = n;
            p->cur = 1;
        } else {
            p->len1 = n;
            p->cur = 0;
        }
        p->counter = p->fade_len;
    }
    // A fade of 0 samples has no 0/0 step: the new line sounds at once.
    const float t = p->fade_len > 0 ? float(p->counter) / float(p->fade_len) : 0.0f;
    if (p->counter > 0)
        --p->counter;
    const float x = *in;
    // Both lines run on every frame, even the silent one, so it already holds recent input when a
    // new time selects it.
    const float d1 = fixedDelay(p->line1, p->pos1, std::max<uint32_t>(p->len1, 1), x, p->feedback);
    const float d2 = fixedDelay(p->line2, p->pos2, std::max<uint32_t>(p->len2, 1), x, p->feedback);
    *out = p->cur == 1 ? d1 * t + d2 * (1.0f - t) : d2 * t + d1 * (1.0f - t);
    return SP_OK;
}

// Integer-sample delay.

int sp_sdelay_create(sp_sdelay **p)
{
    return sp::detail::createRecord(p);
}

int sp_sdelay_destroy(sp_sdelay **p)
{
    // A positive size marks an owned buffer, since init sets it only after the allocation
    // succeeds.
    if (*p && (*p)->size > 0)
        std::free((*p)->line);
    return sp::detail::destroyRecord(p);
}

int sp_sdelay_init(sp_data *, sp_sdelay *p, int32_t size)
{
    if (p->size > 0)
        std::free(p->line);
    p->line = nullptr;
    p->size = 0;
    p->pos = 0;
    if (size <= 0)
        return SP_NOT_OK;
    p->line = static_cast<float *>(std::calloc(std::size_t(size), sizeof(float)));
    if (!p->line)
        return SP_NOT_OK;
    p->size = size;
    return SP_OK;
}

int sp_sdelay_compute(sp_data *, sp_sdelay *p, float *in, float *out) noexcept
{
    if (p->size <= 0 || !p->line) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    *out = p->line[p->pos];
    p->line[p->pos] = *in;
    // The slot just filled is read again after size calls, which makes the delay exactly size
    // samples.
    p->pos = (p->pos + 1) % p->size;
    return SP_OK;
}
