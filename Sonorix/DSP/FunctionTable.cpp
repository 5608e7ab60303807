/*
 * Creates, adopts and frees wavetables, and fills them with values, waveforms, line segments or
 * shaped spectra. Text-driven generators turn their argument into floats with parseValues;
 * sp_gen_sinesum and sp_gen_composite add to the points already there, while the others overwrite.
 * The two spectral generators build bins with random phases and bring them back to samples through
 * a kiss_fft inverse plan. A table's phase constants depend on its size and on the sample rate, so
 * creation, adoption, sp_gen_vals and sp_ftbl_set_rate derive them afresh.
 */
#include "Sonorix/DSP/FunctionTable.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <kiss_fftr.h>

namespace {

constexpr double twoPi = 2.0 * M_PI;

/// The numbers of a generator's text: cut at spaces, each token read as a decimal number
/// (0.0 when it holds none). A leading space yields a first 0.0; runs of spaces and
/// trailing spaces add nothing more.
std::vector<float> parseValues(const char *text)
{
    std::vector<float> values;
    if (!text)
        return values;
    std::string_view rest(text);
    bool first = true;
    while (!rest.empty()) {
        const size_t end = rest.find(' ');
        const std::string token(rest.substr(0, end));
        // "1  2 " gives 1 and 2, " 1" gives 0 and 1, and an empty string gives no values, as the
        // loop never starts.
        if (!token.empty() || first)
            values.push_back(static_cast<float>(std::strtod(token.c_str(), nullptr)));
        first = false;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return values;
}

// Radians between neighbouring points when one cycle fills the table. The size must not be 0, so
// callers test that first.
float tableStep(const sp_ftbl *ft)
{
    return static_cast<float>(twoPi / static_cast<double>(ft->size));
}

// Splits an integer phase into a table index above phase_shift bits and a fraction below them. If
// SP_FT_MAXLEN / size is 4096, the shift is 12, the mask 4095 and the scale 1/4096. A quotient
// that is no power of two rounds the shift down. A size of 0 or above the maximum gets shift 0 and
// mask 0.
void derivePhaseConstants(sp_data *sp, sp_ftbl *ft)
{
    const uint64_t q = (ft->size == 0 || ft->size > SP_FT_MAXLEN) ? 0 : SP_FT_MAXLEN / ft->size;
    const uint32_t shift = q == 0 ? 0 : static_cast<uint32_t>(std::log2(static_cast<double>(q)));
    ft->phase_shift = shift;
    ft->phase_mask = (1u << shift) - 1u;
    ft->fraction_scale = static_cast<float>(1.0 / static_cast<double>(1u << shift));
    ft->increment_per_hz = static_cast<float>(16777216.0 / static_cast<double>(sp->sample_rate));
}

} // namespace

int sp_ftbl_create(sp_data *sp, sp_ftbl **ft, uint64_t size)
{
    *ft = nullptr;
    // Keeps size + 1 and its byte count from wrapping around in the allocation below.
    if (size >= UINT64_MAX / sizeof(float))
        return SP_NOT_OK;
    auto *record = static_cast<sp_ftbl *>(std::calloc(1, sizeof(sp_ftbl)));
    // One point more than size: a zeroed guard after the last point.
    float *points = static_cast<float *>(std::calloc(size + 1, sizeof(float)));
    if (!record || !points) {
        std::free(record);
        std::free(points);
        return SP_NOT_OK;
    }
    record->size = size;
    record->table = points;
    record->owns_table = 1;
    derivePhaseConstants(sp, record);
    *ft = record;
    return SP_OK;
}

// Takes ownership of points at the call, not on success: a failure frees them too, so the caller
// must not touch them afterwards. They must come from malloc or its kin, since std::free and
// std::realloc are applied to them.
int sp_ftbl_adopt(sp_data *sp, sp_ftbl **ft, float *points, uint64_t size)
{
    *ft = nullptr;
    auto *record = points ? static_cast<sp_ftbl *>(std::calloc(1, sizeof(sp_ftbl))) : nullptr;
    if (!record) {
        std::free(points);
        return SP_NOT_OK;
    }
    record->size = size;
    record->table = points;
    record->owns_table = 1;
    derivePhaseConstants(sp, record);
    *ft = record;
    return SP_OK;
}

int sp_ftbl_destroy(sp_ftbl **ft)
{
    if (*ft) {
        // Lent points stay with their owner; only the record goes. Clearing the handle makes a
        // second destroy do nothing.
        if ((*ft)->owns_table)
            std::free((*ft)->table);
        std::free(*ft);
        *ft = nullptr;
    }
    return SP_OK;
}

// To be called after sp->sample_rate changes, as increment_per_hz holds the old rate until then.
// The points are not touched.
int sp_ftbl_set_rate(sp_data *sp, sp_ftbl *ft) noexcept
{
    if (!ft || !sp) {
        return SP_NOT_OK;
    }
    derivePhaseConstants(sp, ft);
    return SP_OK;
}

bool sp_ftbl_is_phase_readable(const sp_ftbl *ft) noexcept
{
    // size & (size − 1) is 0 for powers of two: 8 & 7 = 0, but 6 & 5 = 4. Zero would pass that
    // test too, hence its own check.
    return ft && ft->table && ft->size != 0 && ft->size <= SP_FT_MAXLEN && (ft->size & (ft->size - 1)) == 0;
}

// A list shorter than the table overwrites just the first points. A longer one may move the table,
// so pointers saved from ft->table go stale.
int sp_gen_vals(sp_data *sp, sp_ftbl *ft, const char *text)
{
    if (!ft || !ft->table)
        return SP_NOT_OK;
    const std::vector<float> values = parseValues(text);
    if (values.size() > ft->size) {
        // Grow to the list's length with a cleared guard. Memory the caller lent stays theirs:
        // the grown table is a copy that the table then owns.
        const uint64_t size = values.size();
        float *grown = ft->owns_table
                           ? static_cast<float *>(std::realloc(ft->table, (size + 1) * sizeof(float)))
                           : static_cast<float *>(std::malloc((size + 1) * sizeof(float)));
        // A failed realloc leaves the old block valid, so the table is still as it was.
        if (!grown)
            return SP_NOT_OK;
        if (!ft->owns_table)
            std::memcpy(grown, ft->table, ft->size * sizeof(float));
        // Runs through index size to clear the guard as well. Growing from 4 to 6 points clears 4,
        // 5 and 6, and the values then fill 0 to 5.
        for (uint64_t i = ft->size; i <= size; ++i)
            grown[i] = 0.0f;
        ft->table = grown;
        ft->size = size;
        ft->owns_table = 1;
    }
    for (size_t i = 0; i < values.size(); ++i)
        ft->table[i] = values[i];
    derivePhaseConstants(sp, ft);
    return SP_OK;
}

int sp_gen_sine(sp_data *, sp_ftbl *ft)
{
    if (!ft || !ft->table)
        return SP_NOT_OK;
    if (ft->size == 0)
        return SP_OK;
    const float step = tableStep(ft);
    for (uint64_t j = 0; j < ft->size; ++j)
        ft->table[j] = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(j) * step)));
    return SP_OK;
}

