/*
 * Runs eight delay lines cut from one allocation. Each frame sums the filtered outputs the lines
 * kept from the frame before, adds that sum to the inputs and feeds the result to the lines, so
 * they hear one another one frame late. A line writes, reads between samples, filters, and counts
 * down to its next random delay. Init must succeed before compute runs; clear reuses the allocated
 * lines and restarts the same random sequence.
 */
#include "Sonorix/DSP/CostelloReverb.hpp"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

struct LineParameters {
    float delay;     // s
    float variation; // s, of the random delay-time wander
    float rate;      // Hz, of the random segments
    // Start value of the line's integer random state, restored by every clear.
    float seed;
};

constexpr LineParameters kLineParameters[SP_REVSC_LINES] = {
    {2473.0f / 44100.0f, 0.0010f, 3.100f, 1966.0f},  {2767.0f / 44100.0f, 0.0011f, 3.500f, 29491.0f},
    {3217.0f / 44100.0f, 0.0017f, 1.110f, 22937.0f}, {3557.0f / 44100.0f, 0.0006f, 3.973f, 9830.0f},
    {3907.0f / 44100.0f, 0.0010f, 2.341f, 20643.0f}, {4127.0f / 44100.0f, 0.0011f, 1.897f, 22937.0f},
    {2143.0f / 44100.0f, 0.0017f, 0.891f, 29491.0f}, {1933.0f / 44100.0f, 0.0006f, 3.221f, 14417.0f},
};

// With 28 fractional bits an int32_t still has room for whole samples below 8, enough for a
// fraction plus an increment of about one sample.
constexpr int32_t kFracOne = 1 << 28;
constexpr int32_t kFracMask = kFracOne - 1;
constexpr float kFracScale = 1.0f / static_cast<float>(kFracOne);
constexpr float kSeedScale = 1.0f / 32768.0f;
constexpr float kOutputGain = 0.35f;
constexpr float kJunctionGain = 0.25f;

// Room for the longest delay at a mod_depth of 1, with a margin on the variation, 16 spare samples
// and rounding. The first line at 44100 Hz: 2473 + 49.6 + 16.5 gives 2539 samples. Init relies on
// equal results from both of its calls per line.
int32_t lineSize(const LineParameters &line, float sampleRate)
{
    const float longest = line.delay + 1.125f * line.variation;
    return static_cast<int32_t>(longest * sampleRate + 16.5f);
}

/// Picks the next random delay and sets the read increment that glides to it over the segment.
void startSegment(const sp_revsc *p, sp_revsc_line &line, const LineParameters &params) noexcept
{
    // Keeps the low 16 bits of the product and reads them as signed: 1966 becomes -17633. The
    // state therefore stays within ±32768 and the next product fits an int32_t.
    line.seed = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(line.seed * 15625 + 1)));
    line.seg_count = static_cast<int32_t>(p->sr / params.rate + 0.5f);

    // The present delay is the distance from the read point to the write point. It is negative
    // when the write point has wrapped and the read point has not, hence the added line size.
    float current = static_cast<float>(line.write_pos) -
                    (static_cast<float>(line.read_pos) + static_cast<float>(line.read_frac) * kFracScale);
    while (current < 0.0f) {
        current += static_cast<float>(line.size);
    }
    current /= p->sr;
    const float next =
        params.delay + static_cast<float>(line.seed) * params.variation * kSeedScale * p->mod_depth;
    // A step of 1 keeps the delay constant. To shorten it by 10 samples over a segment of 1000,
    // the read point must move 1.01 samples per frame.
    const float step = (current - next) / static_cast<float>(line.seg_count) * p->sr + 1.0f;
    line.read_frac_inc = static_cast<int32_t>(step * static_cast<float>(kFracOne) + 0.5f);
}

float sampleAt(const sp_revsc_line &line, int32_t index) noexcept
{
    // One correction is enough because readLine asks for indices from read_pos - 1 to read_pos + 2
    // only.
    if (index < 0) {
        index += line.size;
    } else if (index >= line.size) {
        index -= line.size;
    }
    return line.buf[index];
}

/// Cubic interpolation between the samples at read_pos and read_pos + 1.
float readLine(const sp_revsc_line &line) noexcept
{
    // Weights of the cubic through four neighbouring samples. At f = 0 the result is s0; at f =
    // 0.5 the samples weigh -1/16, 9/16, 9/16 and -1/16.
    const float f = static_cast<float>(line.read_frac) * kFracScale;
    const float a2 = static_cast<float>(static_cast<double>(f * f - 1.0f) * (1.0 / 6.0));
    float a1 = (f + 1.0f) * 0.5f;
    const float am1 = a1 - 1.0f - a2;
    const float a0 = 3.0f * a2 - f;
    a1 -= 3.0f * a2;

    const int32_t i = line.read_pos;
    float sm1, s0, s1, s2;
    if (i > 0 && i < line.size - 2) {
        const float *s = line.buf + i;
        sm1 = s[-1];
        s0 = s[0];
        s1 = s[1];
        s2 = s[2];
    } else {
        sm1 = sampleAt(line, i - 1);
        s0 = sampleAt(line, i);
        s1 = sampleAt(line, i + 1);
        s2 = sampleAt(line, i + 2);
    }
    return (am1 * sm1 + a0 * s0 + a1 * s1 + a2 * s2) * f + s0;
}

