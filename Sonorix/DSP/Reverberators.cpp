/*
 * Two feedback-delay reverberators, each keeping its state in one heap block that init clears and
 * compute advances frame by frame. computejcrev sends the scaled input through three all-passes in
 * series, then four parallel combs whose values reach the outputs a frame later.
 * sp_zitarev_compute derives coefficients from the current parameters, runs eight delay lines, and
 * mixes their outputs into the lines' inputs for the next frame, then equalises the wet pair and
 * blends it with the dry input. In each block one counter addresses all the rings. Without a
 * block, compute writes silence and returns SP_NOT_OK.
 */
#include "Sonorix/DSP/Reverberators.hpp"

#include "Sonorix/DSP/ParameterClamp.hpp"
#include "Sonorix/DSP/ParameterList.hpp"
#include "Sonorix/DSP/Saturate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

/// A power-of-two line read `delay` samples behind its write position.
template <std::size_t Length, uint32_t Delay> struct Line {
    // Masking stands in for a modulo, which works only for a power of two; a delay of Length or
    // more would wrap onto a newer sample.
    static_assert((Length & (Length - 1)) == 0 && Delay < Length);
    std::array<float, Length> samples;
    float read; // last frame's read, which enters this frame

    /// Writes at `counter`; returns the value read last frame and reads this frame's.
    float exchange(float value, uint32_t counter) noexcept
    {
        // The old read leaves before the new one replaces it, so a value returns Delay + 1 frames
        // after its write: with Delay 36, a sample written at counter 0 is read at 36 and returned
        // at 37. The subtraction below may wrap; the index stays right because Length divides
        // 2^32.
        const float previous = read;
        samples[counter & (Length - 1)] = value;
        read = samples[(counter - Delay) & (Length - 1)];
        return previous;
    }
};

constexpr float kAllPassGain = 0.7f;
constexpr float kInputGain = 0.06f;
constexpr std::array<float, 4> kCombFeedback{0.802f, 0.773f, 0.753f, 0.733f};

} // namespace

// Holds plain floats and integers only, since the block comes from calloc and no constructor runs.
struct jcrev {
    Line<512, 346> allPass1;
    Line<128, 112> allPass2;
    Line<64, 36> allPass3;
    Line<2048, 1600> comb1;
    Line<2048, 1866> comb2;
    Line<4096, 2052> comb3;
    Line<4096, 2250> comb4;
    std::array<float, 4> combs; // last frame's comb values, which the outputs use
    uint32_t counter;
    int32_t sample_rate;
};

namespace {

/// w = input + g·r′ into the line; output r′ − g·w.
template <class L> float allPass(L &line, float input, uint32_t counter) noexcept
{
    // A steady input x settles at w = x / 0.3, and the output is then w − 0.7 · w = x, so the
    // stage spreads sound in time without changing its level.
    const float w = input + kAllPassGain * line.read;
    const float previous = line.exchange(w, counter);
    return previous - kAllPassGain * w;
}

template <class L> float comb(L &line, float input, float feedback, uint32_t counter) noexcept
{
    // The comb hands on c itself, undelayed; only the feedback part comes from the line. The
    // feedback must stay below 1 or the loop would grow.
    const float c = input + feedback * line.read;
    line.exchange(c, counter);
    return c;
}

} // namespace

void computejcrev(jcrev *dsp, int count, float **inputs, float **outputs) noexcept
{
    for (int i = 0; i < count; ++i) {
        const uint32_t d = dsp->counter;
        const float y1 = allPass(dsp->allPass1, kInputGain * inputs[0][i], d);
        const float y2 = allPass(dsp->allPass2, y1, d);
        const float s = allPass(dsp->allPass3, y2, d);
        // A reference, not a copy: both sums must be formed before the combs are overwritten
        // below.
        const std::array<float, 4> &c = dsp->combs;
        const float sum = c[0] + c[1] + c[2] + c[3];
        const float alternating = c[1] + c[3] - c[0] - c[2];
        outputs[0][i] = sum;
        outputs[1][i] = -sum;
        outputs[2][i] = alternating;
        outputs[3][i] = -alternating;
        dsp->combs = {comb(dsp->comb1, s, kCombFeedback[0], d), comb(dsp->comb2, s, kCombFeedback[1], d),
                      comb(dsp->comb3, s, kCombFeedback[2], d), comb(dsp->comb4, s, kCombFeedback[3], d)};
        dsp->counter = d + 1;
    }
}