int sp_gen_sinesum(sp_data *, sp_ftbl *ft, const char *text)
{
    if (!ft || !ft->table)
        return SP_NOT_OK;
    const std::vector<float> amplitudes = parseValues(text);
    if (amplitudes.empty() || ft->size == 0)
        return SP_OK;
    const float step = tableStep(ft);
    const size_t n = amplitudes.size();
    const uint64_t size = ft->size;
    for (size_t k = 0; k < n; ++k) {
        const float amplitude = amplitudes[k];
        if (amplitude == 0.0f)
            continue;
        // With "0.5 0 1", harmonic 3 gets 0.5, harmonic 2 is skipped and the fundamental gets 1.
        const uint64_t harmonic = n - k; // the first value is the highest harmonic
        uint64_t p = 0;
        for (uint64_t j = 0; j < size; ++j) {
            const double partial = std::sin(static_cast<double>(static_cast<float>(p) * step)) * amplitude;
            ft->table[j] = static_cast<float>(ft->table[j] + partial);
            // Wrapping an integer index keeps the phase free of accumulated rounding. Harmonic 3
            // in 8 points reads 0, 3, 6, 1 and so on.
            p = (p + harmonic) % size;
        }
    }
    return SP_OK;
}

// Takes x y pairs and writes one run of points per neighbouring pair, always starting at index 0:
// only differences of x count. Points beyond the last segment keep their values.
int sp_gen_line(sp_data *, sp_ftbl *ft, const char *text)
{
    if (!ft || !ft->table)
        return SP_NOT_OK;
    const std::vector<float> values = parseValues(text);
    if (values.size() % 2 != 0) {
        std::fputs("Error: not enough arguments for gen_line.\n", stderr);
        return SP_NOT_OK;
    }
    if (values.empty())
        return SP_OK;
    if (values.size() == 2) {
        for (uint64_t j = 0; j < ft->size; ++j)
            ft->table[j] = values[1];
        return SP_OK;
    }
    uint64_t w = 0;
    float xPrev = values[0];
    float yPrev = values[1];
    for (size_t k = 2; k < values.size(); k += 2) {
        const float x = values[k];
        const float y = values[k + 1];
        if (x < xPrev) {
            std::fputs("Error: x coordiates must be sequential!\n", stderr);
            return SP_OK;
        }
        // Segments never write past the table, so their length is bounded by it first.
        const double span = std::trunc(static_cast<double>(x - xPrev));
        // The negated test also sends NaN to 0, and the clamp keeps the conversion to an integer
        // within range.
        const uint64_t n = !(span >= 1.0)                          ? 0
                           : span >= static_cast<double>(ft->size) ? ft->size
                                                                   : static_cast<uint64_t>(span);
        if (n != 0) {
            // Dividing by span − 1 makes the last point of the run land on y: "0 0 4 1" writes 0,
            // 0.333, 0.667, 1. With a span of 1 the divisor is 0, but the single point is stored
            // before the slope is added.
            const float slope = (y - yPrev) / static_cast<float>(span - 1.0);
            float v = yPrev;
            for (uint64_t i = 0; i < n && w < ft->size; ++i, ++w) {
                ft->table[w] = v;
                v += slope;
            }
        }
        xPrev = x;
        yPrev = y;
    }
    return SP_OK;
}

