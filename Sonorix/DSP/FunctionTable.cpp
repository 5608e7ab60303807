#include "Sonorix/DSP/FunctionTable.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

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
    if (size >= UINT64_MAX / sizeof(float))
        return SP_NOT_OK;
    auto *record = static_cast<sp_ftbl *>(std::calloc(1, sizeof(sp_ftbl)));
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

int sp_ftbl_destroy(sp_ftbl **ft)
{
    if (*ft) {
        if ((*ft)->owns_table)
            std::free((*ft)->table);
        std::free(*ft);
        *ft = nullptr;
    }
    return SP_OK;
}

bool sp_ftbl_is_phase_readable(const sp_ftbl *ft) noexcept
{
    return ft && ft->table && ft->size != 0 && ft->size <= SP_FT_MAXLEN && (ft->size & (ft->size - 1)) == 0;
}
