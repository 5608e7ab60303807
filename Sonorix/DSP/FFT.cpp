#include "Sonorix/DSP/FFT.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace {

// Blocks of 2^12 points and more are transformed as two halves first, so that the early
// passes run within cache.
constexpr int kRecursionLog2 = 12;
constexpr float kHalfSqrt2 = 0.70710678118654752f;

struct Cpx {
    float re, im;
};

/// cos and sin of 2π·idx / tableN from the quarter-wave table, idx in 0 … tableN/2 − 1.
struct Twiddles {
    const float *cosine;
    int quarter; // tableN / 4

    Cpx at(int idx) const noexcept
    {
        if (idx <= quarter)
            return {cosine[idx], cosine[quarter - idx]};
        return {-cosine[2 * quarter - idx], cosine[idx - quarter]};
    }
};

/// v × e^(∓iθ) for (cos θ, sin θ): the forward transform turns clockwise, the inverse back.
template <bool Inverse> inline Cpx rotate(float re, float im, Cpx w) noexcept
{
    if constexpr (Inverse)
        return {re * w.re - im * w.im, im * w.re + re * w.im};
    else
        return {re * w.re + im * w.im, im * w.re - re * w.im};
}

int16_t *makeBitReversal(int m)
{
    const int bits = m / 2 - 1;
    const int count = bits > 0 ? 1 << bits : 1;
    auto *table = static_cast<int16_t *>(std::calloc(static_cast<size_t>(count), sizeof(int16_t)));
    if (!table || m < 4)
        return table;
    for (int i = 0; i < count; ++i) {
        int r = 0;
        for (int b = 1; b <= bits; ++b)
            if (i & (1 << (b - 1)))
                r += count >> b;
        table[i] = static_cast<int16_t>(r);
    }
    return table;
}

/// Bit-reversal permutation of 2^m complex points (m ≥ 4). An index splits into high and low
/// fields of h bits, whose reversals the table holds, around a middle of 2 or 3 bits.
void permute(float *d, int m, const int16_t *rev) noexcept
{
    static constexpr int kRevMid2[4] = {0, 2, 1, 3};
    static constexpr int kRevMid3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int h = m / 2 - 1;
    const int midBits = m - 2 * h;
    const int *revMid = midBits == 2 ? kRevMid2 : kRevMid3;
    const int fields = 1 << h;
    const int mids = 1 << midBits;
    const int highShift = h + midBits;
    for (int hi = 0; hi < fields; ++hi)
        for (int md = 0; md < mids; ++md)
            for (int lo = 0; lo < fields; ++lo) {
                const int i = (hi << highShift) | (md << h) | lo;
                const int r = (rev[lo] << highShift) | (revMid[md] << h) | rev[hi];
                if (i < r) {
                    std::swap(d[2 * i], d[2 * r]);
                    std::swap(d[2 * i + 1], d[2 * r + 1]);
                }
            }
}

/// The size-2 stage over bit-reversed data, carrying the transform's scaling.
void firstStage(float *d, int n, float scale) noexcept
{
    for (int k = 0; k < n; k += 2) {
        const float ar = d[2 * k], ai = d[2 * k + 1], br = d[2 * k + 2], bi = d[2 * k + 3];
        d[2 * k] = (ar + br) * scale;
        d[2 * k + 1] = (ai + bi) * scale;
        d[2 * k + 2] = (ar - br) * scale;
        d[2 * k + 3] = (ai - bi) * scale;
    }
}

/// R radix-2 stages at once (radix 2, 4 or 8) over `n` points whose blocks of 2L points
/// are already transformed. `tableStep` = tableN / 2L turns a twiddle exponent of the
/// first of these stages into a table index.
template <int R, bool Inverse>
void pass(float *d, int n, int L, int tableStep, const Twiddles &tw) noexcept
{
    constexpr int P = 1 << R;
    const int block = L * P;
    for (int j = 0; j < L; ++j) {
        Cpx w[P]; // stage s, group u at [2^s − 1 + u]
#pragma GCC unroll 8
        for (int s = 0; s < R; ++s)
            for (int u = 0; u < (1 << s); ++u)
                w[(1 << s) - 1 + u] = tw.at((j + u * L) * (tableStep >> s));
        for (int base = j; base < n; base += block) {
            float re[P], im[P];
#pragma GCC unroll 8
            for (int t = 0; t < P; ++t) {
                re[t] = d[2 * (base + t * L)];
                im[t] = d[2 * (base + t * L) + 1];
            }
#pragma GCC unroll 8
            for (int s = 0; s < R; ++s) {
                const int half = 1 << s;
#pragma GCC unroll 8
                for (int t = 0; t < P; ++t) {
                    if (t & half)
                        continue;
                    const int p = t + half;
                    const Cpx x = rotate<Inverse>(re[p], im[p], w[half - 1 + (t & (half - 1))]);
                    re[p] = re[t] - x.re;
                    im[p] = im[t] - x.im;
                    re[t] += x.re;
                    im[t] += x.im;
                }
            }
#pragma GCC unroll 8
            for (int t = 0; t < P; ++t) {
                d[2 * (base + t * L)] = re[t];
                d[2 * (base + t * L) + 1] = im[t];
            }
        }
    }
}