int sp_jcrev_create(sp_jcrev **p)
{
    return sp::detail::createRecord(p);
}
int sp_jcrev_destroy(sp_jcrev **p)
{
    if (*p)
        std::free((*p)->dsp);
    return sp::detail::destroyRecord(p);
}
int sp_jcrev_init(sp_data *sp, sp_jcrev *p)
{
    // A repeated init drops the old block first, so dsp must be null or come from an earlier init.
    std::free(p->dsp);
    // calloc: every line, memory and the counter start at 0.
    p->dsp = static_cast<jcrev *>(std::calloc(1, sizeof(jcrev)));
    if (p->dsp == nullptr)
        return SP_NOT_OK;
    p->dsp->sample_rate = sp->sample_rate;
    return SP_OK;
}
int sp_jcrev_compute(sp_data *, sp_jcrev *p, float *in, float *out) noexcept
{
    if (p->dsp == nullptr) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // computejcrev writes four channels, so all four need storage although only the first is
    // passed on. &in serves as an array of one input channel.
    float outs[4];
    float *outputs[4] = {&outs[0], &outs[1], &outs[2], &outs[3]};
    computejcrev(p->dsp, 1, &in, outputs);
    *out = outs[0];
    return SP_OK;
}

// Zita network.

namespace {

struct ZitaDesign {
    float mainSeconds, diffuserSeconds;
    uint32_t mainLength, diffuserLength;
    bool fromRight;  // which delayed input the line takes
    float injection; // its weight
    float sign;      // diffuser sign
};
constexpr std::array<ZitaDesign, 8> kZitaLines{{
    {0.219991f, 0.019123f, 32768, 2048, true, -0.3f, 0.6f},
    {0.256891f, 0.027333f, 32768, 4096, true, -0.3f, 0.6f},
    {0.192303f, 0.029291f, 16384, 4096, true, 0.3f, 0.6f},
    {0.210389f, 0.024421f, 32768, 4096, true, 0.3f, 0.6f},
    {0.125f, 0.013458f, 16384, 2048, false, -0.3f, -0.6f},
    {0.127837f, 0.031604f, 16384, 4096, false, -0.3f, -0.6f},
    {0.174713f, 0.022904f, 16384, 4096, false, 0.3f, -0.6f},
    {0.153129f, 0.020346f, 16384, 2048, false, 0.3f, -0.6f},
}};
// Adds up to 206848 floats. instanceInitzitarev carves the same lengths out of the pool, so
// changing a length in the table resizes the pool with it.
constexpr std::size_t kZitaPool = [] {
    std::size_t n = 0;
    for (const ZitaDesign &d : kZitaLines)
        n += d.mainLength + d.diffuserLength;
    return n;
}();
// Holds up to 8191 samples of pre-delay, about 185 ms at 44.1 kHz.
constexpr uint32_t kInputLength = 8192;

// Hadamard rows: +1 or −1 per line a … h.
constexpr std::array<std::array<int8_t, 8>, 8> kHadamard{{
    {-1, 1, 1, -1, 1, -1, -1, 1},
    {1, 1, -1, -1, -1, -1, 1, 1},
    {1, -1, 1, -1, -1, 1, -1, 1},
    {-1, -1, -1, -1, 1, 1, 1, 1},
    {1, -1, -1, 1, 1, -1, -1, 1},
    {-1, -1, 1, 1, -1, -1, 1, 1},
    {-1, 1, -1, 1, -1, 1, -1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1},
}};

// main and diffuser point into the pool of the enclosing zitarev, so that block must stay where it
// was allocated; a byte copy would still use the old block's rings.
struct ZitaLineState {
    uint32_t mainMask, diffuserMask;
    uint32_t mainDelay, diffuserDelay;
    uint32_t mainOffset, diffuserOffset;
    float decay; // −6.90776 × Nm / SR
    float *main, *diffuser;
    float u, uPrevious; // the line's input from the mixing, and the one before
    float low;          // crossover low band
    float damped;       // damping filter output
    float z;            // diffuser read
};

struct Equaliser {
    float e1, e2;
};

} // namespace

struct zitarev {
    ZitaLineState lines[8];
    float inputLeft[kInputLength], inputRight[kInputLength];
    Equaliser eq[2][2]; // channel, section
    float gain, mix;    // smoothed, from 0
    float predelay, crossover_freq, low_release_time, mid_release_time, damping_freq, eq1_freq, eq1_level,
        eq2_freq, eq2_level, dry_wet_mix, level;
    int32_t sample_rate;
    int32_t clamped_rate;
    float twoPiOverRate, piOverRate, msToSamples;
    uint32_t counter;
    float pool[kZitaPool];
};

