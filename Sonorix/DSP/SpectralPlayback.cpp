/*
 * Plays a sound table through overlapping windowed spectra, so that speed and pitch come apart.
 * The phase-locked vocoder reads the table wherever its time field points and carries phase on
 * from one frame to the next; the extreme stretch creeps through the table by itself and gives
 * each bin a random phase. In both, init sizes the buffers and sets the table pointer last, and
 * compute hands out one sample per call, building a new frame only when the previous one has been
 * used up. Compute refuses to run while the table pointer is null.
 */
#include "Sonorix/DSP/SpectralPlayback.hpp"

#include "Sonorix/DSP/Saturate.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

float *floats(sp_auxdata &aux) noexcept
{
    return static_cast<float *>(aux.data);
}

bool usableTable(const sp_ftbl *ft) noexcept
{
    return ft && ft->table && ft->size > 0;
}

/// x wrapped into 0 … L − 1 for any finite x.
uint64_t wrapIndex(double x, uint64_t L) noexcept
{
    if (x >= 0.0 && x < double(L)) // inside already, as nearly every read is: fmod would return x
        return static_cast<uint64_t>(x);
    double r = std::fmod(x, double(L));
    if (r < 0.0)
        r += double(L);
    const uint64_t i = static_cast<uint64_t>(r);
    // Adding L to a tiny negative remainder can round up to L itself: -1e-20 with L = 1000 gives
    // 1000.0, which must become index 0 and not read past the table.
    return i < L ? i : 0;
}

float finiteOr0(float x) noexcept
{
    return std::isfinite(x) ? x : 0.0f;
}

/// √(x² + y²) through double precision, where the squares are exact, as the library's hypotf
/// does it, without the call.
float magnitude(float x, float y) noexcept
{
    return static_cast<float>(std::sqrt(double(x) * double(x) + double(y) * double(y)));
}

/// The frame's start, one hop grid step: like subtracting or adding the length until it
/// lies in 1 … L, in one step however far away the position is.
double frameStart(float time, double sampleRate, int hop, double L) noexcept
{
    // Truncating to whole hops means the time field moves the frame in hop steps: with a hop of
    // 256, a time worth 1000 samples gives 3 steps and a start of 768.
    double steps = std::trunc(double(time) * sampleRate / double(hop));
    if (!std::isfinite(steps))
        steps = 0.0;
    double s = double(hop) * steps;
    if (s > L) {
        s = std::fmod(s, L);
        if (s <= 0.0)
            s += L;
    }
    // Zero and negative starts come round from the end. A start of 0 with L = 1000 becomes -1,
    // then 999, then 1000, which wrapIndex reads as index 0.
    if (s < 1.0) {
        s = std::fmod(s - 1.0, L);
        if (s < 0.0)
            s += L;
        s += 1.0;
    }
    return s;
}

// The position is wrapped before the read, so it may lie any finite distance outside the table.
// The last sample has no right-hand neighbour and is returned as it stands, not blended with the
// first.
float readLinear(const sp_ftbl *ft, double position, double fraction) noexcept
{
    const uint64_t a = wrapIndex(position, ft->size);
    const float *t = ft->table;
    float v = t[a];
    if (a + 1 < ft->size)
        v += float(fraction) * (t[a + 1] - t[a]);
    return v;
}

} // namespace

// Phase-locked vocoder.

int sp_mincer_create(sp_mincer **p)
{
    return sp::detail::createRecord(p);
}

int sp_mincer_destroy(sp_mincer **p)
{
    if (*p) {
        sp_mincer *m = *p;
        for (sp_auxdata *aux : {&m->out_frames, &m->win, &m->bwin, &m->fwin, &m->prev, &m->frame_pos})
            sp_auxdata_free(aux);
        sp_fft_destroy(&m->fft);
    }
    return sp::detail::destroyRecord(p);
}

