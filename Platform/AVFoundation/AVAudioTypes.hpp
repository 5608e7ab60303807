#pragma once

#include <cstdint>

using AVAudioFrameCount = std::uint32_t;
using AVAudioFramePosition = std::int64_t;
using AVAudioChannelCount = std::uint32_t;
// Signed, as the framework counts buses; the engine refuses negative ones.
using AVAudioNodeBus = int;
