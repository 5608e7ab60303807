/*
 * Produces periodic signals from wavetables, a plain ramp, and a phase distorter that reshapes an
 * incoming ramp. An init that takes a table checks it and keeps just the pointer, so the caller's
 * table must stay valid while the module is in use. A refused table leaves that pointer null, and
 * compute then writes 0 and returns SP_NOT_OK. The oscillators read at the current phase and step
 * it afterwards, so the first sample belongs to the initial phase. Frequency and amplitude are
 * read at each compute and may change between samples.
 */
#include "Sonorix/DSP/Oscillators.hpp"

#include "Sonorix/DSP/TablePhase.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

using sp::detail::advance;
using sp::detail::phaseFromCycles;
using sp::detail::roundedIncrement;
using sp::detail::truncatedIncrement;

// sp_osc

int sp_osc_create(sp_osc **osc)
{
    return sp::detail::createRecord(osc);
}

int sp_osc_destroy(sp_osc **osc)
{
    sp::detail::destroyRecord(osc);
    return 0;
}

int sp_osc_init(sp_data *, sp_osc *osc, sp_ftbl *ft, float initial_phase)
{
    osc->freq = 440.0f;
    osc->amp = 0.2f;
    osc->start_phase = std::fabs(initial_phase);
    osc->phase = phaseFromCycles(initial_phase);
    osc->increment = 0;
    // Compute indexes with the table's shift and mask and makes no bounds check of its own, so a
    // table that fails this test must not be stored.
    osc->ftbl = sp_ftbl_is_phase_readable(ft) ? ft : nullptr;
    return osc->ftbl ? SP_OK : SP_NOT_OK;
}

int sp_osc_compute(sp_data *, sp_osc *osc, float *, float *out) noexcept
{
    const sp_ftbl *ft = osc->ftbl;
    if (!ft) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    osc->increment = roundedIncrement(ft->increment_per_hz * osc->freq);
    const uint32_t phase = static_cast<uint32_t>(osc->phase);
    // The upper phase bits select the cell and the lower ones, scaled by fraction_scale, the place
    // between two cells.
    const uint32_t i = phase >> ft->phase_shift;
    const float fraction = static_cast<float>(phase & ft->phase_mask) * ft->fraction_scale;
    const float a = ft->table[i];
    // The mask joins the last cell to the first, in a table of 1024 cell 1023 to cell 0. This
    // needs a power-of-two size.
    const float b = ft->table[(i + 1) & (ft->size - 1)];
    *out = osc->amp * (a + (b - a) * fraction);
    osc->phase = advance(osc->phase, osc->increment);
    return SP_OK;
}

// Moves the phase as `samples` computes at the present frequency would, without reading the table.
// With no table or no samples nothing changes, the increment included.
void sp_osc_skip(sp_data *, sp_osc *osc, uint32_t samples) noexcept
{
    if (const sp_ftbl *ft = osc->ftbl; ft && samples > 0) {
        osc->increment = roundedIncrement(ft->increment_per_hz * osc->freq);
        // The phase wraps at a power of two below 2^32: n steps are one step of n increments.
        osc->phase = advance(osc->phase, int32_t(uint32_t(osc->increment) * samples));
    }
}

// sp_posc3

int sp_posc3_create(sp_posc3 **posc3)
{
    return sp::detail::createRecord(posc3);
}

int sp_posc3_destroy(sp_posc3 **posc3)
{
    sp::detail::destroyRecord(posc3);
    return 0;
}

int sp_posc3_init(sp_data *sp, sp_posc3 *posc3, sp_ftbl *ft)
{
    // The cubic needs neighbours on both sides, hence at least two cells; the upper limit is there
    // because the length is kept in an int32_t.
    const bool usable = ft && ft->table && ft->size >= 2 && ft->size <= INT32_MAX;
    posc3->freq = 440.0f;
    posc3->amp = 0.2f;
    posc3->ftbl = usable ? ft : nullptr;
    posc3->table_length = usable ? static_cast<int32_t>(ft->size) : 0;
    posc3->position = 0.0f;
    posc3->sample_period = 1.0f / static_cast<float>(sp->sample_rate);
    return usable ? SP_OK : SP_NOT_OK;
}

