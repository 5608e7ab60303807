/*
 * Synthesises a voice by sending a glottal pulse through a chain of tube sections with a side
 * branch for the nose. Output is taken from a buffer that is refilled a block at a time, whenever
 * the counter is back at 0. A refill moves the diameters towards their targets, turns the areas
 * into reflection coefficients and then runs the tube two steps per sample. The setters only store
 * values: tract shape and velum are picked up at the next block, pitch at the next glottal cycle.
 * The wrapper maps a few plain controls onto these setters.
 */
#include "Sonorix/DSP/VocalTract.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Derives one glottal cycle in normalised time from 0 to 1: a growing sine up to te, then an
// exponential return. It is called at cycle boundaries, so that the shape never changes inside a
// cycle.
void setUpWaveform(sp_voc_glottis &g) noexcept
{
    g.rd = 3.0f * (1.0f - g.tenseness);
    g.waveform_length = 1.0f / g.freq;
    // Tenseness 0.6 gives 1.2, used as it is; tenseness 1 gives 0, raised to 0.5, and tenseness 0
    // gives 3, lowered to 2.7.
    const float r = std::clamp(g.rd, 0.5f, 2.7f);
    const float ra = -0.01f + 0.048f * r;
    const float rk = 0.224f + 0.118f * r;
    const float rg = (rk / 4.0f) * (0.5f + 1.2f * rk) / (0.11f * r - ra * (0.5f + 1.2f * rk));
    const float tp = 1.0f / (2.0f * rg);
    g.te = tp + tp * rk;
    g.epsilon = 1.0f / ra;
    g.shift = std::exp(-g.epsilon * (1.0f - g.te));
    // Scales the return phase so that it starts at -1 when x = te and reaches 0 when x = 1.
    g.delta = 1.0f - g.shift;
    // Area under the return phase, which is negative. The growth rate alpha is derived from it, so
    // that the area of the open phase roughly balances it.
    const float integral = ((1.0f / g.epsilon) * (g.shift - 1.0f) + (1.0f - g.te) * g.shift) / g.delta;
    const float lower = integral - (g.te - tp) / 2.0f;
    g.omega = kPi / tp;
    const float s = std::sin(g.omega * g.te);
    // The sine at te is negative, because te lies beyond tp, and lower is negative too; their
    // product is positive, as the logarithm requires.
    const float y = s * kPi * lower / (2.0f * tp);
    g.alpha = std::log(y) / (tp / 2.0f - g.te);
    // Makes the open phase end at -1 as well, so that the two pieces meet at te without a jump.
    g.e0 = -1.0f / (s * std::exp(g.alpha * g.te));
}

// Keeps the previous coefficients beside the new ones, so that tractStep can blend them across a
// block. Each call shifts the pair along, so it must run once per block, after the diameters have
// moved.
void setUpReflections(sp_voc_tract &t) noexcept
{
    for (int i = 0; i < t.n; ++i)
        t.area[i] = t.diameter[i] * t.diameter[i];
    for (int i = 1; i < t.n; ++i) {
        t.reflection[i] = t.new_reflection[i];
        // Equal areas reflect nothing. Diameters 1.1 and 1.5 have areas 1.21 and 2.25 and give
        // -1.04 / 3.46, about -0.3. A closed section gets a fixed value, which also avoids 0 / 0
        // when its neighbour is closed too.
        t.new_reflection[i] =
            t.area[i] == 0.0f ? 0.999f : (t.area[i - 1] - t.area[i]) / (t.area[i - 1] + t.area[i]);
    }
    t.reflection_left = t.new_reflection_left;
    t.reflection_right = t.new_reflection_right;
    t.reflection_nose = t.new_reflection_nose;
    const int j = t.nose_start;
    const float s = t.area[j] + t.area[j + 1] + t.nose_area[0];
    if (s > 0.0f) { // all three closed: nothing to divide; the junction keeps its coefficients
        // The three coefficients add up to -1; equal areas give -1/3 each.
        t.new_reflection_left = (2.0f * t.area[j] - s) / s;
        t.new_reflection_right = (2.0f * t.area[j + 1] - s) / s;
        t.new_reflection_nose = (2.0f * t.nose_area[0] - s) / s;
    }
}