int sp_gen_composite(sp_data *, sp_ftbl *ft, const char *text)
{
    if (!ft || !ft->table)
        return SP_NOT_OK;
    const std::vector<float> values = parseValues(text);
    if (ft->size == 0)
        return SP_OK;
    const float step = tableStep(ft);
    // Each group of four is partial, strength, phase in degrees and constant offset; an incomplete
    // last group is ignored.
    for (size_t g = 0; g + 4 <= values.size(); g += 4) {
        const float partial = values[g];
        const float strength = values[g + 1];
        const float offset = values[g + 3];
        // Degrees to radians: 90 becomes 1.5708.
        float phase = static_cast<float>(values[g + 2] * 0.0174532925199433);
        const float increment = partial * step;
        for (uint64_t j = 0; j < ft->size; ++j) {
            ft->table[j] =
                static_cast<float>(ft->table[j] + (std::sin(static_cast<double>(phase)) * strength + offset));
            phase += increment;
            // Keeps the running phase small, since a float loses fine resolution as it grows.
            if (static_cast<double>(phase) >= twoPi)
                phase = static_cast<float>(phase - twoPi);
        }
    }
    return SP_OK;
}

// Takes pairs of a value and the share of the table it fills, laid out in order. In 8 points "1
// 0.25 2 0.75" writes two 1s and then six 2s. Shares adding up to more than 1 are cut off at the
// end of the table.
int sp_gen_rand(sp_data *, sp_ftbl *ft, const char *text)
{
    if (!ft || !ft->table)
        return SP_NOT_OK;
    const std::vector<float> values = parseValues(text);
    const float size = static_cast<float>(ft->size);
    uint64_t i = 0;
    for (size_t k = 0; k + 2 <= values.size(); k += 2) {
        const float count = std::round(values[k + 1] * size);
        const uint64_t room = ft->size - i;
        const uint64_t c = !(count > 0.0f)                     ? 0
                           : count >= static_cast<float>(room) ? room
                                                               : static_cast<uint64_t>(count);
        for (uint64_t r = 0; r < c; ++r)
            ft->table[i++] = values[k];
    }
    // The table now ends after the last point filled: "1 0.5" on 8 points leaves a size of 4.
    ft->size = i;
    return SP_OK;
}