int sp_posc3_compute(sp_data *, sp_posc3 *posc3, float *, float *out) noexcept
{
    if (!posc3->ftbl) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    const float *t = posc3->ftbl->table;
    const int32_t length = posc3->table_length;
    const int32_t i = static_cast<int32_t>(posc3->position);
    const double x = static_cast<double>(posc3->position) - i;
    // Four points surround the position, wrapping at both ends. In a table of 4, position 3.5 uses
    // t[2], t[3], t[4] and t[1]: the table must hold one value beyond its size, which stands for
    // t[0] of the next cycle.
    const double pm1 = i == 0 ? t[length - 1] : t[i - 1];
    const double p0 = t[i];
    const double p1 = t[i + 1];
    const double p2 = i + 2 <= length ? t[i + 2] : t[1];
    // Thirds and sixths as products: three divisions a sample less, a double rounding apart.
    constexpr double third = 1.0 / 3.0, sixth = 1.0 / 6.0;
    // The cubic through the four points: x = 0 gives p0 and x = 1 would give p1, so neighbouring
    // cells join without a jump.
    const double cubic = p0 + x * (-pm1 * third - p0 / 2.0 + p1 - p2 * sixth) +
                         x * x * (pm1 / 2.0 - p0 + p1 / 2.0) +
                         x * x * x * (-pm1 * sixth + p0 / 2.0 - p1 / 2.0 + p2 * sixth);
    *out = static_cast<float>(posc3->amp * cubic);

    // Fold the position back into the cycle without a loop that an absurd frequency would
    // make endless, and never let rounding leave it on the last index + 1.
    const float lengthf = static_cast<float>(length);
    // The position counts table cells: 440 Hz at 48000 Hz in a table of 1024 moves it by about
    // 9.39 a sample.
    float position = posc3->position + posc3->freq * lengthf * posc3->sample_period;
    if (position >= lengthf || position < 0.0f) {
        // With a length of 1024, 2500 becomes 452, and −3 becomes 1021 after the length is added.
        position = static_cast<float>(std::fmod(static_cast<double>(position), static_cast<double>(lengthf)));
        if (position < 0.0f)
            position += lengthf;
        // A tiny negative remainder plus the length can round to the length itself, and an
        // infinite position gives NaN in fmod; both restart at 0.
        if (!(position >= 0.0f && position < lengthf))
            position = 0.0f;
    } else if (std::isnan(position)) {
        // NaN fails both range comparisons above, so it needs a branch of its own before it could
        // be converted to an index.
        position = 0.0f;
    }
    posc3->position = position;
    return SP_OK;
}

// sp_fosc

namespace {

// Reads one table value with linear interpolation. The caller's phases run over all 32 bits, so
// they are masked here first; the last cell interpolates towards the first.
float fmOperator(const sp_ftbl *ft, int32_t phase) noexcept
{
    const uint32_t p = static_cast<uint32_t>(phase) & SP_FT_PHMASK;
    const uint32_t i = p >> ft->phase_shift;
    const float a = ft->table[i];
    const float b = i == ft->size - 1 ? ft->table[0] : ft->table[i + 1];
    return a + (b - a) * static_cast<float>(p & ft->phase_mask) * ft->fraction_scale;
}

} // namespace

int sp_fosc_create(sp_fosc **fosc)
{
    return sp::detail::createRecord(fosc);
}

int sp_fosc_destroy(sp_fosc **fosc)
{
    return sp::detail::destroyRecord(fosc);
}

int sp_fosc_init(sp_data *, sp_fosc *fosc, sp_ftbl *ft)
{
    fosc->amp = 0.4f;
    fosc->freq = 440.0f;
    fosc->carrier = 1.0f;
    fosc->modulator = 1.0f;
    fosc->index = 1.0f;
    fosc->modulator_phase = 0;
    fosc->carrier_phase = 0;
    fosc->ftbl = sp_ftbl_is_phase_readable(ft) ? ft : nullptr;
    return fosc->ftbl ? SP_OK : SP_NOT_OK;
}