namespace {

float samplesOf(float seconds, float rate) noexcept
{
    return std::floor(seconds * rate + 0.5f);
}

void instanceInitzitarev(zitarev *dsp, int sampleRate) noexcept
{
    dsp->sample_rate = sampleRate;
    // At least 1, because sr is a divisor below; sample_rate keeps the value as given.
    dsp->clamped_rate = std::clamp(sampleRate, 1, 192000);
    const float sr = static_cast<float>(dsp->clamped_rate);
    float *pool = dsp->pool;
    for (std::size_t i = 0; i < kZitaLines.size(); ++i) {
        const ZitaDesign &d = kZitaLines[i];
        ZitaLineState &l = dsp->lines[i];
        l = ZitaLineState{};
        l.mainMask = d.mainLength - 1;
        l.diffuserMask = d.diffuserLength - 1;
        const float nm = samplesOf(d.mainSeconds, sr), nd = samplesOf(d.diffuserSeconds, sr);
        l.mainDelay = sp::detail::saturatingCast<uint32_t>(nm);
        l.diffuserDelay = sp::detail::saturatingCast<uint32_t>(nd);
        // The main ring covers only the part of nm that the diffuser does not. At 44100 Hz the
        // first line has nm = 9702 and nd = 843, giving offsets 8859 and 842. The diffuser offset
        // is one less than nd because z waits a frame before it is used.
        l.mainOffset = static_cast<uint32_t>(static_cast<int64_t>(nm - nd)) & l.mainMask;
        l.diffuserOffset = static_cast<uint32_t>(static_cast<int64_t>(nd - 1.0f)) & l.diffuserMask;
        // exp(decay / T) is the gain per pass that loses 60 dB in T seconds, as e^−6.90776 is
        // 0.001. With nm / sr = 0.22 and T = 2 it is about 0.468.
        l.decay = -6.90776f * nm / sr;
        l.main = pool;
        pool += d.mainLength;
        l.diffuser = pool;
        pool += d.diffuserLength;
    }
    std::fill(std::begin(dsp->pool), std::end(dsp->pool), 0.0f);
    std::fill(std::begin(dsp->inputLeft), std::end(dsp->inputLeft), 0.0f);
    std::fill(std::begin(dsp->inputRight), std::end(dsp->inputRight), 0.0f);
    for (auto &channel : dsp->eq)
        channel[0] = channel[1] = Equaliser{};
    dsp->gain = dsp->mix = 0.0f;
    dsp->counter = 0;
    dsp->twoPiOverRate = 6.28319f / sr;
    dsp->piOverRate = 3.14159f / sr;
    dsp->msToSamples = 0.001f * sr;
}

// Registers the parameters and stores their defaults, so another init discards settings made since
// the last one.
void buildUserInterfacezitarev(zitarev *dsp, sp::detail::ParameterList &ui) noexcept
{
    // No ranges are declared for these: each is given as its default alone.
    const auto slider = [&ui](const char *label, float *address, float init) {
        ui.slider(label, address, init, init, init, 0.0f);
    };
    slider("predelay", &dsp->predelay, 60.0f);
    slider("crossover_freq", &dsp->crossover_freq, 200.0f);
    slider("low_release_time", &dsp->low_release_time, 3.0f);
    slider("mid_release_time", &dsp->mid_release_time, 2.0f);
    slider("damping_freq", &dsp->damping_freq, 6000.0f);
    slider("eq1_freq", &dsp->eq1_freq, 315.0f);
    slider("eq1_level", &dsp->eq1_level, 0.0f);
    slider("eq2_freq", &dsp->eq2_freq, 1500.0f);
    slider("eq2_level", &dsp->eq2_level, 0.0f);
    slider("dry_wet_mix", &dsp->dry_wet_mix, 1.0f);
    slider("level", &dsp->level, 0.0f);
    dsp->predelay = 60.0f;
    dsp->crossover_freq = 200.0f;
    dsp->low_release_time = 3.0f;
    dsp->mid_release_time = 2.0f;
    dsp->damping_freq = 6000.0f;
    dsp->eq1_freq = 315.0f;
    dsp->eq1_level = 0.0f;
    dsp->eq2_freq = 1500.0f;
    dsp->eq2_level = 0.0f;
    dsp->dry_wet_mix = 1.0f;
    dsp->level = 0.0f;
}

// Where the formulas stay defined: a release of 0 makes exp(e / T) 0 and k / g 0 / 0; an
// infinite one makes 1 − g² 0; a crossover of 0 makes tan 0 and 1 / t infinite.
constexpr float kShortestRelease = 0.05f, kLongestRelease = 1000.0f;
constexpr float kLowestCrossover = 1.0f;
constexpr float kLevelLimit = 100.0f; // dB

// fmax returns the other operand when one is NaN, so a NaN time becomes the shortest release
// instead of entering the feedback loop.
float releaseTime(float t) noexcept
{
    return std::fmin(std::fmax(t, kShortestRelease), kLongestRelease);
}
// NaN falls to −100 dB; the linear gain stays within 1e−5 … 1e5, so its root can be a divisor.
float decibels(float db) noexcept
{
    return std::fmin(std::fmax(db, -kLevelLimit), kLevelLimit);
}

struct EqualiserCoefficients {
    float a, ke, ce;
};
// Coefficients of a second-order all-pass: ce places the frequency where the phase is half a turn,
// ke sets how wide that turn is. At 315 Hz, 0 dB and 44.1 kHz, w is about 0.045 and ke about
// 0.914.
EqualiserCoefficients equaliser(const zitarev *dsp, float frequency, float level) noexcept
{
    const float f = sp::detail::clampFrequency(frequency, static_cast<float>(dsp->clamped_rate));
    const float a = std::pow(10.0f, 0.05f * decibels(level));
    const float w = dsp->twoPiOverRate * f / std::sqrt(std::max(a, 0.0f));
    const float ke = (1.0f - w) / (1.0f + w);
    return {a, ke, -std::cos(dsp->twoPiOverRate * f) * (1.0f + ke)};
}

// ap is x through the all-pass. Far from the centre ap is close to x and so is the result; at the
// centre ap is −x and the result −a · x, so only that band takes the gain. At 0 dB the result is
// ap itself, flat in level.
float equalise(Equaliser &s, const EqualiserCoefficients &c, float x) noexcept
{
    const float e = x - (c.ke * s.e2 + c.ce * s.e1);
    const float ap = s.e2 + c.ce * s.e1 + c.ke * e;
    s.e2 = s.e1;
    s.e1 = e;
    return 0.5f * ((x + ap) + c.a * (ap - x));
}

} // namespace