int sp_mincer_init(sp_data *, sp_mincer *p, sp_ftbl *ft, int fft_size)
{
    p->ft = nullptr; // a refused record computes silence
    if (!usableTable(ft) || fft_size < 4 || !std::has_single_bit(static_cast<unsigned>(fft_size)) ||
        fft_size > (1 << 24))
        return SP_NOT_OK;
    const int N = fft_size;
    // Sizes are worked out in 64 bits. The largest count, 4 * 2^24, still fits an int before it
    // gets here.
    const auto bytes = [](int count) { return uint64_t(count) * sizeof(float); };
    if (sp_auxdata_alloc(&p->out_frames, bytes(4 * N)) != SP_OK ||
        sp_auxdata_alloc(&p->win, bytes(N)) != SP_OK || sp_auxdata_alloc(&p->bwin, bytes(N + 2)) != SP_OK ||
        sp_auxdata_alloc(&p->fwin, bytes(N + 2)) != SP_OK ||
        sp_auxdata_alloc(&p->prev, bytes(N + 2)) != SP_OK ||
        sp_auxdata_alloc(&p->frame_pos, 4 * sizeof(int32_t)) != SP_OK)
        return SP_NOT_OK;
    // The transform takes the base-two logarithm of the size: 1024 has a bit width of 11, so 10 is
    // passed.
    sp_fft_init(&p->fft, std::bit_width(static_cast<unsigned>(N)) - 1);
    if (p->fft.M < 0)
        return SP_NOT_OK;
    float *win = floats(p->win);
    for (int i = 0; i < N; ++i)
        win[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(N)));
    auto *pos = static_cast<int32_t *>(p->frame_pos.data);
    for (int k = 0; k < 4; ++k)
        pos[k] = k * N;
    p->time = 0.0f;
    p->amp = 1.0f;
    p->pitch = 1.0f;
    p->lock = 1.0f;
    p->fft_size = float(N);
    p->overlap_factor = 4.0f;
    p->n = N;
    p->hop = N / 4;
    // Starting with a full hop counted makes the very first compute call build a frame.
    p->count = p->hop;
    p->cur_frame = 0;
    p->overlaps = 4;
    p->ft = ft;
    return SP_OK;
}

namespace {

// Builds one output frame from two table reads a hop apart. Their phase difference in each bin is
// the advance over one hop, which is added to the phase of the previous output frame, while the
// magnitudes come from the newer read. Time, pitch and lock are read only here, so changes to them
// take effect at the next hop.
void mincerFrame(sp_data *sp, sp_mincer *p) noexcept
{
    const int N = p->n, h = p->hop;
    const sp_ftbl *ft = p->ft;
    const double L = double(ft->size);
    const float *win = floats(p->win);
    float *bwin = floats(p->bwin), *fwin = floats(p->fwin), *prev = floats(p->prev);
    const double pitch = std::isfinite(p->pitch) ? double(p->pitch) : 0.0;

    double position = frameStart(p->time, double(sp->sample_rate), h, L);
    for (int i = 0; i < N; ++i, position += pitch) {
        const double fraction = position - std::floor(position);
        fwin[i] = readLinear(ft, std::floor(position), fraction) * win[i];
        bwin[i] = readLinear(ft, std::trunc(position - double(h) * pitch), fraction) * win[i];
    }
    sp_fftr(&p->fft, bwin, N);
    sp_fftr(&p->fft, fwin, N);
    // The real transform packs the purely real top bin into slot 1. Moving it to slot N lets the
    // loops below treat every bin as a real and imaginary pair, which is why these buffers hold N
    // + 2 floats.
    bwin[N] = bwin[1];
    bwin[N + 1] = 0.0f;
    fwin[N] = fwin[1];
    fwin[N + 1] = 0.0f;

    // The frame a hop back, turned by the phase the previous output ended with.
    for (int i = 0; i <= N; i += 2) {
        const float u = prev[i], v = prev[i + 1];
        // The small term keeps a silent previous bin from dividing zero by zero.
        const float d = magnitude(u, v) + 1e-20f;
        const float B = bwin[i], C = bwin[i + 1];
        // This is the conjugate of the older bin times the unit vector of the previous output: its
        // phase is the previous phase minus the older one, and its magnitude stays that of the
        // older bin.
        bwin[i] = B * u / d + C * v / d;
        bwin[i + 1] = B * v / d - C * u / d;
    }
    const bool lock = p->lock != 0.0f;
    for (int i = 0; i <= N; i += 2) {
        float x, y;
        if (!lock) {
            x = bwin[i];
            y = bwin[i + 1];
        } else if (i == 0) {
            x = bwin[0] + bwin[2];
            y = 0.0f;
        } else if (i == N) {
            x = bwin[N] + bwin[N - 2];
            y = 0.0f;
        } else {
            // Locking sums each bin with its two neighbours, so a strong partial dictates the
            // phase of the bins around it. The sums read only bwin, which this loop doesn't
            // change, so the order of bins doesn't matter.
            x = bwin[i - 2] + bwin[i] + bwin[i + 2];
            y = bwin[i - 1] + bwin[i + 1] + bwin[i + 3];
        }
        // Where the sum is zero this leaves a direction of 1 + 0i, so the bin keeps the phase it
        // was read with.
        x += 1e-15f;
        const float r = magnitude(x, y);
        const float D = fwin[i], E = fwin[i + 1];
        fwin[i] = D * x / r - E * y / r;
        fwin[i + 1] = D * y / r + E * x / r;
        prev[i] = fwin[i];
        prev[i + 1] = fwin[i + 1];
    }
    // Packs the top bin back into slot 1, as the inverse transform expects. It has to follow the
    // loop, which needs slot 1 as the imaginary part of bin 0.
    fwin[1] = fwin[N];
    sp_ifftr(&p->fft, fwin, N);

    auto *pos = static_cast<int32_t *>(p->frame_pos.data);
    float *frame = floats(p->out_frames) + p->cur_frame * N;
    // Rewinds this slot's read position to its start. Each of the four slots is refilled every
    // fourth hop, exactly when its N samples have been played.
    pos[p->cur_frame] = p->cur_frame * N;
    for (int i = 0; i < N; ++i)
        frame[i] = win[i] * fwin[i];
    p->cur_frame = (p->cur_frame + 1) % 4;
    p->count = 0;
}

} // namespace

