#include "Sonorix/DSP/Reverberators.hpp"

#include <array>
#include <cstdlib>
#include <new>

namespace {

/// A power-of-two line read `delay` samples behind its write position.
template <std::size_t Length, uint32_t Delay> struct Line {
    static_assert((Length & (Length - 1)) == 0 && Delay < Length);
    std::array<float, Length> samples;
    float read; // last frame's read, which enters this frame

    /// Writes at `counter`; returns the value read last frame and reads this frame's.
    float exchange(float value, uint32_t counter) noexcept
    {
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
    const float w = input + kAllPassGain * line.read;
    const float previous = line.exchange(w, counter);
    return previous - kAllPassGain * w;
}

template <class L> float comb(L &line, float input, float feedback, uint32_t counter) noexcept
{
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
    float outs[4];
    float *outputs[4] = {&outs[0], &outs[1], &outs[2], &outs[3]};
    computejcrev(p->dsp, 1, &in, outputs);
    *out = outs[0];
    return SP_OK;
}