sp::detail::ZitaLine sp::detail::zitaLine(const zitarev *dsp, int index) noexcept
{
    const ZitaLineState &l = dsp->lines[index];
    return {l.mainDelay, l.diffuserDelay, l.mainOffset, l.diffuserOffset};
}

int sp_zitarev_create(sp_zitarev **p)
{
    return sp::detail::createRecord(p);
}
int sp_zitarev_destroy(sp_zitarev **p)
{
    if (*p)
        std::free((*p)->dsp);
    return sp::detail::destroyRecord(p);
}
int sp_zitarev_init(sp_data *sp, sp_zitarev *p)
{
    if (!p->dsp)
        p->dsp = static_cast<zitarev *>(std::calloc(1, sizeof(zitarev)));
    if (!p->dsp)
        return SP_NOT_OK;
    sp::detail::ParameterList ui(p->args, p->arg_count, 11);
    buildUserInterfacezitarev(p->dsp, ui);
    instanceInitzitarev(p->dsp, sp->sample_rate);
    float **named[11] = {&p->predelay,         &p->crossover_freq, &p->low_release_time,
                         &p->mid_release_time, &p->damping_freq,   &p->eq1_freq,
                         &p->eq1_level,        &p->eq2_freq,       &p->eq2_level,
                         &p->dry_wet_mix,      &p->level};
    // The names follow the order of the slider calls, so the two lists must change together.
    for (int i = 0; i < 11; ++i)
        *named[i] = p->args[i];
    return SP_OK;
}

