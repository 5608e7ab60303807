/*
 * Runs a stereo phaser and a mono auto-wah, each as a state object wrapped in a small record. Init
 * allocates the object on first use, registers its parameter addresses, sets the defaults and
 * copies the addresses to the record's named pointers, through which callers later write. Each
 * wrapper compute hands one frame to the block routine, which re-reads the parameters, so a write
 * takes effect on the next sample. Filter and LFO history stays in the object between calls, so
 * init must succeed before compute can give sound.
 */
#include "Sonorix/DSP/PhaserAutoWah.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Every per-sample constant divides by this rate, so 0 or a negative rate counts as 1. A rate
// above 192000 is tuned as if it were 192000.
int clampRate(int sampleRate) noexcept
{
    return std::clamp(sampleRate, 1, 192000);
}

} // namespace

// Phaser.

void instanceInitphaser(sp_phaser_dsp *dsp, int sample_rate) noexcept
{
    *dsp = sp_phaser_dsp{}; // flags, stages, outputs and the LFO at 0
    // The defaults passed at registration are discarded by ParameterList, so these assignments are
    // what take effect; keep the two sets equal by hand.
    dsp->level = 0.0f;
    dsp->VibratoMode = 0.0f;
    dsp->depth = 1.0f;
    dsp->sample_rate = sample_rate;
    dsp->clamped_rate = clampRate(sample_rate);
    dsp->sample_period = 1.0f / static_cast<float>(dsp->clamped_rate);
    dsp->Notch_width = 1000.0f;
    dsp->NotchFreq = 1.5f;
    dsp->MinNotch1Freq = 100.0f;
    dsp->MaxNotch1Freq = 800.0f;
    dsp->lfo_scale = 0.10472f / static_cast<float>(dsp->clamped_rate);
    dsp->lfobpm = 30.0f;
    dsp->feedback_gain = 0.0f;
    dsp->invert = 0.0f;
}

void computephaser(sp_phaser_dsp *dsp, int count, float **inputs, float **outputs) noexcept
{
    // Decibels to linear gain: 0 gives 1, −60 gives 0.001.
    const float gl = std::pow(10.0f, 0.05f * dsp->level);
    // Vibrato mode sets the dry gain to 0 and leaves only the swept signal. Otherwise depth 1
    // mixes dry and wet at one half each. The switches are truncated, so 0.9 still counts as off.
    const float a = std::trunc(dsp->VibratoMode) != 0.0f ? 1.0f : 0.5f * dsp->depth;
    const float q = std::trunc(dsp->invert) != 0.0f ? -a : a;
    // Pole radius of the stages: a wider notch pulls the poles inwards. A width of 1000 at 48000
    // Hz gives about 0.937.
    const float r = std::exp(dsp->sample_period * (-3.14159f * dsp->Notch_width));
    const float m = -2.0f * r;
    const float r2 = r * r;
    const float w = dsp->lfo_scale * dsp->lfobpm;
    const float sw = std::sin(w), cw = std::cos(w);
    const float omega0 = 6.28319f * dsp->MinNotch1Freq;
    // A maximum below the minimum makes the span 0, which holds the sweep at the minimum instead
    // of reversing it.
    const float span = 0.5f * (6.28319f * std::max(dsp->MaxNotch1Freq, dsp->MinNotch1Freq) - omega0);
    const float r1 = dsp->NotchFreq;
    const float ratios[4] = {r1, r1 * r1, r1 * r1 * r1, r1 * r1 * r1 * r1};
    const float dryGain = gl * (1.0f - a);

    for (int i = 0; i < count; ++i) {
        dsp->first[0] = 1;
        // The LFO is a rotation by w radians a sample: 30 bpm at 48000 Hz takes 96000 samples, or
        // 2 s, a turn. On the first frame first[1] is still 0, which adds the 1 that starts the
        // cosine.
        dsp->sine[0] = sw * dsp->cosine[1] + cw * dsp->sine[1];
        dsp->cosine[0] = cw * dsp->cosine[1] - sw * dsp->sine[1] + static_cast<float>(1 - dsp->first[1]);
        const float sweeps[2] = {omega0 + span * (1.0f - dsp->sine[0]),
                                 omega0 + span * (1.0f - dsp->cosine[0])};
        for (int ch = 0; ch < 2; ++ch) {
            const float x = inputs[ch][i];
            float(&v)[4][3] = dsp->stage[ch];
            float c[4];
            // Each stage sits a further factor of NotchFreq above the sweep: with 1.5, a sweep at
            // 100 Hz puts them at 150, 225, 337.5 and 506.25 Hz.
            for (int k = 0; k < 4; ++k)
                c[k] = std::cos(dsp->sample_period * ratios[k] * sweeps[ch]);
            v[0][0] = gl * x + dsp->feedback_gain * dsp->chain[ch][1] - (m * c[0] * v[0][1] + r2 * v[0][2]);
            // Each stage is an all-pass: the numerator of stage k − 1 and the poles of stage k are
            // folded into one line, so v[k − 1][0] must be computed first. The notches appear when
            // the result is mixed with the dry signal.
            for (int k = 1; k < 4; ++k)
                v[k][0] = m * (c[k - 1] * v[k - 1][1] - c[k] * v[k][1]) + r2 * (v[k - 1][0] - v[k][2]) +
                          v[k - 1][2];
            float y = r2 * v[3][0] + m * c[3] * v[3][1] + v[3][2];
            float out = dryGain * x + q * y;
            if (!std::isfinite(out) || !std::isfinite(y)) {
                // Feedback at or above 1 runs away: start the channel again from silence.
                for (auto &s : v)
                    s[0] = s[1] = s[2] = 0.0f;
                // Also empties the feedback memory, which is loaded from y below.
                y = 0.0f;
                out = 0.0f;
                // A non-finite rate leaves NaN in the LFO, which would silence every frame after.
                if (!std::isfinite(dsp->sine[0]) || !std::isfinite(dsp->cosine[0])) {
                    dsp->sine[0] = 0.0f;
                    dsp->cosine[0] = 1.0f;
                }
            }
            // The left output is written before the right input is read, so a channel may run in
            // place but out_left must not share memory with in_right.
            outputs[ch][i] = out;
            for (auto &s : v) {
                s[2] = s[1];
                s[1] = s[0];
            }
            dsp->chain[ch][0] = y;
            dsp->chain[ch][1] = y;
        }
        dsp->sine[1] = dsp->sine[0];
        dsp->cosine[1] = dsp->cosine[0];
        dsp->first[1] = dsp->first[0];
    }
}