int sp_fosc_compute(sp_data *, sp_fosc *fosc, float *, float *out) noexcept
{
    const sp_ftbl *ft = fosc->ftbl;
    if (!ft) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // Both operators are read before either phase moves, so the modulator value of this sample
    // bends the carrier's step to the next one.
    const float m = fmOperator(ft, fosc->modulator_phase);
    *out = fosc->amp * fmOperator(ft, fosc->carrier_phase);
    const float modulatorFreq = fosc->freq * fosc->modulator;
    fosc->modulator_phase =
        advance(fosc->modulator_phase, truncatedIncrement(ft->increment_per_hz * modulatorFreq), 0xffffffffu);
    // The modulator swings the carrier's frequency by up to index × freq × modulator. With freq
    // 440, the other settings at 1 and m = 0.5, this is 440 + 220 = 660 Hz. A negative result runs
    // the phase backwards, which the mask in fmOperator allows.
    const float carrierFreq = fosc->freq * fosc->carrier + fosc->index * fosc->freq * fosc->modulator * m;
    fosc->carrier_phase =
        advance(fosc->carrier_phase, truncatedIncrement(ft->increment_per_hz * carrierFreq), 0xffffffffu);
    return SP_OK;
}

// sp_oscmorph

int sp_oscmorph_create(sp_oscmorph **oscmorph)
{
    return sp::detail::createRecord(oscmorph);
}

int sp_oscmorph_destroy(sp_oscmorph **oscmorph)
{
    return sp::detail::destroyRecord(oscmorph);
}

int sp_oscmorph_init(sp_data *, sp_oscmorph *oscmorph, sp_ftbl **tables, int count, float initial_phase)
{
    oscmorph->freq = 440.0f;
    oscmorph->amp = 0.2f;
    oscmorph->start_phase = std::fabs(initial_phase);
    oscmorph->phase = phaseFromCycles(initial_phase);
    oscmorph->increment = 0;
    oscmorph->position = 0.0f;
    // Cleared ahead of the checks, so any early return leaves the module without tables.
    oscmorph->tables = nullptr;
    oscmorph->table_count = 0;
    // The first table alone is tested for phase reading. The others must match its size, since
    // compute uses the first one's shift, mask and scale for all of them.
    if (!tables || count < 1 || !sp_ftbl_is_phase_readable(tables[0]))
        return SP_NOT_OK;
    for (int i = 1; i < count; ++i) {
        if (!tables[i] || !tables[i]->table || tables[i]->size != tables[0]->size) {
            std::fputs("sp_oscmorph: size mismatch\n", stderr);
            return SP_NOT_OK;
        }
    }
    // The array itself is not copied: both it and the tables it points to have to outlive the
    // module's use.
    oscmorph->tables = tables;
    oscmorph->table_count = count;
    return SP_OK;
}

int sp_oscmorph_compute(sp_data *, sp_oscmorph *oscmorph, float *, float *out) noexcept
{
    if (!oscmorph->tables) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    float position = oscmorph->position;
    // Above 1 the fraction is kept, so 1.25 becomes 0.25, while exactly 1 stays and selects the
    // last table. The folded value is written back to the public field.
    if (position > 1.0f)
        position = position - std::floor(position);
    else if (!(position >= 0.0f)) // below the first table, or not a number
        position = 0.0f;
    oscmorph->position = position;

    const int32_t last = oscmorph->table_count - 1;
    // With four tables, position 0.5 gives s = 1.5: half of table 1 and half of table 2. Position
    // 1 gives j = last, where b falls back to a and no table beyond the end is touched.
    const float s = position * static_cast<float>(last);
    const int32_t j = std::min(static_cast<int32_t>(std::floor(s)), last);
    const float f = s - static_cast<float>(j);
    const sp_ftbl *first = oscmorph->tables[0];
    const float *a = oscmorph->tables[j]->table;
    const float *b = j < last ? oscmorph->tables[j + 1]->table : a;

    oscmorph->increment = roundedIncrement(first->increment_per_hz * oscmorph->freq);
    const uint32_t phase = static_cast<uint32_t>(oscmorph->phase);
    const uint32_t i = phase >> first->phase_shift;
    const uint32_t i2 = (i + 1) & (first->size - 1);
    // The two tables are blended at both neighbouring cells first; the phase fraction then
    // interpolates between the blends.
    const float c = (1.0f - f) * a[i] + f * b[i];
    const float d = (1.0f - f) * a[i2] + f * b[i2];
    *out =
        oscmorph->amp * (c + (d - c) * static_cast<float>(phase & first->phase_mask) * first->fraction_scale);
    oscmorph->phase = advance(oscmorph->phase, oscmorph->increment);
    return SP_OK;
}