namespace {

/// Real-FFT plans and the work memory of one spectral table synthesis.
struct FFTwrapper {
    int size = 0;
    kiss_fftr_cfg forward = nullptr;
    kiss_fftr_cfg inverse = nullptr;
    std::vector<kiss_fft_cpx> spectrum; // size / 2 + 1 bins
    std::vector<float> samples;

    // Either plan may come back null, so ready() has to be checked before a transform. n must have
    // passed transformable.
    explicit FFTwrapper(int n)
        : size(n), forward(kiss_fftr_alloc(n, 0, nullptr, nullptr)),
          inverse(kiss_fftr_alloc(n, 1, nullptr, nullptr)), spectrum(static_cast<size_t>(n / 2 + 1)),
          samples(static_cast<size_t>(n))
    {
    }
    ~FFTwrapper()
    {
        kiss_fftr_free(forward);
        kiss_fftr_free(inverse);
    }
    // The destructor frees the plans, so a copy would free them twice.
    FFTwrapper(const FFTwrapper &) = delete;
    FFTwrapper &operator=(const FFTwrapper &) = delete;
    bool ready() const { return forward && inverse; }
};

/// kiss_fftr needs an even number of points; below 2 there is no spectrum to shape.
bool transformable(uint64_t n)
{
    return n >= 2 && n % 2 == 0 && n <= static_cast<uint64_t>(INT32_MAX);
}

} // namespace

// Gives each harmonic h a Gaussian bump around bin h · frequency, so frequency counts cycles per
// table, not Hz. Entry 0 of amplitudes is not used. The bandwidth is in cents and widens with h:
// 1200 cents at frequency 100 gives the first harmonic bw = 100, with its peak at bin 100 and 1/e
// of that at bins 50 and 150.
int sp_gen_padsynth(sp_data *sp, sp_ftbl *ft, sp_ftbl *amplitudes, float frequency, float bandwidth)
{
    if (!ft || !ft->table || !amplitudes || !amplitudes->table || !transformable(ft->size))
        return SP_NOT_OK;
    const uint64_t n = ft->size;
    const uint64_t half = n / 2;
    const float nf = static_cast<float>(n);
    std::vector<float> magnitudes(half, 0.0f);
    std::vector<float> phases(half, 0.0f);

    for (uint64_t h = 1; h < amplitudes->size; ++h) {
        const float amplitude = amplitudes->table[h];
        const float bw = static_cast<float>((std::pow(2.0, bandwidth / 1200.0) - 1.0) * frequency *
                                            static_cast<double>(h));
        const float bwi = static_cast<float>(bw / (2.0 * static_cast<double>(n)));
        const float centre = (static_cast<float>(h) * frequency) / nf;
        for (uint64_t i = 0; i < half; ++i) {
            const float x = (static_cast<float>(i) / nf - centre) / bwi;
            const float x2 = x * x;
            // Beyond this limit the Gaussian is below about 4e-7 and counts as 0. Dividing by bwi
            // keeps the bump's area constant, so wider bumps are lower.
            const float profile = static_cast<double>(x2) > 14.71280603
                                      ? 0.0f
                                      : static_cast<float>(std::exp(-static_cast<double>(x2)) / bwi);
            magnitudes[i] += profile * amplitude;
        }
    }
    // Random phases keep the partials from lining up into one sharp peak.
    for (uint64_t i = 0; i < half; ++i)
        phases[i] = static_cast<float>(sp_rand(sp) / 2147483649.0 * 2.0 * M_PI);

    FFTwrapper fft(static_cast<int>(n));
    if (!fft.ready())
        return SP_NOT_OK;
    for (uint64_t i = 0; i < half; ++i) {
        fft.spectrum[i].r = static_cast<float>(magnitudes[i] * std::cos(static_cast<double>(phases[i])));
        fft.spectrum[i].i = static_cast<float>(magnitudes[i] * std::sin(static_cast<double>(phases[i])));
    }
    fft.spectrum[half] = {0.0f, 0.0f};
    kiss_fftri(fft.inverse, fft.spectrum.data(), ft->table);

    float peak = 0.0f;
    for (uint64_t j = 0; j < n; ++j)
        peak = std::max(peak, std::fabs(ft->table[j]));
    // Brings the largest point to about 0.7071: a peak of 2 is divided by 2.8284. For a nearly
    // silent table the fixed divisor avoids a division by zero.
    const double divisor = peak < 0.00001f ? 1.4141999642743029e-05 : 1.4142 * peak;
    for (uint64_t j = 0; j < n; ++j)
        ft->table[j] = static_cast<float>(ft->table[j] / divisor);
    return SP_OK;
}

