#pragma once

// The DSP context a module-based kernel owns.

#include <cstdint>

struct sp_data;

/// Creates the context when there is none (throws std::bad_alloc when it cannot), then sets
/// its sample rate (truncated) and channel count. A second call keeps the same context.
void prepareModuleContext(sp_data *&sp, int32_t channels, double sampleRate);
void destroyModuleContext(sp_data *&sp) noexcept;
