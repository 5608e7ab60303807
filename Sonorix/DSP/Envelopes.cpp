/*
 * Produces control signals sample by sample from gates and triggers, and smooths a signal towards
 * its input. Init sets defaults and must precede compute, which is called once per sample because
 * all progress is kept in the record as a level, a sample count or both. Some generators approach
 * a target with a one-pole recursion, others add or multiply a fixed step, and the curved segment
 * evaluates a formula from its count. Times become coefficients, steps or sample counts when a
 * segment starts, so a changed time usually waits for the next one. The portamento instead checks
 * its time on each call.
 */
#include "Sonorix/DSP/Envelopes.hpp"

#include "Sonorix/DSP/Saturate.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using sp::detail::saturatingCast;

/// A time as used by the formulas: 0, negative and NaN all end a segment at once.
inline float seconds(float t) noexcept
{
    // The comparison is false for NaN, so NaN takes the 0 branch along with negative times.
    return t > 0.0f ? t : 0.0f;
}

inline float rateOf(const sp_data *sp) noexcept
{
    return static_cast<float>(sp->sample_rate);
}

/// exp(−1 / samples) in double, rounded to float: 0 for no samples (jump), 1 for infinitely many.
inline float decayCoefficient(float samples) noexcept
{
    // After that many calls 1/e, about 37 %, of the distance to the target remains. A time of 0.1
    // s at 48 kHz gives exp(−1 / 4800) ≈ 0.99979.
    return static_cast<float>(std::exp(-1.0 / static_cast<double>(samples)));
}

/// Samples in `time` seconds.
inline uint32_t samplesIn(float time, float rate) noexcept
{
    return saturatingCast<uint32_t>(seconds(time) * rate);
}

inline float unitClamp(float v) noexcept
{
    // Comparisons rather than fmin/fmax, which are library calls here; NaN lands on 0.
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
}

} // namespace

// Gated ADSR.