// sp_tabread

int sp_tabread_create(sp_tabread **tabread)
{
    return sp::detail::createRecord(tabread);
}

int sp_tabread_destroy(sp_tabread **tabread)
{
    return sp::detail::destroyRecord(tabread);
}

int sp_tabread_init(sp_data *, sp_tabread *tabread, sp_ftbl *ft, int mode)
{
    const bool usable = ft && ft->table && ft->size > 0;
    tabread->index = 0.0f;
    tabread->mode = static_cast<float>(mode);
    tabread->offset = 0.0f;
    tabread->wrap = 0.0f;
    tabread->ftbl = usable ? ft : nullptr;
    return usable ? SP_OK : SP_NOT_OK;
}

int sp_tabread_compute(sp_data *, sp_tabread *tabread, float *, float *out) noexcept
{
    const sp_ftbl *ft = tabread->ftbl;
    if (!ft || ft->size == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    const double size = static_cast<double>(ft->size);
    // In mode 0 the index counts cells. In the other modes it is a share of the table, so 0.5 in a
    // table of 1024 reads cell 512; `offset` is in the same unit as the index.
    const float scale = tabread->mode == 0.0f ? 1.0f : static_cast<float>(ft->size);
    const float x = (tabread->index + tabread->offset) * scale;
    const float floored = std::floor(x);
    const float fraction = x - floored;
    // The index is placed in the table while still a float: no conversion can overflow.
    double index = floored;
    // The fraction of `wrap` is ignored: 0.9 still clamps to the table's ends, while 1 wraps,
    // turning cell −1 of 1024 into 1023.
    if (std::trunc(tabread->wrap) == 0.0f) {
        index = std::clamp(index, 0.0, size - 1.0);
    } else {
        index = std::fmod(index, size);
        if (index < 0.0)
            index += size;
    }
    // A NaN index fails both comparisons and selects cell 0, so it is not converted to an integer.
    const uint64_t i = index >= 0.0 && index < size ? static_cast<uint64_t>(index) : 0;
    // For the last cell the next line reads t[size], so the table needs one value beyond its size.
    const float a = ft->table[i];
    *out = a + (ft->table[i + 1] - a) * fraction;
    return SP_OK;
}

// sp_phasor

int sp_phasor_create(sp_phasor **phasor)
{
    return sp::detail::createRecord(phasor);
}

int sp_phasor_destroy(sp_phasor **phasor)
{
    return sp::detail::destroyRecord(phasor);
}

int sp_phasor_init(sp_data *sp, sp_phasor *phasor, float initial_phase)
{
    phasor->freq = 440.0f;
    phasor->start_phase = initial_phase;
    phasor->phase = initial_phase;
    phasor->sample_period = 1.0f / static_cast<float>(sp->sample_rate);
    return SP_OK;
}

int sp_phasor_compute(sp_data *, sp_phasor *phasor, float *, float *out) noexcept
{
    *out = phasor->phase;
    // One cycle at most is added or taken away per sample, so `freq` must stay below the sample
    // rate in magnitude and the initial phase within 0 … 1. At 48000 Hz, 440 Hz moves 0.995 to
    // about 1.0042, which folds to 0.0042.
    float phase = phasor->phase + phasor->freq * phasor->sample_period;
    if (phase >= 1.0f)
        phase -= 1.0f;
    else if (phase < 0.0f)
        phase += 1.0f;
    phasor->phase = phase;
    return SP_OK;
}

// sp_gbuzz

int sp_gbuzz_create(sp_gbuzz **gbuzz)
{
    return sp::detail::createRecord(gbuzz);
}

int sp_gbuzz_destroy(sp_gbuzz **gbuzz)
{
    return sp::detail::destroyRecord(gbuzz);
}

int sp_gbuzz_init(sp_data *, sp_gbuzz *gbuzz, sp_ftbl *ft, float initial_phase)
{
    gbuzz->amp = 0.4f;
    gbuzz->freq = 440.0f;
    gbuzz->harmonic_count = 4.0f;
    gbuzz->lowest_harmonic = 1.0f;
    gbuzz->multiplier = 0.1f;
    gbuzz->start_phase = initial_phase;
    // Compute's harmonic count is at least 1, so 0 cannot match and the first compute works out
    // the coefficients.
    gbuzz->cached_count = 0;
    gbuzz->cached_multiplier = 0.0f;
    gbuzz->phase = phaseFromCycles(initial_phase);
    gbuzz->last = 1.0f;
    gbuzz->ftbl = sp_ftbl_is_phase_readable(ft) ? ft : nullptr;
    return gbuzz->ftbl ? SP_OK : SP_NOT_OK;
}

namespace {

/// Integer part of a harmonic number, kept in the range the coefficient cache can hold.
int32_t harmonicNumber(float value, int32_t lowest, int32_t highest) noexcept
{
    const float t = std::trunc(value);
    // Negated so that NaN lands here too and becomes 0. A value below the range gives `lowest`,
    // one above it `highest`; −3.7 gives −3.
    if (!(t >= static_cast<float>(lowest)))
        return std::isnan(t) ? 0 : lowest;
    return t >= static_cast<float>(highest) ? highest : static_cast<int32_t>(t);
}

} // namespace

// Sums n harmonics from `lowest_harmonic` upwards, each `multiplier` times as strong as the one
// before, in closed form: four table reads and one division, whatever n is. The identity holds for
// a table with one cosine cycle.
int sp_gbuzz_compute(sp_data *, sp_gbuzz *gbuzz, float *, float *out) noexcept
{
    const sp_ftbl *ft = gbuzz->ftbl;
    if (!ft) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // Negative counts act by magnitude and 0 acts as 1. The symmetric limits keep the result
    // within the int16_t cache.
    int32_t n = std::abs(harmonicNumber(gbuzz->harmonic_count, -INT16_MAX, INT16_MAX));
    if (n < 2)
        n = 1;
    const float r = gbuzz->multiplier;
    if (r != gbuzz->cached_multiplier || n != gbuzz->cached_count) {
        gbuzz->two_r = 2.0f * r;
        gbuzz->r_squared_plus_one = r * r + 1.0f;
        float power = 1.0f;
        float base = r;
        // Raises r to the n by repeated squaring: n = 5, binary 101, multiplies r by r^4.
        for (int32_t e = n; e > 0; e >>= 1) {
            if (e & 1)
                power *= base;
            base *= base;
        }
        gbuzz->r_power_n = power;
        gbuzz->r_power_n_plus_one = r * power;
        const double absR = std::fabs(static_cast<double>(r));
        // The inverse of 1 + |r| + … + |r|^(n−1), which bounds the sum by `amp`: r = 0.5 and n = 2
        // give 0.5 / 0.75 = 1 / 1.5. Near |r| = 1 this formula approaches 0 / 0, so its limit 1 /
        // n is used.
        gbuzz->normaliser =
            absR > 0.999 && absR < 1.001
                ? 1.0f / static_cast<float>(n)
                : static_cast<float>((1.0 - absR) / (1.0 - std::fabs(static_cast<double>(power))));
        gbuzz->cached_multiplier = r;
        gbuzz->cached_count = static_cast<int16_t>(n);
    }

    const uint32_t i = static_cast<uint32_t>(gbuzz->phase) >> ft->phase_shift;
    const float *t = ft->table;
    const float denominator = gbuzz->r_squared_plus_one - gbuzz->two_r * t[i];
    float output;
    // The denominator comes close to 0 when r and the cosine are both near 1 or both near −1.
    // Dividing there would blow up rounding errors.
    if (denominator > 0.0002f || denominator < -0.0002f) {
        // Harmonic indices wrap in unsigned arithmetic: only their low bits reach the table.
        const uint32_t mask = static_cast<uint32_t>(ft->size - 1);
        const uint32_t k =
            static_cast<uint32_t>(harmonicNumber(gbuzz->lowest_harmonic, INT16_MIN, INT16_MAX));
        const uint32_t un = static_cast<uint32_t>(n);
        // Multiplying the cell by k reads harmonic k at the same phase. With k = 0, k − 1 wraps,
        // and the mask turns its product into −i, the mirrored cell; this relies on a power-of-two
        // size.
        const float numerator = t[(k * i) & mask] - r * t[((k - 1) * i) & mask] -
                                gbuzz->r_power_n * t[((k + un) * i) & mask] +
                                gbuzz->r_power_n_plus_one * t[((k + un - 1) * i) & mask];
        output = gbuzz->amp * gbuzz->normaliser * numerator / denominator;
    } else {
        // Holds the magnitude of the previous sample; init sets `last` to 1 in case the very first
        // sample ends up here.
        output = std::fabs(gbuzz->last);
    }
    *out = output;
    gbuzz->last = output;
    gbuzz->phase = advance(gbuzz->phase, truncatedIncrement(gbuzz->freq * ft->increment_per_hz));
    return SP_OK;
}

// sp_pdhalf

int sp_pdhalf_create(sp_pdhalf **pdhalf)
{
    return sp::detail::createRecord(pdhalf);
}

int sp_pdhalf_destroy(sp_pdhalf **pdhalf)
{
    return sp::detail::destroyRecord(pdhalf);
}

int sp_pdhalf_init(sp_data *, sp_pdhalf *pdhalf)
{
    pdhalf->amount = 0.0f;
    pdhalf->bipolar = 0.0f;
    pdhalf->full_scale = 1.0f;
    return SP_OK;
}

int sp_pdhalf_compute(sp_data *, sp_pdhalf *pdhalf, float *in, float *out) noexcept
{
    // A full scale of 0 counts as 1, which keeps the divisions below defined.
    const float fullScale = pdhalf->full_scale == 0.0f ? 1.0f : pdhalf->full_scale;
    const float amount = pdhalf->amount;
    const float x = *in;
    if (pdhalf->bipolar == 0.0f) {
        const float half = fullScale / 2.0f;
        // The input value that maps to half scale. Amount 0 puts it in the middle and leaves the
        // ramp unchanged; ±1 and beyond pin it to an end.
        const float bend = amount >= 1.0f    ? fullScale
                           : amount <= -1.0f ? 0.0f
                                             : static_cast<float>((static_cast<double>(amount) + 1.0) * half);
        // Two straight pieces meet at the bend. With full scale 1 and amount 0.5 the bend is 0.75:
        // x = 0.375 gives 0.25 and x = 0.875 gives 0.75. A piece of zero width gets a fixed value
        // instead of a division by zero.
        if (x < bend)
            *out = bend == 0.0f ? 0.0f : x * (half / bend);
        else
            *out = bend == fullScale ? half : half + (x - bend) * half / (fullScale - bend);
    } else {
        // In bipolar mode the bend is the input that maps to 0, with −full scale and full scale
        // staying in place. At amount 0.5 and full scale 1, x = 0.75 gives 0.5 and x = −0.25 gives
        // −0.5.
        const float bend = amount >= 1.0f ? fullScale : amount <= -1.0f ? -fullScale : fullScale * amount;
        if (x >= bend)
            *out = bend == fullScale ? 0.0f : (x - bend) * fullScale / (fullScale - bend);
        else
            *out = bend == -fullScale ? 0.0f : (x - bend) * fullScale / (fullScale + bend);
    }
    return SP_OK;
}
