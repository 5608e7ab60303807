/*
 * Checks the real, inverse real and complex FFT against closed formulas, a slow double-precision
 * DFT and, for 8192 points, KissFFT. A Tables object owns the record for one size, and the
 * transforms overwrite their buffer, so a reference is computed from the input, or from a copy of
 * it, before the call. Real spectra come back packed into the N input slots; unpackReal spreads
 * them into N/2 + 1 bins for expectBinsNear to compare.
 */
#include "Sonorix/DSP/FFT.hpp"

#include <gtest/gtest.h>
#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

/// A record for 2^M points, destroyed with the object.
struct Tables {
    // Zero-initialised, so the members hold defined values before sp_fft_init fills them.
    sp_fft fft{};
    explicit Tables(int M) { sp_fft_init(&fft, M); }
    ~Tables() { sp_fft_destroy(&fft); }
    sp_fft *get() { return &fft; }
};

// Repeatable noise in [−1, 1). The upper 24 bits of the state fit a float exactly: 0 maps to −1
// and 16777215 to just under 1. Unsigned overflow wraps by definition, so a seed gives the same
// samples on every platform.
std::vector<float> noise(std::size_t count, uint32_t seed)
{
    std::vector<float> x(count);
    for (float &v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return x;
}

/// Double-precision DFT of complex points.
std::vector<std::complex<double>> naiveDFT(const std::vector<std::complex<double>> &x)
{
    const std::size_t n = x.size();
    std::vector<std::complex<double>> X(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0.0;
        // Reducing k · j modulo n first keeps the angle within one turn and its rounding small.
        // With n = 8, k = 3 and j = 5 the product 15 becomes 7, the same point on the circle.
        for (std::size_t j = 0; j < n; ++j)
            sum += x[j] * std::polar(1.0, -2.0 * std::numbers::pi * double((k * j) % n) / double(n));
        X[k] = sum;
    }
    return X;
}

/// Bins 0 … N/2 of a real transform, unpacked from the in-place layout.
std::vector<std::complex<double>> unpackReal(const std::vector<float> &d)
{
    // Bins 0 and N/2 of a real signal have no imaginary part, so they share the first two slots;
    // the remaining bins follow as real and imaginary pairs. The length must be even and at least
    // 2; at 2 the loop does not run.
    const std::size_t n = d.size();
    std::vector<std::complex<double>> X(n / 2 + 1);
    X[0] = d[0];
    X[n / 2] = d[1];
    for (std::size_t k = 1; k < n / 2; ++k)
        X[k] = {d[2 * k], d[2 * k + 1]};
    return X;
}

double largestMagnitude(const std::vector<std::complex<double>> &X)
{
    double m = 0.0;
    for (const auto &v : X)
        m = std::max(m, std::abs(v));
    return m;
}

void expectBinsNear(const std::vector<std::complex<double>> &got, const std::vector<std::complex<double>> &want)
{
    ASSERT_EQ(got.size(), want.size());
    // The tolerance scales with the largest expected bin, because rounding error in a small bin
    // comes from the large values mixed into it. The sizes are compared first, so the loop cannot
    // index past the shorter vector. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    const double tolerance = 1e-5 * largestMagnitude(want);
    for (std::size_t k = 0; k < want.size(); ++k)
        ASSERT_LE(std::abs(got[k] - want[k]), tolerance) << "bin " << k;
}

TEST(FFTTables, CosineAndBitReversalTablesHoldTheirDefinedValues)
{
    Tables four(2);
    EXPECT_EQ(four.fft.cosine_table[0], 1.0f);
    EXPECT_EQ(four.fft.cosine_table[1], 0.0f);

    Tables big(7); // 128 points: the complex table is built for m = 7, the real core's for 6
    // These are two-bit reversals: 1 = 01 becomes 10 = 2, while 0 and 3 read the same both ways.
    EXPECT_EQ(std::vector<int16_t>(big.fft.half_bit_reversal, big.fft.half_bit_reversal + 4),
              (std::vector<int16_t>{0, 2, 1, 3}));
    // Entries 0 to 32 cover a quarter turn of 128 points, so entry 16 is cos 45°, about 0.7071.
    // The ends are also checked for exact equality, as std::cos at a rounded π/2 gives a tiny
    // residue instead of 0.
    for (int i = 0; i <= 32; ++i)
        EXPECT_NEAR(big.fft.cosine_table[i], std::cos(2.0 * std::numbers::pi * i / 128.0), 6e-8) << i;
    EXPECT_EQ(big.fft.cosine_table[0], 1.0f);
    EXPECT_EQ(big.fft.cosine_table[32], 0.0f);
}

TEST(FFTSmallSizes, StraightLineResultsMatchTheirFormulas)
{
    // Sums and halves of these values are exact in binary, so the real results can be compared
    // with EXPECT_EQ.
    const float a = 1.5f, b = -2.0f, c = 0.25f, d = 4.0f;
    {
        Tables t(1);
        std::vector<float> x{a, b};
        sp_fftr(t.get(), x.data(), 2);
        EXPECT_EQ(x, (std::vector<float>{a + b, a - b}));
        std::vector<float> y{a, b};
        // The inverse carries the 1/N factor itself: −0.5 and 3.5 are halved to −0.25 and 1.75.
        sp_ifftr(t.get(), y.data(), 2);
        EXPECT_EQ(y, (std::vector<float>{(a + b) / 2, (a - b) / 2}));
    }
    {
        Tables t(2);
        std::vector<float> x{a, b, c, d};
        sp_fftr(t.get(), x.data(), 4);
        // Packed order: bin 0, bin 2, then the real and imaginary parts of bin 1. Here that is
        // {3.75, −0.25, 1.25, 6}.
        EXPECT_EQ(x, (std::vector<float>{a + b + c + d, a - b + c - d, a - c, d - b}));
    }
    {
        // X1 = x0 − i·x1 − x2 + i·x3 and the others in natural order.
        Tables t(2);
        const std::complex<float> x0{1, 2}, x1{-3, 0.5f}, x2{0.25f, -1}, x3{2, 2};
        std::vector<float> x{x0.real(), x0.imag(), x1.real(), x1.imag(), x2.real(), x2.imag(), x3.real(), x3.imag()};
        sp_fft_cpx(t.get(), x.data(), 4);
        const std::complex<float> I{0, 1};
        const std::complex<float> want[4] = {x0 + x1 + x2 + x3, x0 - I * x1 - x2 + I * x3, x0 - x1 + x2 - x3,
                                             x0 + I * x1 - x2 - I * x3};
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(x[2 * k], want[k].real()) << k;
            EXPECT_FLOAT_EQ(x[2 * k + 1], want[k].imag()) << k;
        }
    }
}