int sp_mincer_compute(sp_data *sp, sp_mincer *p, float *, float *out) noexcept
{
    if (!p->ft) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    if (p->count == p->hop)
        mincerFrame(sp, p);
    const float *frames = floats(p->out_frames);
    auto *pos = static_cast<int32_t *>(p->frame_pos.data);
    const int32_t end = 4 * p->n;
    float sum = 0.0f;
    // Four frames sound at once, each a hop further on than the next newer one. The window was
    // applied before and after the transforms, and squared Hann windows a quarter apart sum to
    // 1.5; the gain of 8 / (3 * 4) = 2/3 brings that back to 1.
    for (int k = 0; k < 4; ++k) {
        if (pos[k] < end)
            sum += frames[pos[k]];
        pos[k] += 1;
    }
    *out = finiteOr0(p->amp * (8.0f / (3.0f * float(p->overlaps))) * sum);
    p->count += 1;
    return SP_OK;
}

// Extreme stretch.

namespace {

constexpr uint32_t kMinimumWindow = 16;
constexpr double kLongestWindow = 16777216.0;

} // namespace

int sp_paulstretch_create(sp_paulstretch **p)
{
    return sp::detail::createRecord(p);
}

int sp_paulstretch_destroy(sp_paulstretch **p)
{
    if (*p) {
        sp_paulstretch *s = *p;
        for (sp_auxdata *aux : {&s->window, &s->old_buf, &s->hinv, &s->buf, &s->output, &s->spectrum})
            sp_auxdata_free(aux);
        kiss_fftr_free(s->fft);
        kiss_fftr_free(s->ifft);
        s->fft = s->ifft = nullptr;
    }
    return sp::detail::destroyRecord(p);
}

