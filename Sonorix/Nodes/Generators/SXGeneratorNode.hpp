#pragma once

// What the generator nodes share on top of the kernel-backed node: uploading a waveform table
// to their unit in the instantiation completion.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Internals/SXTable.hpp"

#include <cstdint>
#include <functional>
#include <memory>

/// setupWaveform with the point count, then every point in ascending order.
inline std::function<void(SXKernelAudioUnit &)> waveformUpload(std::shared_ptr<SXTable> waveform)
{
    return [waveform = std::move(waveform)](SXKernelAudioUnit &unit) {
        if (!waveform) {
            return;
        }
        unit.setupWaveform(int32_t(waveform->count()));
        for (int64_t i = 0; i < waveform->count(); ++i) {
            unit.setWaveformValue((*waveform)[i], uint32_t(i));
        }
    };
}
