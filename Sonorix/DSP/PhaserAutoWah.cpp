#include "Sonorix/DSP/PhaserAutoWah.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int clampRate(int sampleRate) noexcept
{
    return std::clamp(sampleRate, 1, 192000);
}

} // namespace

// Auto-wah.

void buildUserInterfaceautowah(sp_autowah_dsp *dsp, sp::detail::ParameterList &ui) noexcept
{
    ui.slider("level", &dsp->level, 0.1f, 0.0f, 1.0f, 0.01f);
    ui.slider("wah", &dsp->wah, 0.0f, 0.0f, 1.0f, 0.01f);
    ui.slider("wet_dry", &dsp->wet_dry, 100.0f, 0.0f, 100.0f, 1.0f);
}

void instanceInitautowah(sp_autowah_dsp *dsp, int sample_rate) noexcept
{
    *dsp = sp_autowah_dsp{};
    dsp->wah = 0.0f;
    dsp->sample_rate = sample_rate;
    dsp->clamped_rate = clampRate(sample_rate);
    const float sr = static_cast<float>(dsp->clamped_rate);
    dsp->bandwidth_scale = 1413.72f / sr;
    dsp->e100 = std::exp(-100.0f / sr);
    dsp->e100_complement = 1.0f - dsp->e100;
    dsp->e10 = std::exp(-10.0f / sr);
    dsp->e10_complement = 1.0f - dsp->e10;
    dsp->frequency_scale = 2827.43f / sr;
    dsp->wet_dry = 100.0f;
    dsp->level = 0.1f;
}

void computeautowah(sp_autowah_dsp *dsp, int count, float **inputs, float **outputs) noexcept
{
    const float *input = inputs[0];
    float *output = outputs[0];
    const float wetDry = 0.01f * dsp->wet_dry;
    const float drive = wetDry * dsp->level;
    const float dry = 2.0f - dsp->wah - wetDry;
    for (int i = 0; i < count; ++i) {
        const float x = input[i];
        const float magnitude = std::fabs(x);
        dsp->peak[0] = std::max(magnitude, dsp->e10 * dsp->peak[1] + dsp->e10_complement * magnitude);
        dsp->envelope[0] = dsp->e100 * dsp->envelope[1] + dsp->e100_complement * dsp->peak[0];
        const float t = std::min(dsp->envelope[0], 1.0f);
        const float b = std::exp2(2.3f * t);
        const float d = std::exp2(2.0f * (1.0f - t) + 1.0f);
        const float c = 1.0f - dsp->bandwidth_scale * b / d;
        dsp->a1[0] = 0.999f * dsp->a1[1] + 0.001f * (-2.0f * c * std::cos(dsp->frequency_scale * b));
        dsp->a2[0] = 0.999f * dsp->a2[1] + 0.001f * (c * c);
        dsp->gain[0] = 0.999f * dsp->gain[1] + 0.0001f * std::exp2(2.0f * t);
        dsp->y[0] = drive * dsp->gain[0] * x - dsp->a1[0] * dsp->y[1] - dsp->a2[0] * dsp->y[2];
        float out = dsp->wah * (dsp->y[0] - dsp->y[1]) + dry * x;
        if (!std::isfinite(out) || !std::isfinite(dsp->y[0])) {
            // A non-finite gain would keep the filter at infinity for good.
            dsp->y[0] = 0.0f;
            out = 0.0f;
        }
        output[i] = out;
        dsp->peak[1] = dsp->peak[0];
        dsp->envelope[1] = dsp->envelope[0];
        dsp->a1[1] = dsp->a1[0];
        dsp->a2[1] = dsp->a2[0];
        dsp->gain[1] = dsp->gain[0];
        dsp->y[2] = dsp->y[1];
        dsp->y[1] = dsp->y[0];
    }
}

int sp_autowah_create(sp_autowah **p)
{
    return sp::detail::createRecord(p);
}
int sp_autowah_destroy(sp_autowah **p)
{
    if (*p)
        std::free((*p)->dsp);
    return sp::detail::destroyRecord(p);
}
int sp_autowah_init(sp_data *sp, sp_autowah *p)
{
    if (!p->dsp)
        p->dsp = static_cast<sp_autowah_dsp *>(std::calloc(1, sizeof(sp_autowah_dsp)));
    if (!p->dsp)
        return SP_NOT_OK;
    sp::detail::ParameterList ui(p->args, p->arg_count, 3);
    buildUserInterfaceautowah(p->dsp, ui);
    instanceInitautowah(p->dsp, sp->sample_rate);
    p->level = p->args[0];
    p->wah = p->args[1];
    p->wet_dry = p->args[2];
    return SP_OK;
}
int sp_autowah_compute(sp_data *, sp_autowah *p, float *in, float *out) noexcept
{
    if (!p->dsp) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    computeautowah(p->dsp, 1, &in, &out);
    return SP_OK;
}