int sp_paulstretch_init(sp_data *sp, sp_paulstretch *p, sp_ftbl *ft, float window_seconds, float stretch)
{
    p->ft = nullptr; // a refused record computes silence
    const double samples = double(sp->sample_rate) * double(window_seconds);
    // Written as a negated comparison so that a NaN stretch is refused too.
    if (!usableTable(ft) || !(stretch > 0.0f) || samples > kLongestWindow)
        return SP_NOT_OK;
    uint32_t W = std::max(sp::detail::saturatingCast<uint32_t>(samples), kMinimumWindow);
    // For example, 0.25 seconds at 44100 gives 11025 samples, raised to 11026.
    W += W & 1u; // the real transform needs an even size
    const uint32_t half = W / 2;
    const auto bytes = [](uint32_t count) { return uint64_t(count) * sizeof(float); };
    if (sp_auxdata_alloc(&p->window, bytes(W)) != SP_OK || sp_auxdata_alloc(&p->old_buf, bytes(W)) != SP_OK ||
        sp_auxdata_alloc(&p->hinv, bytes(half)) != SP_OK || sp_auxdata_alloc(&p->buf, bytes(W)) != SP_OK ||
        sp_auxdata_alloc(&p->output, bytes(half)) != SP_OK ||
        sp_auxdata_alloc(&p->spectrum, uint64_t(W) * sizeof(kiss_fft_cpx)) != SP_OK)
        return SP_NOT_OK;
    p->fft = kiss_fftr_alloc(int(W), 0, nullptr, nullptr);
    p->ifft = kiss_fftr_alloc(int(W), 1, nullptr, nullptr);
    if (!p->fft || !p->ifft)
        return SP_NOT_OK;
    float *window = floats(p->window);
    for (uint32_t i = 0; i < W; ++i)
        window[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(W - 1)));
    float *hinv = floats(p->hinv);
    // Evens out the level across the overlap of two unrelated windows. At the start they weigh
    // about 0 and 1 (root of summed squares 1) and the factor is about 0.707; midway they weigh
    // 0.5 each (0.707) and the factor is 1. The product is about 0.707 in both places.
    for (uint32_t i = 0; i < half; ++i)
        hinv[i] = 0.8535534143447876f -
                  0.1464465856552124f *
                      static_cast<float>(std::cos(2.0 * std::numbers::pi * double(i) / double(half)));
    p->window_size = W;
    p->half = half;
    p->stretch = stretch;
    p->start_pos = 0.0;
    // The table position moves this far while half a window is played: with W = 4096 and a stretch
    // of 10, 204.8 samples for every 2048 put out.
    p->displace = float(W) * 0.5f / stretch;
    p->counter = 0;
    p->wrap = 1;
    p->ft = ft;
    return SP_OK;
}

namespace {

void stretchWindow(sp_data *sp, sp_paulstretch *p) noexcept
{
    const uint32_t W = p->window_size, half = p->half;
    const sp_ftbl *ft = p->ft;
    const float *window = floats(p->window);
    const float *hinv = floats(p->hinv);
    float *buf = floats(p->buf), *old = floats(p->old_buf), *output = floats(p->output);
    auto *spectrum = static_cast<kiss_fft_cpx *>(p->spectrum.data);

    const uint64_t start = wrapIndex(std::floor(p->start_pos), ft->size);
    // The index wraps at each sample, so the table loops, and one shorter than the window simply
    // repeats within it.
    for (uint32_t i = 0; i < W; ++i)
        buf[i] = ft->table[(start + i) % ft->size] * window[i];
    kiss_fftr(p->fft, buf, spectrum);
    constexpr double kTurn = 2.0 * std::numbers::pi / 2147483648.0;
    for (uint32_t i = 0; i < half; ++i) {
        const float m = std::hypot(spectrum[i].r, spectrum[i].i);
        // One draw per bin, scaled so that 2^31 makes a full turn. Magnitudes are kept, which
        // preserves the tone colour while smearing out attacks.
        const double phase = double(sp_rand(sp)) * kTurn;
        spectrum[i].r = m * static_cast<float>(std::cos(phase));
        spectrum[i].i = m * static_cast<float>(std::sin(phase));
    }
    kiss_fftri(p->ifft, spectrum, buf);
    for (uint32_t i = 0; i < W; ++i)
        buf[i] *= window[i];
    // The first half of this window overlaps the second half of the last one. Dividing by W undoes
    // the gain of the unscaled inverse transform. The old buffer must be read here before the copy
    // below replaces it.
    for (uint32_t i = 0; i < half; ++i)
        output[i] = (buf[i] + old[half + i]) / float(W) * hinv[i];
    std::copy(buf, buf + W, old);
    // Kept inside the table: the same reads as an ever-growing position, without its drift.
    p->start_pos = std::fmod(p->start_pos + double(p->displace), double(ft->size));
}

} // namespace

int sp_paulstretch_compute(sp_data *sp, sp_paulstretch *p, float *, float *out) noexcept
{
    if (!p->ft) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // The counter wraps at half a window, so each build supplies exactly the samples used before
    // the next.
    if (p->counter == 0)
        stretchWindow(sp, p);
    *out = finiteOr0(floats(p->output)[p->counter]);
    p->counter = (p->counter + 1) % p->half;
    return SP_OK;
}