int sp_zitarev_compute(sp_data *, sp_zitarev *p, float *in_left, float *in_right, float *out_left,
                       float *out_right) noexcept
{
    zitarev *dsp = p->dsp;
    if (!dsp) {
        *out_left = *out_right = 0.0f;
        return SP_NOT_OK;
    }
    const float sr = static_cast<float>(dsp->clamped_rate);
    // Smoothing avoids clicks: each frame covers 0.1 % of the remaining distance, about 63 % after
    // 1000 frames. Both values start at 0, so the output fades in after init.
    dsp->gain = 0.999f * dsp->gain + 0.001f * std::pow(10.0f, 0.05f * decibels(dsp->level));
    dsp->mix = 0.999f * dsp->mix + 0.001f * std::fmin(std::fmax(dsp->dry_wet_mix, 0.0f), 1.0f);
    const float mid = releaseTime(dsp->mid_release_time), low = releaseTime(dsp->low_release_time);
    const float hc = std::cos(dsp->twoPiOverRate * sp::detail::clampFrequency(dsp->damping_freq, sr));
    const float crossover = std::fmax(sp::detail::clampFrequency(dsp->crossover_freq, sr), kLowestCrossover);
    // One-pole low-pass by the bilinear transform. At 200 Hz and 44.1 kHz, 1 / t is about 70.2,
    // the pole 0.972 and the input gain 0.014; 2 · inputGain / (1 − pole) is 1, so a steady signal
    // passes unchanged.
    const float t = std::tan(dsp->piOverRate * crossover);
    const float pole = (1.0f / t - 1.0f) / (1.0f / t + 1.0f);
    const float inputGain = 1.0f / (1.0f / t + 1.0f);
    const EqualiserCoefficients eq1 = equaliser(dsp, dsp->eq1_freq, dsp->eq1_level);
    const EqualiserCoefficients eq2 = equaliser(dsp, dsp->eq2_freq, dsp->eq2_level);

    const uint32_t d = dsp->counter;
    const float xl = *in_left, xr = *in_right;
    // Written before the reads below, so a pre-delay of 0 returns this frame's input. 60 ms at
    // 44.1 kHz is about 2646 samples.
    dsp->inputLeft[d & (kInputLength - 1)] = xl;
    dsp->inputRight[d & (kInputLength - 1)] = xr;
    const uint32_t pre = sp::detail::saturatingCast<uint32_t>(dsp->msToSamples * dsp->predelay);
    const float dl = dsp->inputLeft[(d - pre) & (kInputLength - 1)];
    const float dr = dsp->inputRight[(d - pre) & (kInputLength - 1)];

    float outputs[8];
    for (std::size_t i = 0; i < 8; ++i) {
        ZitaLineState &l = dsp->lines[i];
        const ZitaDesign &design = kZitaLines[i];
        // g is the gain per pass for the middle band, k for the band below the crossover.
        const float g = std::exp(l.decay / mid), k = std::exp(l.decay / low);
        l.low = pole * l.low + inputGain * (l.u + l.uPrevious);
        const float a = 1.0f - g * g;
        const float b = 1.0f - hc * g * g;
        // hc is at most 1, so b / a is at least 1 and the max only absorbs rounding. The pole b /
        // a − r brings the gain at damping_freq to g², which halves the release time there.
        const float r = std::sqrt(std::max(b * b / (a * a) - 1.0f, 0.0f));
        // At low frequencies l.low equals l.u, so the last bracket is k / g · u and the total gain
        // k; far above the crossover l.low fades and g remains.
        l.damped = (b / a - r) * l.damped + g * (r + 1.0f - b / a) * ((k / g - 1.0f) * l.low + l.u);
        // 0.353553 is 1 / √8, which offsets the eight-way sums below so that mixing adds no
        // energy. The 1e-20 keeps a decaying line out of the slow denormal range.
        l.main[d & l.mainMask] = 0.353553f * l.damped + 1e-20f;
        const float m = l.main[(d - l.mainOffset) & l.mainMask];
        const float w = m + design.sign * l.z + design.injection * (design.fromRight ? dr : dl);
        l.diffuser[d & l.diffuserMask] = w;
        const float zPrevious = l.z;
        l.z = l.diffuser[(d - l.diffuserOffset) & l.diffuserMask];
        outputs[i] = zPrevious - design.sign * w;
    }
    float rows[8];
    // Runs only once all eight outputs exist, so every line's next input comes from the same
    // frame. uPrevious must take u before the new sum replaces it.
    for (std::size_t row = 0; row < 8; ++row) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < 8; ++i)
            sum += kHadamard[row][i] > 0 ? outputs[i] : -outputs[i];
        rows[row] = sum;
        dsp->lines[row].uPrevious = dsp->lines[row].u;
        dsp->lines[row].u = sum;
    }
    // Left comes to 0.74 · (−o0 − o1 + o6 + o7) and right to 0.74 · (−o2 − o3 + o4 + o5): the
    // sides share no line, and each takes two lines fed from either input.
    const float wetLeft = 0.37f * (rows[3] + rows[5]);
    const float wetRight = 0.37f * (rows[3] - rows[5]);
    const float eqLeft = equalise(dsp->eq[0][1], eq2, equalise(dsp->eq[0][0], eq1, wetLeft));
    const float eqRight = equalise(dsp->eq[1][1], eq2, equalise(dsp->eq[1][0], eq1, wetRight));
    *out_left = dsp->gain * ((1.0f - dsp->mix) * xl + dsp->mix * eqLeft);
    *out_right = dsp->gain * ((1.0f - dsp->mix) * xr + dsp->mix * eqRight);
    dsp->counter = d + 1;
    return SP_OK;
}