/// The stages of sizes 4 … 2^m of one block whose size-2 stage is done: one radix-2 or
/// radix-4 pass so that radix-8 passes finish the rest.
template <bool Inverse> void stages(float *d, int m, const Twiddles &tw, int tableN) noexcept
{
    if (m >= kRecursionLog2) {
        const int half = 1 << (m - 1);
        stages<Inverse>(d, m - 1, tw, tableN);
        stages<Inverse>(d + 2 * half, m - 1, tw, tableN);
        pass<1, Inverse>(d, 2 * half, half, tableN / (2 * half), tw);
        return;
    }
    const int n = 1 << m;
    int L = 2;
    int remaining = m - 1;
    if (remaining % 3 == 1) {
        pass<1, Inverse>(d, n, L, tableN / (2 * L), tw);
        L *= 2;
        remaining -= 1;
    } else if (remaining % 3 == 2) {
        pass<2, Inverse>(d, n, L, tableN / (2 * L), tw);
        L *= 4;
        remaining -= 2;
    }
    for (; remaining > 0; remaining -= 3, L *= 8)
        pass<3, Inverse>(d, n, L, tableN / (2 * L), tw);
}

template <bool Inverse>
void complexCore(float *d, int m, const int16_t *rev, const Twiddles &tw, int tableN, float scale) noexcept
{
    permute(d, m, rev);
    firstStage(d, 1 << m, scale);
    stages<Inverse>(d, m, tw, tableN);
}

// Straight-line transforms of 2, 4 and 8 complex points.

inline void complex2(float *d, float scale) noexcept
{
    const float ar = d[0], ai = d[1], br = d[2], bi = d[3];
    d[0] = (ar + br) * scale;
    d[1] = (ai + bi) * scale;
    d[2] = (ar - br) * scale;
    d[3] = (ai - bi) * scale;
}

/// Four points read at stride `in` (in complex values), results scaled into `out`.
template <bool Inverse> inline void complex4(const float *x, int in, Cpx *out, float scale) noexcept
{
    const float x0r = x[0], x0i = x[1], x1r = x[2 * in], x1i = x[2 * in + 1];
    const float x2r = x[4 * in], x2i = x[4 * in + 1], x3r = x[6 * in], x3i = x[6 * in + 1];
    const float ar = x0r + x2r, ai = x0i + x2i, br = x0r - x2r, bi = x0i - x2i;
    const float cr = x1r + x3r, ci = x1i + x3i, er = x1r - x3r, ei = x1i - x3i;
    out[0] = {(ar + cr) * scale, (ai + ci) * scale};
    out[2] = {(ar - cr) * scale, (ai - ci) * scale};
    // X1 = b − i·e forward, b + i·e inverse; X3 the other way round.
    const Cpx minusIe{ei, -er};
    if constexpr (Inverse) {
        out[1] = {(br - minusIe.re) * scale, (bi - minusIe.im) * scale};
        out[3] = {(br + minusIe.re) * scale, (bi + minusIe.im) * scale};
    } else {
        out[1] = {(br + minusIe.re) * scale, (bi + minusIe.im) * scale};
        out[3] = {(br - minusIe.re) * scale, (bi - minusIe.im) * scale};
    }
}

template <bool Inverse> inline void complex4(float *d, float scale) noexcept
{
    Cpx out[4];
    complex4<Inverse>(d, 1, out, scale);
    for (int k = 0; k < 4; ++k) {
        d[2 * k] = out[k].re;
        d[2 * k + 1] = out[k].im;
    }
}

template <bool Inverse> inline void complex8(float *d, float scale) noexcept
{
    Cpx even[4], odd[4];
    complex4<Inverse>(d, 2, even, scale);
    complex4<Inverse>(d + 2, 2, odd, scale);
    static constexpr Cpx kW8[4] = {{1.0f, 0.0f}, {kHalfSqrt2, kHalfSqrt2}, {0.0f, 1.0f}, {-kHalfSqrt2, kHalfSqrt2}};
    for (int k = 0; k < 4; ++k) {
        const Cpx o = rotate<Inverse>(odd[k].re, odd[k].im, kW8[k]);
        d[2 * k] = even[k].re + o.re;
        d[2 * k + 1] = even[k].im + o.im;
        d[2 * (k + 4)] = even[k].re - o.re;
        d[2 * (k + 4) + 1] = even[k].im - o.im;
    }
}

template <bool Inverse> void complexAny(sp_fft *fft, float *d, int m, const int16_t *rev, int tableN, float scale) noexcept
{
    switch (m) {
    case 0:
        d[0] *= scale;
        d[1] *= scale;
        return;
    case 1:
        return complex2(d, scale);
    case 2:
        return complex4<Inverse>(d, scale);
    case 3:
        return complex8<Inverse>(d, scale);
    default:
        return complexCore<Inverse>(d, m, rev, Twiddles{fft->cosine_table, tableN / 4}, tableN, scale);
    }
}

