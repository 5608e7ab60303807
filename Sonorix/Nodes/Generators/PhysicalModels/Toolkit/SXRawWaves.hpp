#pragma once

// The toolkit's raw waves that our instruments read, carried in the library so that they
// play wherever the toolkit's data files are not installed.

#include <span>
#include <string_view>

struct SXRawWave {
    std::string_view name;
    std::span<const unsigned char> bytes;
};

struct SXRawWaves {
    static const std::span<const SXRawWave> all();
    /// The bytes of the named file; empty for a name not carried.
    static std::span<const unsigned char> bytes(std::string_view name)
    {
        for (const SXRawWave &wave : all()) {
            if (wave.name == name) {
                return wave.bytes;
            }
        }
        return {};
    }
};