// Keeps the strength of the source's partials but redraws their phases, which changes the
// waveform. The result is a new table that the caller must destroy; on failure *destination stays
// null.
int sp_gen_scrambler(sp_data *sp, sp_ftbl *source, sp_ftbl **destination)
{
    if (!destination)
        return SP_NOT_OK;
    *destination = nullptr;
    if (!source || !source->table)
        return SP_NOT_OK;
    // Drops the last point of an odd-sized source: 1025 points give 1024.
    const uint64_t n = source->size & ~uint64_t{1};
    if (!transformable(n))
        return SP_NOT_OK;
    sp_ftbl *out = nullptr;
    if (sp_ftbl_create(sp, &out, n) != SP_OK)
        return SP_NOT_OK;
    FFTwrapper fft(static_cast<int>(n));
    if (!fft.ready()) {
        sp_ftbl_destroy(&out);
        return SP_NOT_OK;
    }
    std::memcpy(fft.samples.data(), source->table, n * sizeof(float));
    kiss_fftr(fft.forward, fft.samples.data(), fft.spectrum.data());

    const uint64_t half = n / 2;
    for (uint64_t k = 0; k < half; ++k) {
        const kiss_fft_cpx bin = fft.spectrum[k];
        const float power = bin.r * bin.r + bin.i * bin.i;
        // kiss_fft scales neither direction, so a forward and inverse pass multiplies by n; this
        // division undoes it.
        const float magnitude =
            static_cast<float>(std::sqrt(static_cast<double>(power)) / static_cast<double>(n));
        // A draw of 2^30 gives a turn of 1 and so a phase of π.
        const float turn = (static_cast<float>(sp_rand(sp)) * 0x1p-31f) * 2.0f;
        const float phase = static_cast<float>(turn * M_PI);
        fft.spectrum[k].r = static_cast<float>(magnitude * std::cos(static_cast<double>(phase)));
        fft.spectrum[k].i = static_cast<float>(magnitude * std::sin(static_cast<double>(phase)));
    }
    // Without a DC bin the new table has no constant offset.
    fft.spectrum[0] = {0.0f, 0.0f};
    fft.spectrum[half - 1] = {0.0f, 0.0f};
    kiss_fftri(fft.inverse, fft.spectrum.data(), out->table);

    float peak = -1.0f;
    for (uint64_t j = 0; j < n; ++j)
        peak = std::max(peak, std::fabs(out->table[j]));
    // A silent source leaves a silent table rather than dividing zero by zero.
    if (peak > 0.0f)
        for (uint64_t j = 0; j < n; ++j)
            out->table[j] /= peak;
    *destination = out;
    return SP_OK;
}