// Adds a short burst at a tract section. The slot hinted at by next_free is tried first, then the
// pool is searched; with every slot taken the burst is dropped.
void startTransient(sp_voc_transient_pool &pool, int position) noexcept
{
    if (pool.size >= SP_VOC_TRANSIENTS)
        return;
    int index = pool.next_free;
    if (index < 0 || !pool.pool[index].is_free) {
        index = -1;
        for (int i = 0; i < SP_VOC_TRANSIENTS && index < 0; ++i)
            if (pool.pool[i].is_free)
                index = i;
        if (index < 0)
            return;
    }
    sp_voc_transient &t = pool.pool[index];
    t.next = pool.root;
    pool.root = &t;
    pool.size += 1;
    t.is_free = 0;
    t.position = position;
    t.time_alive = 0.0f;
    t.lifetime = 0.2f;
    t.strength = 0.3f;
    // The amplitude is 0.3 × 2^(-200 × seconds): it halves every 5 ms and has all but vanished
    // when the lifetime of 0.2 s ends.
    t.exponent = 200.0f;
    // The hint is used up; -1 makes the next start search, unless a burst ends first and offers
    // its slot.
    pool.next_free = -1;
}

// Advances the waves by half a sample. Here g is the glottal input and lambda the position within
// the block, from 0 to just under 1.
void tractStep(sp_voc_tract &t, float g, float lambda) noexcept
{
    sp_voc_transient_pool &pool = t.transients;
    sp_voc_transient *previous = nullptr;
    for (sp_voc_transient *tr = pool.root; tr != nullptr;) {
        const float amp = tr->strength * std::exp2(-tr->exponent * tr->time_alive);
        t.left[tr->position] += amp / 2.0f;
        t.right[tr->position] += amp / 2.0f;
        tr->time_alive += t.t / 2.0f;
        // Read before the node may be unlinked, since unlinking clears its own link.
        sp_voc_transient *next = tr->next;
        if (tr->time_alive > tr->lifetime) {
            (previous ? previous->next : pool.root) = next;
            tr->is_free = 1;
            tr->next = nullptr;
            pool.size -= 1;
            pool.next_free = tr->id;
        } else {
            previous = tr;
        }
        tr = next;
    }

    const int n = t.n;
    // The glottis end returns part of the arriving wave and adds the source; the lip end returns
    // it with its sign reversed. The junction arrays are separate because every junction needs the
    // waves as they were before this step.
    t.junction_out_right[0] = t.left[0] * t.glottal_reflection + g;
    t.junction_out_left[n] = t.right[n - 1] * t.lip_reflection;
    for (int i = 1; i < n; ++i) {
        const float r = t.reflection[i] * (1.0f - lambda) + t.new_reflection[i] * lambda;
        const float w = r * (t.right[i - 1] + t.left[i]);
        t.junction_out_right[i] = t.right[i - 1] - w;
        t.junction_out_left[i] = t.left[i] + w;
    }
    // Replaces what the loop stored at this index, where the nose joins and three tubes meet. It
    // must stay after that loop and before the copy back.
    const int j = t.nose_start;
    float r = t.new_reflection_left * (1.0f - lambda) + t.reflection_left * lambda;
    t.junction_out_left[j] = r * t.right[j - 1] + (1.0f + r) * (t.nose_left[0] + t.left[j]);
    r = t.new_reflection_right * (1.0f - lambda) + t.reflection_right * lambda;
    t.junction_out_right[j] = r * t.left[j] + (1.0f + r) * (t.right[j - 1] + t.nose_left[0]);
    r = t.new_reflection_nose * (1.0f - lambda) + t.reflection_nose * lambda;
    t.nose_junc_out_right[0] = r * t.nose_left[0] + (1.0f + r) * (t.left[j] + t.right[j - 1]);
    for (int i = 0; i < n; ++i) {
        // Each wave moves on by one section, right-going from junction i and left-going from
        // junction i + 1, and loses 0.1 % on the way.
        t.right[i] = 0.999f * t.junction_out_right[i];
        t.left[i] = 0.999f * t.junction_out_left[i + 1];
    }
    t.lip_output = t.right[n - 1];

    const int m = t.nose_length;
    t.nose_junc_out_left[m] = t.nose_right[m - 1] * t.lip_reflection;
    // Starts at 1 because entry 0 was set at the three-way junction. These coefficients are fixed
    // at init, so the velum acts only through that junction.
    for (int i = 1; i < m; ++i) {
        const float w = t.nose_reflection[i] * (t.nose_right[i - 1] + t.nose_left[i]);
        t.nose_junc_out_right[i] = t.nose_right[i - 1] - w;
        t.nose_junc_out_left[i] = t.nose_left[i] + w;
    }
    for (int i = 0; i < m; ++i) {
        t.nose_right[i] = t.nose_junc_out_right[i];
        t.nose_left[i] = t.nose_junc_out_left[i + 1];
    }
    t.nose_output = t.nose_right[m - 1];
}