TEST(FFTSmallSizes, UnitImpulseHasAFlatSpectrum)
{
    for (int M = 1; M <= 11; ++M) {
        const int N = 1 << M;
        Tables t(M);
        std::vector<float> x(N, 0.0f);
        x[0] = 1.0f;
        sp_fftr(t.get(), x.data(), N);
        // Each bin is 1 + 0i. Slots 0 and 1 both hold real parts and are 1, and from slot 2 on
        // only the odd, imaginary ones are 0: eight points give {1, 1, 1, 0, 1, 0, 1, 0}.
        for (int i = 0; i < N; ++i)
            ASSERT_FLOAT_EQ(x[i], (i < 2 || i % 2 == 0) ? 1.0f : 0.0f) << "N " << N << " index " << i;
    }
}

TEST(FFTAccuracy, RealTransformMatchesADoublePrecisionDFT)
{
    for (int M = 1; M <= 10; ++M) {
        const int N = 1 << M;
        Tables t(M);
        std::vector<float> x = noise(N, 7u + M);
        std::vector<std::complex<double>> xc(x.begin(), x.end());
        auto want = naiveDFT(xc);
        // The upper bins of a real signal are conjugates of the lower ones, so the first N/2 + 1
        // carry everything.
        want.resize(N / 2 + 1);
        sp_fftr(t.get(), x.data(), N);
        SCOPED_TRACE(N);
        expectBinsNear(unpackReal(x), want);
    }
}

