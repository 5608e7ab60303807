#pragma once

// In-place power-of-two Fourier transforms for the spectral modules. The tables are made
// once by sp_fft_init; the transforms allocate nothing and never branch on the data, so
// they run inside compute.
//
// Real data of N points is packed in place: [0] = DC, [1] = Nyquist, then (Re, Im) of the
// bins 1 … N/2 − 1. Complex data is N interleaved (Re, Im) pairs in natural order.

#include <cstdint>

struct sp_fft {
    float *cosine_table;        // N/4 + 1 values cos(2πi/N), N = 2^M
    int16_t *half_bit_reversal; // bit-reversal table for M − 1 (the real transforms' core)
    int16_t *bit_reversal;      // bit-reversal table for M (the complex transform)
    int32_t M;                  // log2 of the size the tables serve; −1 when init failed
};

/// Makes the tables for 2^M points. On memory exhaustion the record serves no size.
void sp_fft_init(sp_fft *fft, int M);
void sp_fft_destroy(sp_fft *fft);

/// Forward real transform of N points, unscaled, packed as above. A size other than the
/// record's leaves the data unchanged.
void sp_fftr(sp_fft *fft, float *data, int N) noexcept;
/// Inverse of sp_fftr, scaled by 1/N.
void sp_ifftr(sp_fft *fft, float *data, int N) noexcept;
/// Forward complex transform of N points (2N floats), unscaled.
void sp_fft_cpx(sp_fft *fft, float *data, int N) noexcept;