void reshape(sp_voc_tract &t) noexcept
{
    // The basic distance a diameter may move in one block. Closing uses twice this and opening at
    // most once, and both stop at the target without overshooting.
    const float a = t.block_time * t.movement_speed;
    int obstruction = -1;
    for (int i = 0; i < t.n; ++i) {
        const float d = t.diameter[i], g = t.target_diameter[i];
        if (d < 0.001f)
            obstruction = i;
        float factor;
        // Opening is slowest at the back and reaches full speed at the tip: with the nose at 17
        // and the tip at 32, section 20 gets 0.6 + 0.4 × 3 / 15 = 0.68.
        if (i < t.nose_start)
            factor = 0.6f;
        else if (i >= t.tip_start)
            factor = 1.0f;
        else
            factor = 0.6f + 0.4f * float(i - t.nose_start) / float(t.tip_start - t.nose_start);
        t.diameter[i] = d < g ? std::min(d + factor * a, g) : std::max(d - 2.0f * a, g);
    }
    // A burst sounds when the last closure has just opened while the nose passage is nearly shut;
    // with the nose open no burst is started.
    if (t.last_obstruction >= 0 && obstruction < 0 && t.nose_area[0] < 0.05f)
        startTransient(t.transients, t.last_obstruction);
    t.last_obstruction = obstruction;

    float &velum = t.nose_diameter[0];
    velum = velum < t.velum_target ? std::min(velum + 0.25f * a, t.velum_target)
                                   : std::max(velum - 0.1f * a, t.velum_target);
    t.nose_area[0] = velum * velum;
}

// The order matters: the coefficients are computed from the areas of the diameters that reshape
// has just moved.
void computeBlock(sp_data *sp, sp_voc *p) noexcept
{
    sp_voc_tract &t = p->tract;
    sp_voc_glottis &g = p->glottis;
    reshape(t);
    setUpReflections(t);
    // Breath noise fades as the voice gets tenser, from 0.06 at tenseness 0 to none at 1.
    const float aspiration = 0.2f * (1.0f - std::sqrt(g.tenseness)) * 0.3f;
    for (int i = 0; i < SP_VOC_BLOCK; ++i) {
        g.time_in_waveform += g.t;
        if (g.time_in_waveform > g.waveform_length) {
            // Keeping the overshoot stops the pitch from being rounded to whole samples. The old
            // length is subtracted before setUpWaveform replaces it with that of the current
            // frequency.
            g.time_in_waveform -= g.waveform_length;
            setUpWaveform(g);
        }
        const float x = g.time_in_waveform / g.waveform_length;
        float v = x > g.te ? (g.shift - std::exp(-g.epsilon * (x - g.te))) / g.delta
                           : g.e0 * std::exp(g.alpha * x) * std::sin(g.omega * x);
        const float r = static_cast<float>(sp_rand(sp)) / 2147483648.0f;
        v += aspiration * (2.0f * r - 1.0f);
        // The tube runs at twice the sample rate: both steps get the same source value, and their
        // lip and nose outputs are summed into one sample.
        tractStep(t, v, float(i) / SP_VOC_BLOCK);
        float sum = t.lip_output + t.nose_output;
        tractStep(t, v, (float(i) + 0.5f) / SP_VOC_BLOCK);
        sum += t.lip_output + t.nose_output;
        p->buffer[i] = 0.125f * sum;
    }
}

} // namespace