int sp_adsr_create(sp_adsr **p)
{
    return sp::detail::createRecord(p);
}
int sp_adsr_destroy(sp_adsr **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_adsr_init(sp_data *, sp_adsr *p)
{
    p->attack = 0.1f;
    p->decay = 0.1f;
    p->sustain = 0.5f;
    p->release = 0.3f;
    p->a = p->b = 0.0f;
    p->y = p->x = 0.0f;
    p->previous_gate = 0.0f;
    p->segment = 0;
    return SP_OK;
}

namespace {

// Moves y towards the gate level held in x and hands over to the decay once y passes 0.99, since a
// one-pole only approaches its target. The new coefficients first act on the next sample. From
// rest, a gate of 0.9 settles at 0.9 and stays in the attack.
void adsrAttackStep(sp_adsr *p, float rate, float *out) noexcept
{
    p->y = p->b * p->x + p->a * p->y;
    *out = p->y;
    if (static_cast<double>(p->y) > 0.99) {
        p->segment = 2;
        p->a = decayCoefficient(seconds(p->decay) * rate);
        p->b = 1.0f - p->a;
    }
}

// Decay and release share this step and differ only in coefficients and gate. An open gate of 1
// leads to the sustain level, a gate of 0 to silence. Sustain is read on each call, so a change
// glides in at the current rate.
void adsrDecayReleaseStep(sp_adsr *p, float gate, float *out) noexcept
{
    const float target = gate * p->sustain;
    p->y = p->b * target + p->a * p->y;
    *out = p->y;
}

} // namespace

// Compares the gate with its previous value to find edges, and otherwise continues the current
// segment. An edge computes its own first sample, so the output reacts without delay. Neither edge
// resets y, so a new note or an early release starts from the present level. After the first note
// the segment never returns to 0; the release just keeps approaching its target.
int sp_adsr_compute(sp_data *sp, sp_adsr *p, float *gate, float *out) noexcept
{
    const float g = *gate;
    const float rate = rateOf(sp);
    // A gate that rises during decay or sustain does not restart the attack; it only moves the
    // target of that segment.
    if (p->previous_gate < g && p->segment != 2) {
        p->segment = 1;
        // The time constant is 0.6 of the attack time. Reaching 0.99 from 0 with a gate of 1 takes
        // ln(100) ≈ 4.6 constants, so an attack of 0.1 s lasts about 0.28 s.
        const float attack = static_cast<float>(static_cast<double>(seconds(p->attack)) * 0.6);
        p->a = decayCoefficient(rate * attack);
        p->b = 1.0f - p->a;
        p->x = g;
        adsrAttackStep(p, rate, out);
    } else if (p->previous_gate > g) {
        // Any fall of the gate counts as a release, even one that stops above 0; the target is
        // then the lower gate times sustain.
        p->segment = 4;
        p->a = decayCoefficient(seconds(p->release) * rate);
        p->b = 1.0f - p->a;
        adsrDecayReleaseStep(p, g, out);
    } else {
        switch (p->segment) {
        case 0:
            *out = 0.0f;
            break;
        case 1:
            p->x = g;
            adsrAttackStep(p, rate, out);
            break;
        case 2:
        case 4:
            adsrDecayReleaseStep(p, g, out);
            break;
        default:
            break;
        }
    }
    p->previous_gate = g;
    return SP_OK;
}

// Triggered ADSR.

namespace {

// The segment and phase codes share one numbering but sit in separate fields: 0 to 4 in segment, 5
// and 6 in phase.
constexpr int32_t kTadsrAttack = 0, kTadsrDecay = 1, kTadsrSustain = 2, kTadsrRelease = 3, kTadsrIdle = 4;
constexpr int32_t kTadsrStarted = 5, kTadsrReleased = 6;

/// 1 / (time × rate): infinite for a zero time, which the clamps below turn into a jump.
inline float lineStep(float time, float rate) noexcept
{
    return 1.0f / (seconds(time) * rate);
}

} // namespace

int sp_tadsr_create(sp_tadsr **p)
{
    return sp::detail::createRecord(p);
}
int sp_tadsr_destroy(sp_tadsr **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_tadsr_init(sp_data *, sp_tadsr *p)
{
    p->attack = 0.5f;
    p->release = 0.5f;
    p->sustain = 0.0f;
    p->decay = 0.5f;
    p->value = 0.0f;
    p->target = 0.0f;
    p->step = 0.001f;
    p->segment = kTadsrIdle;
    p->attack_step = 0.001f;
    p->decay_step = 0.001f;
    p->held_sustain = 0.0f;
    p->release_step = 0.01f;
    p->phase = kTadsrReleased;
    return SP_OK;
}
// Handles a trigger first, then advances the segment by one sample. The local segment is updated
// along with the field, so a new segment already runs on the trigger's own sample, while changes
// made inside the switch wait for the next call.
int sp_tadsr_compute(sp_data *sp, sp_tadsr *p, float *trigger, float *out) noexcept
{
    const float t = *trigger;
    int32_t segment = p->segment;
    // Three triggers of 1 start, release and start again. A 2 releases in either phase; when idle
    // it just lands on 0 and goes idle again.
    if (t != 0.0f && (t == 2.0f || p->phase == kTadsrStarted)) {
        p->target = 0.0f;
        p->step = p->release_step;
        segment = p->segment = kTadsrRelease;
        p->phase = kTadsrReleased;
    } else if (t != 0.0f) {
        const float rate = rateOf(sp);
        // All steps and the sustain level are latched here, so parameter changes during a note
        // wait for the next start. The value is not reset, so the attack climbs from wherever it
        // stands.
        p->attack_step = lineStep(p->attack, rate);
        p->decay_step = lineStep(p->decay, rate);
        p->release_step = lineStep(p->release, rate);
        p->held_sustain = p->sustain;
        p->target = 1.0f;
        p->step = p->attack_step;
        segment = p->segment = kTadsrAttack;
        p->phase = kTadsrStarted;
    }
    switch (segment) {
    case kTadsrAttack:
        p->value += p->step;
        if (p->value >= p->target) {
            p->value = p->target;
            p->target = p->held_sustain;
            p->step = p->decay_step;
            p->segment = kTadsrDecay;
        }
        break;
    case kTadsrDecay:
        // The step is the slope of a full fall from 1 to 0, as in the release. With sustain at 0.5
        // the decay therefore reaches it in half the decay time.
        p->value -= p->decay_step;
        if (p->value <= p->held_sustain) {
            p->value = p->held_sustain;
            p->step = 0.0f;
            p->segment = kTadsrSustain;
        }
        break;
    case kTadsrSustain:
        *out = p->held_sustain;
        return SP_OK;
    case kTadsrRelease:
        p->value -= p->release_step;
        if (p->value <= 0.0f) {
            p->value = 0.0f;
            p->segment = kTadsrIdle;
        }
        break;
    default:
        *out = 0.0f;
        return SP_OK;
    }
    *out = p->value;
    return SP_OK;
}

// Triggered attack, hold and release on the trigger-event module.

namespace {

// Turns the times into boundaries counted from the trigger: 0.1 s attack, 0.3 s hold and 0.2 s
// release at 48 kHz end near samples 4800, 19200 and 28800. The last level is left alone, so a
// restarted attack continues from it.
void tenvReinit(void *userData)
{
    auto *p = static_cast<sp_tenv *>(userData);
    const float rate = static_cast<float>(p->rate);
    const float attack = seconds(p->attack), hold = seconds(p->hold), release = seconds(p->release);
    p->position = 0;
    p->attack_end = saturatingCast<uint32_t>(attack * rate);
    p->release_start = saturatingCast<uint32_t>((attack + hold) * rate);
    // Infinite when the attack has no samples, but then the attack branch of tenvBody is never
    // entered.
    p->attack_step = static_cast<float>(1.0 / static_cast<double>(p->attack_end));
    p->release_step = -1.0f / (release * rate);
    p->total = saturatingCast<uint32_t>((attack + hold + release) * rate);
}

void tenvBody(void *userData, float *out)
{
    auto *p = static_cast<sp_tenv *>(userData);
    float v = 0.0f;
    if (p->position < p->attack_end)
        v = p->last + p->attack_step;
    else if (p->position < p->release_start)
        v = 1.0f;
    else if (p->position < p->total)
        v = p->last + p->release_step;
    // Stops an attack that began above 0 from passing 1, and a release from passing 0 through
    // rounding.
    v = unitClamp(v);
    *out = p->multiply_input ? v * p->input_level : v;
    // Held at the top rather than wrapping back into the attack after 2^32 samples.
    if (p->position < std::numeric_limits<uint32_t>::max())
        p->position += 1;
    // Kept before scaling by the input level; otherwise the scale would be applied again on each
    // sample.
    p->last = v;
}

} // namespace

int sp_tenv_create(sp_tenv **p)
{
    return sp::detail::createRecord(p);
}
int sp_tenv_destroy(sp_tenv **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_tenv_init(sp_data *sp, sp_tenv *p)
{
    p->attack = 0.1f;
    p->release = 0.2f;
    p->hold = 0.3f;
    p->multiply_input = 0;
    p->input_level = 0.0f;
    // The callbacks receive only the record, so the rate is stored in it, and before tenvReinit
    // reads it.
    p->rate = saturatingCast<uint32_t>(sp->sample_rate);
    tenvReinit(p);
    p->last = 0.0f;
    // The record itself is the callbacks' user data, so it must stay at this address while in use.
    return sp_tevent_init(sp, &p->event, tenvReinit, tenvBody, p);
}
int sp_tenv_compute(sp_data *sp, sp_tenv *p, float *trigger, float *out) noexcept
{
    return sp_tevent_compute(sp, &p->event, trigger, out);
}

// Triggered rise and fall.

int sp_tenv2_create(sp_tenv2 **p)
{
    return sp::detail::createRecord(p);
}
int sp_tenv2_destroy(sp_tenv2 **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_tenv2_init(sp_data *, sp_tenv2 *p)
{
    p->attack = 0.1f;
    p->release = 0.1f;
    p->segment = 2;
    p->length = p->remaining = 0;
    p->step = 0.0f;
    p->last = 0.0f;
    return SP_OK;
}
int sp_tenv2_compute(sp_data *sp, sp_tenv2 *p, float *trigger, float *out) noexcept
{
    if (*trigger != 0.0f) {
        // Idle and falling both lead to a rise, rising to a fall. The segment stays 0 after the
        // rise is complete, so the next trigger still falls.
        const bool rise = p->segment != 0;
        p->segment = rise ? 0 : 1;
        const uint32_t samples = samplesIn(rise ? p->attack : p->release, rateOf(sp));
        p->length = p->remaining = samples;
        p->step = static_cast<float>(1.0 / static_cast<double>(samples));
    }
    if (p->remaining == 0) {
        *out = p->segment == 0 ? 1.0f : 0.0f;
        return SP_OK;
    }
    p->remaining -= 1;
    // The step is sized for the full range. A fall that starts at 0.4 reaches 0 after 40 % of its
    // samples, and the clamp holds it there for the rest.
    const float v = unitClamp(p->segment == 0 ? p->last + p->step : p->last - p->step);
    *out = v;
    p->last = v;
    return SP_OK;
}

// Triggered exponential envelope.

int sp_tenvx_create(sp_tenvx **p)
{
    return sp::detail::createRecord(p);
}
int sp_tenvx_destroy(sp_tenvx **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_tenvx_init(sp_data *sp, sp_tenvx *p)
{
    p->attack = 0.5f;
    p->release = 0.5f;
    p->hold = 0.5f;
    p->remaining = samplesIn(0.5f, rateOf(sp));
    p->a = p->a_complement = 0.0f;
    p->r = p->r_complement = 0.0f;
    p->value = 0.0f;
    return SP_OK;
}
// A trigger works out both coefficient pairs and reloads the hold counter but keeps the value, so
// a retrigger rises from the present level. Before the first trigger the coefficients are 0 and
// the output stays 0.
int sp_tenvx_compute(sp_data *sp, sp_tenvx *p, float *trigger, float *out) noexcept
{
    *out = 0.0f;
    if (*trigger != 0.0f) {
        const float rate = rateOf(sp);
        p->a = decayCoefficient(seconds(p->attack) * rate);
        p->a_complement = 1.0f - p->a;
        p->r = decayCoefficient(seconds(p->release) * rate);
        p->r_complement = 1.0f - p->r;
        p->remaining = samplesIn(p->hold, rate);
    }
    if (p->remaining > 0) {
        // Approaches 1 without quite reaching it: a hold as long as the attack time ends near 0.63
        // when starting from 0.
        p->value = p->a * p->value + p->a_complement;
        p->remaining -= 1;
    } else {
        p->value = p->r * p->value;
    }
    *out = p->value;
    return SP_OK;
}

// Exponential line.

namespace {

// Rewinds the line and finds the factor that, applied once per sample, leads from start to end
// over the duration.
void exponStart(sp_data *sp, sp_expon *p, bool fromInit)
{
    const float rate = rateOf(sp);
    const float duration = seconds(p->duration);
    p->length = saturatingCast<uint32_t>(duration * rate);
    p->count = 0;
    if (p->start * p->end > 0.0f) {
        // From 0.000001 to 1 in 1 s at 48 kHz the factor is 1000000 to the power 1/48000, about
        // 1.000288. A duration of 0 makes the exponent infinite, but the length is then 0 and the
        // factor is never applied.
        const float exponent = (1.0f / rate) / duration;
        p->multiplier =
            static_cast<float>(std::pow(static_cast<double>(p->end / p->start), double{exponent}));
    } else {
        // Compute runs on the render thread and never writes: a trigger holds the start silently.
        if (fromInit)
            std::fputs("Warning: p values must be non-zero\n", stderr);
        p->multiplier = 1.0f;
    }
    p->value = p->start;
}

} // namespace

int sp_expon_create(sp_expon **p)
{
    return sp::detail::createRecord(p);
}
int sp_expon_destroy(sp_expon **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_expon_init(sp_data *sp, sp_expon *p)
{
    p->start = 0.000001f;
    p->duration = 1.0f;
    p->end = 1.0f;
    exponStart(sp, p, true);
    // Set after exponStart, so the output is 0 until a trigger rather than the start value.
    p->waiting = 1;
    return SP_OK;
}
int sp_expon_compute(sp_data *sp, sp_expon *p, float *trigger, float *out) noexcept
{
    if (*trigger != 0.0f) {
        exponStart(sp, p, false);
        p->waiting = 0;
    }
    if (p->waiting) {
        *out = 0.0f;
    } else if (p->count < p->length) {
        *out = p->value;
        // Multiplied after the output, so the first sample is exactly the start. Once the count is
        // used up, compute reads end directly, which drops the accumulated rounding.
        p->value *= p->multiplier;
        p->count += 1;
    } else {
        *out = p->end;
    }
    return SP_OK;
}

// Straight line.

int sp_line_create(sp_line **p)
{
    return sp::detail::createRecord(p);
}
int sp_line_destroy(sp_line **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_line_init(sp_data *sp, sp_line *p)
{
    const float rate = rateOf(sp);
    p->start = 0.0f;
    p->duration = 0.5f;
    p->end = 1.0f;
    p->value = 0.0f;
    p->step = 2.0f * (1.0f / rate);
    p->length = samplesIn(0.5f, rate);
    p->count = 0;
    p->waiting = 1;
    return SP_OK;
}
int sp_line_compute(sp_data *sp, sp_line *p, float *trigger, float *out) noexcept
{
    if (*trigger != 0.0f) {
        const float rate = rateOf(sp);
        p->value = p->start;
        p->length = samplesIn(p->duration, rate);
        // Unused when the length is 0, where the step would be infinite.
        p->step = p->length > 0 ? (p->end - p->start) / p->duration * (1.0f / rate) : 0.0f;
        p->count = 0;
        p->waiting = 0;
    }
    if (p->waiting) {
        *out = 0.0f;
    } else if (p->count < p->length) {
        *out = p->value;
        // From 0 to 1 in 0.5 s at 48 kHz each step is 1 / 24000. The count, not the value, ends
        // the line, so rounding cannot lengthen it.
        p->value += p->step;
        p->count += 1;
    } else {
        *out = p->end;
    }
    return SP_OK;
}

// Curved segment.

namespace {

// Beyond this the shape is a step either way, while exp(curve) would overflow the scale.
constexpr float kMaximumCurve = 80.0f;
// Closer to 0 than this, 1 − exp(curve) loses its digits: the segment is a straight line.
constexpr float kStraightCurve = 1e-6f;

} // namespace

int sp_tseg_create(sp_tseg **p)
{
    return sp::detail::createRecord(p);
}
int sp_tseg_destroy(sp_tseg **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_tseg_init(sp_data *sp, sp_tseg *p, float start)
{
    p->start = start;
    p->duration = 1.0f;
    p->end = 1.0f;
    p->curve = -3.0f;
    p->length = samplesIn(1.0f, rateOf(sp));
    p->count = 0;
    p->value = start;
    p->curve_scale = 1.0f;
    p->curve_step = 0.0f;
    return SP_OK;
}
// Evaluates the segment from its count instead of accumulating, so rounding does not build up. The
// end is read on each sample, so moving it bends a running segment. When no segment runs, the
// stored value is repeated.
int sp_tseg_compute(sp_data *sp, sp_tseg *p, float *trigger, float *out) noexcept
{
    *out = p->value;
    if (*trigger != 0.0f) {
        const float curve =
            std::isnan(p->curve) ? 0.0f : std::fmin(std::fmax(p->curve, -kMaximumCurve), kMaximumCurve);
        // The segment leaves from the current output, so a retrigger does not jump; this replaces
        // any start written from outside.
        p->start = p->value;
        p->count = 0;
        p->length = samplesIn(p->duration, rateOf(sp));
        // Both steps below divide by length − 1, which is 0 for one sample and wraps round for
        // none.
        if (p->length < 2) {
            // Too short to shape: the segment is its end.
            p->value = p->end;
            p->count = p->length;
            *out = p->value;
            return SP_OK;
        }
        if (std::fabs(curve) < kStraightCurve) {
            p->curve_scale = 0.0f; // marks the straight line
            p->curve_step = 1.0f / static_cast<float>(p->length - 1);
        } else {
            // Scales the shape to run from 0 to 1. The limit of 80 on the curve keeps this scale
            // near 1.8e-35 in size at worst, still distinct from the 0 that marks a straight line.
            p->curve_scale = static_cast<float>(1.0 / (1.0 - std::exp(double{curve})));
            p->curve_step = curve / static_cast<float>(p->length - 1);
        }
    }
    if (p->count < p->length) {
        float v;
        if (p->count == p->length - 1) {
            v = p->end; // the formula alone can miss it by a float step
        } else if (p->curve_scale == 0.0f) {
            v = static_cast<float>(double{p->start} +
                                   double{p->end - p->start} *
                                       double{p->curve_step * static_cast<float>(p->count)});
        } else {
            // With curve −3, the midpoint gives (1 − exp(−1.5)) / (1 − exp(−3)) ≈ 0.82 of the way.
            const double shape = 1.0 - std::exp(double{p->curve_step * static_cast<float>(p->count)});
            v = static_cast<float>(double{p->start} +
                                   double{p->end - p->start} * shape * double{p->curve_scale});
        }
        *out = v;
        p->value = v;
        p->count += 1;
    }
    return SP_OK;
}

// Portamento.

int sp_port_create(sp_port **p)
{
    return sp::detail::createRecord(p);
}
int sp_port_destroy(sp_port **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_port_init(sp_data *sp, sp_port *p, float half_time)
{
    p->half_time = half_time;
    p->c1 = p->c2 = 0.0f;
    p->last = 0.0f;
    // Differs from any usable half time, so the first compute works out the coefficients.
    p->cached_half_time = -100.0f;
    p->rate = rateOf(sp);
    p->sample_period = 1.0f / p->rate;
    return SP_OK;
}
int sp_port_compute(sp_data *, sp_port *p, float *in, float *out) noexcept
{
    if (p->half_time != p->cached_half_time) {
        // Half of the distance is left after half_time: 0.1 s at 48 kHz gives 2^(−1/4800) ≈
        // 0.999856, and 4800 such steps multiply to 0.5. A time of 0 makes the exponent minus
        // infinity and c2 0, so the input passes straight through.
        const float exponent = -p->sample_period / seconds(p->half_time);
        p->c2 = static_cast<float>(std::pow(2.0, double{exponent}));
        p->c1 = 1.0f - p->c2;
        p->cached_half_time = p->half_time;
    }
    const float y = p->c1 * *in + p->c2 * p->last;
    p->last = y;
    *out = y;
    return SP_OK;
}
int sp_port_reset(sp_data *, sp_port *p, float *value) noexcept
{
    // Only the memory changes; the coefficients stay. Without this call the first glide after init
    // starts from 0.
    p->last = *value;
    return SP_OK;
}