int sp_phaser_create(sp_phaser **p)
{
    return sp::detail::createRecord(p);
}
int sp_phaser_destroy(sp_phaser **p)
{
    // The record holds the pointer to the object, so the object goes first.
    if (*p)
        std::free((*p)->dsp);
    return sp::detail::destroyRecord(p);
}
int sp_phaser_init(sp_data *sp, sp_phaser *p)
{
    // A repeated init reuses the object, so its parameter addresses do not change; its state and
    // settings do go back to the defaults.
    if (!p->dsp)
        p->dsp = static_cast<sp_phaser_dsp *>(std::calloc(1, sizeof(sp_phaser_dsp)));
    if (!p->dsp)
        return SP_NOT_OK;
    sp::detail::ParameterList ui(p->args, p->arg_count, 10);
    buildUserInterfacephaser(p->dsp, ui);
    instanceInitphaser(p->dsp, sp->sample_rate);
    // Must follow the registration order in buildUserInterfacephaser, since args is matched by
    // position alone.
    float **named[10] = {&p->MaxNotch1Freq, &p->MinNotch1Freq, &p->Notch_width,   &p->NotchFreq,
                         &p->VibratoMode,   &p->depth,         &p->feedback_gain, &p->invert,
                         &p->level,         &p->lfobpm};
    for (int i = 0; i < 10; ++i)
        *named[i] = p->args[i];
    return SP_OK;
}
int sp_phaser_compute(sp_data *, sp_phaser *p, float *in_left, float *in_right, float *out_left,
                      float *out_right) noexcept
{
    if (!p->dsp) {
        *out_left = *out_right = 0.0f;
        return SP_NOT_OK;
    }
    float *inputs[2] = {in_left, in_right};
    float *outputs[2] = {out_left, out_right};
    computephaser(p->dsp, 1, inputs, outputs);
    return SP_OK;
}

// Auto-wah.

void buildUserInterfaceautowah(sp_autowah_dsp *dsp, sp::detail::ParameterList &ui) noexcept
{
    // sp_autowah_init picks these up by index, so the order here is binding.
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
    // One-pole smoothing with a time constant of 10 ms, and of 100 ms for e10. Each complement
    // keeps the gain for a steady input at 1.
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
        // The maximum makes the peak jump up at once and fall slowly; the envelope then rounds off
        // the jump.
        dsp->peak[0] = std::max(magnitude, dsp->e10 * dsp->peak[1] + dsp->e10_complement * magnitude);
        dsp->envelope[0] = dsp->e100 * dsp->envelope[1] + dsp->e100_complement * dsp->peak[0];
        // Capping at 1 bounds the sweep: from t = 0 to 1, b runs from 1 to about 4.92, moving the
        // centre from about 450 to 2216 Hz, while d falls from 8 to 2 and so widens the band.
        const float t = std::min(dsp->envelope[0], 1.0f);
        const float b = std::exp2(2.3f * t);
        const float d = std::exp2(2.0f * (1.0f - t) + 1.0f);
        const float c = 1.0f - dsp->bandwidth_scale * b / d;
        // The coefficients glide towards their targets over about 1000 samples, so the envelope
        // cannot make them jump.
        dsp->a1[0] = 0.999f * dsp->a1[1] + 0.001f * (-2.0f * c * std::cos(dsp->frequency_scale * b));
        dsp->a2[0] = 0.999f * dsp->a2[1] + 0.001f * (c * c);
        // The input factor is a tenth of 1 − 0.999, so the gain settles at 0.1 · 2^(2t): 0.1 for
        // silence, 0.4 at full envelope.
        dsp->gain[0] = 0.999f * dsp->gain[1] + 0.0001f * std::exp2(2.0f * t);
        dsp->y[0] = drive * dsp->gain[0] * x - dsp->a1[0] * dsp->y[1] - dsp->a2[0] * dsp->y[2];
        // The difference of successive outputs removes any constant part. With wet_dry at 100, wah
        // 0 passes the input unchanged and wah 1 leaves only the filter.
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
        // Oldest first: y[2] must take y[1] before y[1] is overwritten.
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
