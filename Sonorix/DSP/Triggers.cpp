/*
 * Generates, counts, divides and delays one-sample pulses, and steps values or table entries when
 * such pulses arrive. Each module keeps its state in a record that is created, then initialised,
 * then advanced by one compute call per sample. The modules that work from a time turn it into a
 * number of samples once, when they tick or are triggered, and then only count. A changed time or
 * tempo therefore takes effect at the next tick or trigger, not in the middle of a wait.
 */
#include "Sonorix/DSP/Triggers.hpp"

#include "Sonorix/DSP/Saturate.hpp"

#include <cmath>
#include <limits>

namespace {

using sp::detail::saturatingCast;

/// truncate(x) + 1 without running past the counter's maximum.
inline int32_t samplesPlusOne(double x) noexcept
{
    // The callers subtract 1 in the same sample that loads the counter, so the extra one makes up
    // for that. For x = 100.7 the counter is loaded with 101 and the next tick comes 101 samples
    // later.
    const int32_t n = saturatingCast<int32_t>(x);
    return n < std::numeric_limits<int32_t>::max() ? n + 1 : n;
}

inline float rateOf(const sp_data *sp) noexcept
{
    return static_cast<float>(sp->sample_rate);
}

} // namespace

// Metronome.

int sp_metro_create(sp_metro **p)
{
    return sp::detail::createRecord(p);
}
int sp_metro_destroy(sp_metro **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_metro_init(sp_data *sp, sp_metro *p)
{
    p->freq = 2.0f;
    p->phase = 0.0;
    p->first = 1;
    // Worked out once, so a changed sample rate needs another init.
    p->sample_period = 1.0 / double(sp->sample_rate);
    return SP_OK;
}
int sp_metro_compute(sp_data *, sp_metro *p, float *, float *out) noexcept
{
    // The first tick leaves the phase at 0, so the second comes a full period later. The flag is
    // needed because a wrap from exactly 1.0 also lands on 0, which must not tick twice.
    if (p->phase == 0.0 && p->first) {
        *out = 1.0f;
        p->first = 0;
        return SP_OK;
    }
    p->phase += double(p->freq) * p->sample_period;
    if (p->phase >= 1.0) {
        *out = 1.0f;
        // Subtracting keeps the overshoot: a phase of 1.25 goes on from 0.25, so the average rate
        // holds even when the period is not a whole number of samples.
        p->phase -= 1.0;
        p->first = 0;
    } else {
        *out = 0.0f;
    }
    // An infinite or NaN rate would leave the phase stuck for good once the rate is sane again.
    if (!std::isfinite(p->phase))
        p->phase = 0.0;
    return SP_OK;
}

// Metronome by period.

int sp_dmetro_create(sp_dmetro **p)
{
    return sp::detail::createRecord(p);
}
int sp_dmetro_destroy(sp_dmetro **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_dmetro_init(sp_data *, sp_dmetro *p)
{
    p->time = 1.0f;
    p->countdown = 0;
    return SP_OK;
}
int sp_dmetro_compute(sp_data *sp, sp_dmetro *p, float *, float *out) noexcept
{
    *out = 0.0f;
    // Starting from 0, the countdown makes the very first sample a tick.
    if (p->countdown <= 0) {
        *out = 1.0f;
        p->countdown = samplesPlusOne(p->time * rateOf(sp));
    }
    p->countdown -= 1;
    return SP_OK;
}

// Clock.

int sp_clock_create(sp_clock **p)
{
    return sp::detail::createRecord(p);
}
int sp_clock_destroy(sp_clock **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_clock_init(sp_data *, sp_clock *p)
{
    p->bpm = 120.0f;
    p->subdivision = 1.0f;
    p->countdown = 0;
    return SP_OK;
}
int sp_clock_compute(sp_data *sp, sp_clock *p, float *trigger, float *out) noexcept
{
    *out = 0.0f;
    if (p->countdown <= 0 || *trigger != 0.0f) {
        *out = 1.0f;
        const float perMinute = p->bpm * p->subdivision;
        // At 120 bpm, subdivision 1 and a rate of 44100, 60 / 120 × 44100 = 22050, loaded as
        // 22051. A tempo of 0 divides to infinity, which becomes the counter's maximum.
        p->countdown = samplesPlusOne(60.0 / static_cast<double>(perMinute) * sp->sample_rate);
    }
    p->countdown -= 1;
    return SP_OK;
}

// Triggered gate.

int sp_tgate_create(sp_tgate **p)
{
    return sp::detail::createRecord(p);
}
int sp_tgate_destroy(sp_tgate **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_tgate_init(sp_data *, sp_tgate *p)
{
    p->time = 0.0f;
    p->remaining = 0;
    return SP_OK;
}
int sp_tgate_compute(sp_data *sp, sp_tgate *p, float *trigger, float *out) noexcept
{
    *out = 0.0f;
    // Loaded before the output is decided, so the trigger's own sample is the first one of the
    // gate. A length of 3.9 samples gives 3 samples of 1.0. A trigger during an open gate replaces
    // the remaining length rather than adding to it.
    if (*trigger != 0.0f)
        p->remaining = saturatingCast<uint32_t>(p->time * rateOf(sp));
    if (p->remaining > 0) {
        *out = 1.0f;
        p->remaining -= 1;
    }
    return SP_OK;
}

// Trigger divider.

int sp_tdiv_create(sp_tdiv **p)
{
    return sp::detail::createRecord(p);
}
int sp_tdiv_destroy(sp_tdiv **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_tdiv_init(sp_data *, sp_tdiv *p)
{
    p->divisor = 2;
    p->offset = 0;
    p->count = 0;
    return SP_OK;
}
int sp_tdiv_compute(sp_data *, sp_tdiv *p, float *trigger, float *out) noexcept
{
    *out = 0.0f;
    // With divisor 3 and offset 1 the count runs 0, 1, 2, 0 and the 2nd, 5th and 8th triggers
    // pass. Divisor 0 skips the modulo, which would divide by zero; the count then just climbs,
    // and trigger offset + 1 passes once until the unsigned counter wraps.
    if (*trigger != 0.0f) {
        *out = p->count == p->offset ? 1.0f : 0.0f;
        p->count = p->divisor == 0 ? p->count + 1 : (p->count + 1) % p->divisor;
    }
    return SP_OK;
}

// Random gate.

int sp_maygate_create(sp_maygate **p)
{
    return sp::detail::createRecord(p);
}
int sp_maygate_destroy(sp_maygate **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_maygate_init(sp_data *, sp_maygate *p)
{
    p->probability = 0.0f;
    p->mode = 0;
    p->decision = 0.0f;
    return SP_OK;
}
int sp_maygate_compute(sp_data *sp, sp_maygate *p, float *trigger, float *out) noexcept
{
    if (*trigger != 0.0f) {
        // The random integer is scaled by 2^-31 in double, so that a large draw is not rounded
        // before the comparison. The decision is kept for the samples between triggers, where mode
        // 0 repeats it and any other mode outputs 0.
        p->decision = static_cast<double>(sp_rand(sp)) * 0x1p-31 <= p->probability ? 1.0f : 0.0f;
        *out = p->decision;
    } else {
        *out = p->mode ? 0.0f : p->decision;
    }
    return SP_OK;
}

// Threshold crossing.

int sp_thresh_create(sp_thresh **p)
{
    return sp::detail::createRecord(p);
}
int sp_thresh_destroy(sp_thresh **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_thresh_init(sp_data *, sp_thresh *p)
{
    p->threshold = 0.0f;
    p->mode = 0.0f;
    p->first = 1;
    p->previous = 0.0f;
    return SP_OK;
}
int sp_thresh_compute(sp_data *, sp_thresh *p, float *in, float *out) noexcept
{
    const float x = *in;
    // The first sample only sets the reference, so a signal that starts above the threshold is not
    // taken for a crossing.
    if (p->first) {
        *out = 0.0f;
        p->first = 0;
        p->previous = x;
        return SP_OK;
    }
    const float t = p->threshold;
    // Strict on the new side, inclusive on the old one: resting exactly on the threshold fires
    // nothing, leaving it does. With a threshold of 1, the inputs 0.5, 1.0, 1.5 rise once, at 1.5.
    const bool rises = x > t && p->previous <= t;
    const bool falls = x < t && p->previous >= t;
    // The integer part, compared as a float: no conversion of an absurd mode.
    const float mode = std::trunc(p->mode);
    if (mode == 0.0f)
        *out = rises ? 1.0f : 0.0f;
    else if (mode == 1.0f)
        *out = falls ? 1.0f : 0.0f;
    else if (mode == 2.0f)
        *out = rises || falls ? 1.0f : 0.0f;
    else
        return SP_NOT_OK;
    p->previous = x;
    return SP_OK;
}

// Trigger counter.

int sp_count_create(sp_count **p)
{
    return sp::detail::createRecord(p);
}
int sp_count_destroy(sp_count **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_count_init(sp_data *, sp_count *p)
{
    p->limit = 4;
    p->mode = 0;
    // One below the first count, so the first trigger gives 0; until then the output is -1.
    p->current = -1;
    return SP_OK;
}
int sp_count_compute(sp_data *, sp_count *p, float *trigger, float *out) noexcept
{
    if (*trigger != 0.0f) {
        // In 64 bits: current + 1 and limit − 1 never overflow, nor does INT32_MIN % −1.
        const int64_t next = int64_t{p->current} + 1;
        const int64_t limit = p->limit;
        // Limit 4 gives 0, 1, 2, 3, 0 and so on; limit 0 counts up without wrapping.
        if (p->mode == 0) {
            const int64_t counted = limit == 0 ? next : next % limit;
            // Without a wrap the count stops at the top instead of overflowing.
            p->current =
                counted > std::numeric_limits<int32_t>::max() ? p->current : static_cast<int32_t>(counted);
        } else if (p->current != -2) {
            // Limit 4 gives 0, 1, 2, 3 and then -2, which the test above makes final until the
            // next init. A limit of 0 or less goes to -2 on the first trigger.
            p->current = next <= limit - 1 ? static_cast<int32_t>(next) : -2;
        }
    }
    *out = static_cast<float>(p->current);
    return SP_OK;
}

// Incrementer.

int sp_incr_create(sp_incr **p)
{
    return sp::detail::createRecord(p);
}
int sp_incr_destroy(sp_incr **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_incr_init(sp_data *, sp_incr *p, float value)
{
    p->step = 0.1f;
    p->min = 0.0f;
    p->max = 1.0f;
    p->value = value;
    return SP_OK;
}
int sp_incr_compute(sp_data *, sp_incr *p, float *trigger, float *out) noexcept
{
    const float t = *trigger;
    // Two comparisons instead of a test against 0, so a NaN trigger changes nothing. Moving up
    // from 0.95 by 0.1 with a maximum of 1 stops at 1. The start value given to init is not
    // limited until the first step.
    if (t > 0.0f || t < 0.0f) {
        const float v = t > 0.0f ? p->value + p->step : p->value - p->step;
        // fmin and fmax drop a NaN operand: a NaN step lands on a bound, a NaN bound is no bound.
        p->value = std::fmax(std::fmin(v, p->max), p->min);
    }
    *out = p->value;
    return SP_OK;
}

// Timer.

int sp_timer_create(sp_timer **p)
{
    return sp::detail::createRecord(p);
}
int sp_timer_destroy(sp_timer **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_timer_init(sp_data *, sp_timer *p)
{
    p->running = 0;
    p->count = 0;
    p->time = 0.0f;
    return SP_OK;
}
int sp_timer_compute(sp_data *sp, sp_timer *p, float *trigger, float *out) noexcept
{
    if (*trigger != 0.0f) {
        // Triggers work in pairs: one starts the count, the next stops it, and a third starts a
        // new measurement. The starting sample counts as 1, so triggers at samples 0 and 100 give
        // exactly 100 samples. The last result stays on the output while a new one is being
        // measured.
        if (p->running) {
            p->time = static_cast<float>(p->count) / rateOf(sp);
            p->running = 0;
        } else {
            p->running = 1;
            p->count = 1;
        }
    } else if (p->running && p->count < std::numeric_limits<uint32_t>::max()) {
        // Stops at the maximum, since a wrapped count would report a very short time.
        p->count += 1;
    }
    *out = p->time;
    return SP_OK;
}

// Table sequencer.

int sp_tseq_create(sp_tseq **p)
{
    return sp::detail::createRecord(p);
}
int sp_tseq_destroy(sp_tseq **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_tseq_init(sp_data *, sp_tseq *p, sp_ftbl *ft)
{
    p->shuffle = 0;
    p->value = 0.0f;
    p->position = -1;
    // A refused table is stored as null, which is what compute tests before it takes a modulo by
    // the size.
    p->ft = ft != nullptr && ft->size > 0 ? ft : nullptr;
    return p->ft ? SP_OK : SP_NOT_OK;
}
int sp_tseq_compute(sp_data *sp, sp_tseq *p, float *trigger, float *out) noexcept
{
    if (p->ft == nullptr) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    if (*trigger != 0.0f) {
        // Adding in signed 64 bits turns the initial -1 into 0 before the value becomes unsigned.
        // In order, position 7 of 8 is followed by 0. A random step may repeat an entry, and it
        // also moves the position from which ordered stepping would continue.
        const uint64_t next =
            p->shuffle ? uint64_t{sp_rand(sp)} : static_cast<uint64_t>(int64_t{p->position} + 1);
        const uint64_t index = next % p->ft->size;
        p->position = static_cast<int32_t>(index);
        p->value = p->ft->table[index];
    }
    *out = p->value;
    return SP_OK;
}

// Delayed trigger sequence.

int sp_dtrig_create(sp_dtrig **p)
{
    return sp::detail::createRecord(p);
}
int sp_dtrig_destroy(sp_dtrig **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_dtrig_init(sp_data *, sp_dtrig *p, sp_ftbl *ft)
{
    p->loop = 0;
    p->delay = 0.0f;
    p->scale = 1.0f;
    p->ft = ft;
    p->countdown = 0;
    p->position = 0;
    p->running = 0;
    return SP_OK;
}
int sp_dtrig_compute(sp_data *sp, sp_dtrig *p, float *trigger, float *out) noexcept
{
    const float rate = rateOf(sp);
    // A trigger restarts the sequence from entry 0 even while it is running. With a delay of 0 the
    // first tick falls on this same sample.
    if (*trigger == 1.0f) {
        p->position = 0;
        p->running = 1;
        p->countdown = saturatingCast<uint32_t>(p->delay * rate);
    }
    // An empty (or missing) table never ticks.
    if (p->ft == nullptr || p->position >= p->ft->size || !p->running) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // A wait of N samples puts the tick on the sample after them, hence the 1 taken off below: a
    // table value of 0.5 at scale 1 and a rate of 1000 loads 499, and the next tick comes 500
    // samples after this one.
    if (p->countdown > 0) {
        *out = 0.0f;
        p->countdown -= 1;
        return SP_OK;
    }
    *out = 1.0f;
    // A delay of a sample or less (a table value of 0 included) is a wait of 0: the next tick
    // comes on the next sample.
    p->countdown = saturatingCast<uint32_t>(p->scale * p->ft->table[p->position] * rate - 1.0f);
    p->position += 1;
    // Wrapping goes straight back to entry 0; the initial delay is not repeated.
    if (p->loop)
        p->position = static_cast<uint32_t>(p->position % p->ft->size);
    return SP_OK;
}

// Switch.

int sp_switch_create(sp_switch **p)
{
    return sp::detail::createRecord(p);
}
int sp_switch_destroy(sp_switch **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_switch_init(sp_data *, sp_switch *p)
{
    p->selection = 0.0f;
    return SP_OK;
}
int sp_switch_compute(sp_data *, sp_switch *p, float *trigger, float *in1, float *in2, float *out) noexcept
{
    // Toggled before the choice, so the trigger's own sample already comes from the other input.
    if (*trigger != 0.0f)
        p->selection = p->selection == 0.0f ? 1.0f : 0.0f;
    *out = p->selection == 0.0f ? *in1 : *in2;
    return SP_OK;
}

// Sample and hold.

int sp_samphold_create(sp_samphold **p)
{
    return sp::detail::createRecord(p);
}
int sp_samphold_destroy(sp_samphold **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_samphold_init(sp_data *, sp_samphold *p)
{
    p->held = 0.0f;
    return SP_OK;
}
int sp_samphold_compute(sp_data *, sp_samphold *p, float *trigger, float *in, float *out) noexcept
{
    // Updated before the output, so the input at the trigger passes through at once; before any
    // trigger the output is 0.
    if (*trigger != 0.0f)
        p->held = *in;
    *out = p->held;
    return SP_OK;
}

// Trigger event.

int sp_tevent_create(sp_tevent **p)
{
    sp::detail::createRecord(p);
    return 0;
}
int sp_tevent_destroy(sp_tevent **p)
{
    sp::detail::destroyRecord(p);
    return 0;
}
int sp_tevent_init(sp_data *, sp_tevent *p, sp_tevent_reinit reinit, sp_tevent_body compute, void *user_data)
{
    p->reinit = reinit;
    p->compute = compute;
    p->user_data = user_data;
    p->started = 0;
    return SP_OK;
}
int sp_tevent_compute(sp_data *, sp_tevent *p, float *trigger, float *out) noexcept
{
    // Reinit runs before compute within the same sample, so the body starts from fresh state. Both
    // callbacks are called without a null test and must be set before the first trigger; an
    // exception leaving either would end the program, because this function is noexcept.
    if (*trigger != 0.0f) {
        p->reinit(p->user_data);
        p->started = 1;
    }
    if (p->started)
        p->compute(p->user_data, out);
    else
        *out = 0.0f;
    return SP_OK;
}