TEST(FFTAccuracy, ComplexTransformMatchesADoublePrecisionDFT)
{
    for (int M = 1; M <= 10; ++M) {
        const int N = 1 << M;
        Tables t(M);
        // A record for N points serves N complex values, which take 2N floats in alternating real
        // and imaginary slots.
        std::vector<float> x = noise(2 * N, 11u + M);
        std::vector<std::complex<double>> xc(N);
        for (int k = 0; k < N; ++k)
            xc[k] = {x[2 * k], x[2 * k + 1]};
        const auto want = naiveDFT(xc);
        sp_fft_cpx(t.get(), x.data(), N);
        std::vector<std::complex<double>> got(N);
        for (int k = 0; k < N; ++k)
            got[k] = {x[2 * k], x[2 * k + 1]};
        SCOPED_TRACE(N);
        expectBinsNear(got, want);
    }
}

TEST(FFTAccuracy, LargeTransformsMatchKissFFT)
{
    // 8192 real points and 8192 complex ones run through the halving recursion.
    constexpr int M = 13, N = 1 << M;
    Tables t(M);
    {
        std::vector<float> x = noise(N, 3u);
        // The 0 selects the forward direction, and the null pointers make KissFFT allocate the
        // configuration itself. Its result has to be taken before sp_fftr overwrites x.
        kiss_fftr_cfg cfg = kiss_fftr_alloc(N, 0, nullptr, nullptr);
        std::vector<kiss_fft_cpx> ref(N / 2 + 1);
        kiss_fftr(cfg, x.data(), ref.data());
        kiss_fftr_free(cfg);
        std::vector<std::complex<double>> want(N / 2 + 1);
        for (int k = 0; k <= N / 2; ++k)
            want[k] = {ref[k].r, ref[k].i};
        sp_fftr(t.get(), x.data(), N);
        expectBinsNear(unpackReal(x), want);
    }
    {
        std::vector<float> x = noise(2 * N, 5u);
        kiss_fft_cfg cfg = kiss_fft_alloc(N, 0, nullptr, nullptr);
        std::vector<kiss_fft_cpx> in(N), ref(N);
        for (int k = 0; k < N; ++k)
            in[k] = {x[2 * k], x[2 * k + 1]};
        kiss_fft(cfg, in.data(), ref.data());
        kiss_fft_free(cfg);
        std::vector<std::complex<double>> want(N), got(N);
        sp_fft_cpx(t.get(), x.data(), N);
        for (int k = 0; k < N; ++k) {
            want[k] = {ref[k].r, ref[k].i};
            got[k] = {x[2 * k], x[2 * k + 1]};
        }
        expectBinsNear(got, want);
    }
}

TEST(FFTRoundTrip, InverseOfForwardReturnsTheInput)
{
    for (int M : {3, 6, 10, 13}) {
        const int N = 1 << M;
        Tables t(M);
        const std::vector<float> x = noise(N, 17u + M);
        std::vector<float> y = x;
        sp_fftr(t.get(), y.data(), N);
        sp_ifftr(t.get(), y.data(), N);
        // Rounding grows with the log of the size: a few float epsilons per stage.
        const float tolerance = 4e-7f * float(M);
        for (int i = 0; i < N; ++i)
            ASSERT_NEAR(y[i], x[i], tolerance) << "N " << N << " index " << i;
    }
}

TEST(FFTSizes, AnotherSizeThanTheRecordsLeavesTheDataAlone)
{
    Tables t(6);
    // 256 floats also hold 128 complex points, so the largest size tried stays inside the buffer.
    // Besides zero, a negative and one, the sizes are half and double the record's 64.
    const std::vector<float> x = noise(256, 23u);
    for (int N : {0, -4, 1, 32, 128}) {
        std::vector<float> y = x;
        sp_fftr(t.get(), y.data(), N);
        sp_ifftr(t.get(), y.data(), N);
        sp_fft_cpx(t.get(), y.data(), N);
        EXPECT_EQ(y, x) << N;
    }
    // A one-point DFT is the identity, so a record for 2^0 points must leave the data unchanged as
    // well.
    Tables one(0);
    std::vector<float> y = x;
    sp_fftr(one.get(), y.data(), 1);
    sp_ifftr(one.get(), y.data(), 1);
    sp_fft_cpx(one.get(), y.data(), 1);
    EXPECT_EQ(y, x);
}

} // namespace