int sp_voc_create(sp_voc **p)
{
    return sp::detail::createRecord(p);
}
int sp_voc_destroy(sp_voc **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_voc_init(sp_data *sp, sp_voc *p)
{
    *p = sp_voc{};
    const float period = 1.0f / static_cast<float>(sp->sample_rate);
    sp_voc_glottis &g = p->glottis;
    g.freq = 140.0f;
    g.tenseness = 0.6f;
    g.time_in_waveform = 0.0f;
    g.t = period;
    setUpWaveform(g);

    sp_voc_tract &t = p->tract;
    t.n = SP_VOC_SECTIONS;
    for (int i = 0; i < t.n; ++i) {
        const float d = i < 7 ? 0.6f : i < 12 ? 1.1f : 1.5f;
        t.diameter[i] = t.rest_diameter[i] = t.target_diameter[i] = t.new_diameter[i] = d;
    }
    t.nose_length = SP_VOC_NOSE;
    t.nose_start = 17;
    t.tip_start = 32;
    for (int i = 0; i < t.nose_length; ++i) {
        const float d = 2.0f * float(i) / float(t.nose_length);
        // The nose widens from 0.4, is capped at 1.9 and narrows again towards the nostrils.
        t.nose_diameter[i] = std::min(d < 1.0f ? 0.4f + 1.6f * d : 0.5f + 1.5f * (2.0f - d), 1.9f);
    }
    t.velum_target = 0.01f;
    t.glottal_reflection = 0.75f;
    t.lip_reflection = -0.85f;
    t.last_obstruction = -1;
    t.movement_speed = 15.0f;
    for (int i = 0; i < t.nose_length; ++i)
        t.nose_area[i] = t.nose_diameter[i] * t.nose_diameter[i];
    setUpReflections(t);
    for (int i = 1; i < t.nose_length; ++i)
        t.nose_reflection[i] = (t.nose_area[i - 1] - t.nose_area[i]) / (t.nose_area[i - 1] + t.nose_area[i]);
    // Set only after the nose coefficients, which are thus based on a first diameter of 0.4. The
    // matching area stays at 0.16 until the first reshape.
    t.nose_diameter[0] = t.velum_target;
    t.block_time = float(SP_VOC_BLOCK) / static_cast<float>(sp->sample_rate);
    t.t = period;
    for (int i = 0; i < SP_VOC_TRANSIENTS; ++i) {
        t.transients.pool[i] = sp_voc_transient{};
        t.transients.pool[i].is_free = 1;
        // The id equals the index, so a finished burst can hand its slot back through next_free.
        t.transients.pool[i].id = i;
    }
    t.transients.root = nullptr;
    t.transients.size = 0;
    t.transients.next_free = 0;
    p->counter = 0;
    return SP_OK;
}
int sp_voc_compute(sp_data *sp, sp_voc *p, float *out) noexcept
{
    if (p->counter == 0)
        computeBlock(sp, p);
    *out = p->buffer[p->counter];
    p->counter = (p->counter + 1) % SP_VOC_BLOCK;
    return SP_OK;
}
int sp_voc_set_frequency(sp_voc *p, float freq) noexcept
{
    // 1 / f is the period: above 0 and at least two samples long.
    const float highest = 0.5f / p->glottis.t;
    // The inner fmax turns a NaN into 1. At a rate of 44100 the upper bound is 22050.
    p->glottis.freq = std::fmin(std::fmax(freq, 1.0f), highest);
    return SP_OK;
}
int sp_voc_set_tenseness(sp_voc *p, float tenseness) noexcept
{
    // Keeps the square root in computeBlock defined; a NaN becomes 0.
    p->glottis.tenseness = std::fmin(std::fmax(tenseness, 0.0f), 1.0f);
    return SP_OK;
}
int sp_voc_set_velum(sp_voc *p, float velum) noexcept
{
    p->tract.velum_target = velum;
    return SP_OK;
}
int sp_voc_set_diameters(sp_voc *, int blade_start, int lip_start, int tip_start, float *diameters,
                         float tongue_index, float tongue_diameter) noexcept
{
    // Equal tip and blade positions would divide by zero, and a non-finite value would spread into
    // the diameters; the old shape is kept and SP_OK returned.
    if (tip_start == blade_start || !std::isfinite(tongue_index) || !std::isfinite(tongue_diameter))
        return SP_OK;
    const float f = 2.0f + (tongue_diameter - 2.0f) / 1.5f;
    // Keeps the writes within SP_VOC_SECTIONS entries, which the array passed in must hold.
    const int first = std::clamp(blade_start, 0, SP_VOC_SECTIONS);
    const int end = std::clamp(lip_start, 0, SP_VOC_SECTIONS);
    for (int i = first; i < end; ++i) {
        // The angle is 0 at the tongue index, where the diameter becomes exactly f: a tongue
        // diameter of 3.5 gives f = 3. Away from there the cosine takes it back towards 1.5 and
        // beyond.
        const float t = 3.455751918948773f * (tongue_index - float(i)) / float(tip_start - blade_start);
        float c = (1.5f - f) * std::cos(t);
        // The edge sections are drawn closer to 1.5, which softens the step to their neighbours.
        if (i == lip_start - 1)
            c *= 0.8f;
        if (i == blade_start || i == lip_start - 2)
            c *= 0.94f;
        diameters[i] = 1.5f - c;
    }
    return SP_OK;
}
int sp_voc_set_tongue_shape(sp_voc *p, float tongue_index, float tongue_diameter) noexcept
{
    // Rewrites the targets of sections 10 to 38; the others keep theirs.
    return sp_voc_set_diameters(p, 10, 39, 32, p->tract.target_diameter, tongue_index, tongue_diameter);
}
int sp_voc_get_counter(sp_voc *p) noexcept
{
    return p->counter;
}

int sp_vocwrapper_create(sp_vocwrapper **p)
{
    if (sp::detail::createRecord(p) != SP_OK)
        return SP_NOT_OK;
    if (sp_voc_create(&(*p)->voc) != SP_OK) {
        // Gives the outer record back, so that a failure leaves no half-built wrapper.
        sp::detail::destroyRecord(p);
        return SP_NOT_OK;
    }
    return SP_OK;
}
int sp_vocwrapper_destroy(sp_vocwrapper **p)
{
    if (*p)
        sp_voc_destroy(&(*p)->voc);
    return sp::detail::destroyRecord(p);
}
int sp_vocwrapper_init(sp_data *sp, sp_vocwrapper *p)
{
    p->freq = 160.0f;
    p->tongue_position = 1.0f;
    p->tenseness = 0.6f;
    p->nasality = 0.0f;
    return sp_voc_init(sp, p->voc);
}
int sp_vocwrapper_compute(sp_data *sp, sp_vocwrapper *p, float *, float *out) noexcept
{
    // Shape targets are read only when a block is computed, so setting them at its start is
    // enough. Position 1 gives tongue index 28, and nasality 0 gives a velum of 0.01.
    if (sp_voc_get_counter(p->voc) == 0) {
        sp_voc_set_velum(p->voc, 0.01f + 0.8f * p->nasality);
        sp_voc_set_tongue_shape(p->voc, 12.0f + 16.0f * p->tongue_position, 3.5f * p->tongue_diameter);
    }
    sp_voc_set_frequency(p->voc, p->freq);
    sp_voc_set_tenseness(p->voc, p->tenseness);
    return sp_voc_compute(sp, p->voc, out);
}