/// Writes one sample into the line and reads its damped, fed-back output.
float runLine(const sp_revsc *p, sp_revsc_line &line, const LineParameters &params, float feed,
              float feedback, float damp) noexcept
{
    // The line receives the junction sum plus input, less its own previous output.
    line.buf[line.write_pos] = feed - line.state;
    if (++line.write_pos >= line.size) {
        line.write_pos = 0;
    }

    // Whole samples gathered in the fraction move into read_pos before the read, so readLine gets
    // a fraction below 1.
    if (line.read_frac >= kFracOne) {
        line.read_pos += line.read_frac >> 28;
        line.read_frac &= kFracMask;
        if (line.read_pos >= line.size) {
            line.read_pos -= line.size;
        }
    }
    float v = readLine(line);
    line.read_frac += line.read_frac_inc;

    v *= feedback;
    // One-pole low-pass: a damp of 0 passes v unchanged, a damp near 1 holds the old state.
    v = (line.state - v) * damp + v;
    line.state = v;

    // The fraction may exceed one sample here; startSegment counts it in, so the measured delay is
    // still right.
    if (--line.seg_count <= 0) {
        startSegment(p, line, params);
    }
    return v;
}

} // namespace

int sp_revsc_create(sp_revsc **p)
{
    return sp::detail::createRecord(p);
}

int sp_revsc_destroy(sp_revsc **p)
{
    if (*p && (*p)->mem.data) {
        sp_auxdata_free(&(*p)->mem);
    }
    return sp::detail::destroyRecord(p);
}

int sp_revsc_init(sp_data *sp, sp_revsc *p)
{
    p->feedback = 0.97f;
    p->cutoff = 10000.0f;
    p->mod_depth = 1.0f;
    p->damp = 1.0f;
    // Differs from the default cutoff, which makes the first compute work out damp.
    p->prev_cutoff = 0.0f;
    p->sr = static_cast<float>(sp->sample_rate);
    p->ready = 0;
    if (p->mem.data) {
        sp_auxdata_free(&p->mem);
        p->mem = {};
    }
    if (sp->sample_rate < 1) {
        return SP_NOT_OK;
    }

    uint64_t total = 0;
    for (const auto &params : kLineParameters) {
        total += static_cast<uint64_t>(lineSize(params, p->sr));
    }
    if (sp_auxdata_alloc(&p->mem, total * sizeof(float)) != SP_OK) {
        p->mem = {};
        return SP_NOT_OK;
    }

    // Hands out consecutive slices in the order and sizes just summed, so the lines fill the
    // allocation exactly.
    float *buf = static_cast<float *>(p->mem.data);
    for (int n = 0; n < SP_REVSC_LINES; ++n) {
        sp_revsc_line &line = p->lines[n];
        line.buf = buf;
        line.size = lineSize(kLineParameters[n], p->sr);
        buf += line.size;
    }
    sp_revsc_clear(p);
    p->ready = 1;
    return SP_OK;
}

void sp_revsc_clear(sp_revsc *p) noexcept
{
    if (!p->mem.data) {
        return;
    }
    for (int n = 0; n < SP_REVSC_LINES; ++n) {
        const LineParameters &params = kLineParameters[n];
        sp_revsc_line &line = p->lines[n];
        line.write_pos = 0;
        line.seed = static_cast<int32_t>(params.seed + 0.5f);

        const float wander = static_cast<float>(line.seed) * params.variation * kSeedScale;
        // Writing starts at 0, so a read point this far before the line's end lies one delay
        // behind it. The positions must be set before startSegment, which measures the delay from
        // them and then advances the seed.
        const float start = static_cast<float>(line.size) - (params.delay + wander * p->mod_depth) * p->sr;
        line.read_pos = static_cast<int32_t>(start);
        line.read_frac = static_cast<int32_t>(
            (start - static_cast<float>(line.read_pos)) * static_cast<float>(kFracOne) + 0.5f);
        startSegment(p, line, params);
        line.state = 0.0f;
        std::memset(line.buf, 0, static_cast<size_t>(line.size) * sizeof(float));
    }
}

int sp_revsc_compute(sp_data *, sp_revsc *p, float *in_left, float *in_right, float *out_left,
                     float *out_right) noexcept
{
    if (p->ready < 1) {
        return SP_NOT_OK;
    }
    if (p->cutoff != p->prev_cutoff) {
        p->prev_cutoff = p->cutoff;
        // A cutoff of a quarter of the sample rate gives b = 2 and damp = 2 - √3, about 0.268; a
        // cutoff of 0 gives damp = 1.
        const double b = 2.0 - std::cos(2.0 * std::numbers::pi * p->cutoff / p->sr);
        p->damp = static_cast<float>(b - std::sqrt(b * b - 1.0));
    }

    float junction = 0.0f;
    // Summed before any line runs, because runLine overwrites the states.
    for (const auto &line : p->lines) {
        junction += line.state;
    }
    junction *= kJunctionGain;

    // Even lines carry the left channel, odd lines the right.
    const float feedback = p->feedback, damp = p->damp;
    // Both inputs are read before either output is written, so the output pointers may equal the
    // input pointers.
    const float feedLeft = junction + *in_left, feedRight = junction + *in_right;
    float left = 0.0f, right = 0.0f;
    for (int n = 0; n < SP_REVSC_LINES; n += 2) {
        left += runLine(p, p->lines[n], kLineParameters[n], feedLeft, feedback, damp);
        right += runLine(p, p->lines[n + 1], kLineParameters[n + 1], feedRight, feedback, damp);
    }
    *out_left = kOutputGain * left;
    *out_right = kOutputGain * right;
    return SP_OK;
}
