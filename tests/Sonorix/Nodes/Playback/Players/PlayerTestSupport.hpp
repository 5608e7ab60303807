#pragma once

// What the player tests share: the manager's engine rendered offline, channel 0 kept.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <vector>

namespace playertest {

/// Renders frames offline in the settings' format, in blocks of up to 4,096.
inline std::vector<float> renderChannel0(AVAudioFrameCount frames)
{
    auto out = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 4096);
    std::vector<float> all;
    while (frames > 0) {
        const AVAudioFrameCount n = std::min<AVAudioFrameCount>(frames, 4096);
        SXManager::engine()->renderOffline(n, *out);
        all.insert(all.end(), out->floatChannelData()[0], out->floatChannelData()[0] + n);
        frames -= n;
    }
    return all;
}

} // namespace playertest