/// log2 of N when it matches the record's size, else −1.
int matchingLog2(const sp_fft *fft, int N) noexcept
{
    if (N < 1 || !fft->cosine_table)
        return -1;
    const int m = std::bit_width(static_cast<unsigned>(N)) - 1;
    return m == fft->M ? m : -1;
}

} // namespace

void sp_fft_init(sp_fft *fft, int M)
{
    fft->cosine_table = nullptr;
    fft->half_bit_reversal = nullptr;
    fft->bit_reversal = nullptr;
    fft->M = -1;
    if (M < 0 || M > 30)
        return;
    const int N = 1 << M;
    const int quarter = N / 4;
    auto *cosine = static_cast<float *>(std::calloc(static_cast<size_t>(quarter) + 1, sizeof(float)));
    int16_t *half = makeBitReversal(M > 0 ? M - 1 : 0);
    int16_t *full = makeBitReversal(M);
    if (!cosine || !half || !full) {
        std::free(cosine);
        std::free(half);
        std::free(full);
        return;
    }
    cosine[0] = 1.0f;
    if (M >= 3)
        for (int i = 1; i < quarter; ++i)
            cosine[i] = static_cast<float>(std::cos(double(i) * 2.0 * std::numbers::pi / double(N)));
    cosine[quarter] = 0.0f;
    fft->cosine_table = cosine;
    fft->half_bit_reversal = half;
    fft->bit_reversal = full;
    fft->M = M;
}

void sp_fft_destroy(sp_fft *fft)
{
    std::free(fft->cosine_table);
    std::free(fft->half_bit_reversal);
    std::free(fft->bit_reversal);
    fft->cosine_table = nullptr;
    fft->half_bit_reversal = nullptr;
    fft->bit_reversal = nullptr;
    fft->M = -1;
}

void sp_fftr(sp_fft *fft, float *d, int N) noexcept
{
    const int M = matchingLog2(fft, N);
    if (M < 1)
        return;
    if (M == 1) {
        const float a = d[0], b = d[1];
        d[0] = a + b;
        d[1] = a - b;
        return;
    }
    // The reals as N/2 complex points (even samples real, odd imaginary), at half scale.
    const int h = N / 2;
    complexAny<false>(fft, d, M - 1, fft->half_bit_reversal, N, 0.5f);
    // Split into the spectrum of the reals, bins k and h − k together.
    const float a = d[0], b = d[1];
    d[0] = 2.0f * (a + b);
    d[1] = 2.0f * (a - b);
    const Twiddles tw{fft->cosine_table, N / 4};
    for (int k = 1; k <= h / 2; ++k) {
        const int kk = h - k;
        const float Ar = d[2 * k], Ai = d[2 * k + 1], Br = d[2 * kk], Bi = -d[2 * kk + 1];
        const float er = Ar + Br, ei = Ai + Bi, orr = Ar - Br, oi = Ai - Bi;
        const Cpx w = tw.at(k);
        const float tr = w.re * oi - w.im * orr, ti = -w.re * orr - w.im * oi;
        d[2 * k] = er + tr;
        d[2 * k + 1] = ei + ti;
        d[2 * kk] = er - tr;
        d[2 * kk + 1] = ti - ei;
    }
}

void sp_ifftr(sp_fft *fft, float *d, int N) noexcept
{
    const int M = matchingLog2(fft, N);
    if (M < 1)
        return;
    if (M == 1) {
        const float p = d[0], q = d[1];
        d[0] = (p + q) * 0.5f;
        d[1] = (p - q) * 0.5f;
        return;
    }
    // The split run backwards gives twice the spectrum of the N/2 complex points.
    const int h = N / 2;
    const float dc = d[0], nyquist = d[1];
    d[0] = dc + nyquist;
    d[1] = dc - nyquist;
    const Twiddles tw{fft->cosine_table, N / 4};
    for (int k = 1; k <= h / 2; ++k) {
        const int kk = h - k;
        const float xr = d[2 * k], xi = d[2 * k + 1], yr = d[2 * kk], yi = d[2 * kk + 1];
        const float er = xr + yr, ei = xi - yi, tr = xr - yr, ti = xi + yi;
        const Cpx w = tw.at(k);
        const float orr = -(w.im * tr + w.re * ti), oi = w.re * tr - w.im * ti;
        d[2 * k] = er + orr;
        d[2 * k + 1] = ei + oi;
        d[2 * kk] = er - orr;
        d[2 * kk + 1] = oi - ei;
    }
    complexAny<true>(fft, d, M - 1, fft->half_bit_reversal, N, 1.0f / float(N));
}

void sp_fft_cpx(sp_fft *fft, float *d, int N) noexcept
{
    const int M = matchingLog2(fft, N);
    if (M < 1)
        return;
    complexAny<false>(fft, d, M, fft->bit_reversal, N, 1.0f);
}
