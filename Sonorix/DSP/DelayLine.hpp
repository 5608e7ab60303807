#pragma once

// The float lines the delay, comb and resonator modules own in an sp_auxdata.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>
#include <cstring>

namespace sp::detail {

inline float *samples(const sp_auxdata &line) noexcept
{
    return static_cast<float *>(line.data);
}

/// Frees the line, if any, and leaves it empty.
inline void releaseLine(sp_auxdata &line) noexcept
{
    if (line.data)
        sp_auxdata_free(&line);
    line = sp_auxdata{};
}

/// `count` zero floats, replacing any line of an earlier init. An empty line would be read
/// at index 0 and wrapped by a modulo of 0, so it is refused: SP_NOT_OK, nothing allocated.
inline int allocateLine(sp_auxdata &line, uint64_t count)
{
    releaseLine(line);
    if (count == 0 || count > UINT64_MAX / sizeof(float))
        return SP_NOT_OK;
    return sp_auxdata_alloc(&line, count * sizeof(float));
}

/// Zeroes the whole line: what a module does when its feedback has run away.
inline void clearLine(sp_auxdata &line) noexcept
{
    if (line.data)
        std::memset(line.data, 0, line.size);
}

} // namespace sp::detail
