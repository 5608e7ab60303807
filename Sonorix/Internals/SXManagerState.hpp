#pragma once

// The manager's process-wide state, shared by its source files.

#include "Platform/AVFoundation/AVAudioEngine.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class SXMIDI;
class SXMixer;
class SXNode;

struct SXManagerState {
    std::mutex creation; // first-use creation only
    std::shared_ptr<AVAudioEngine> engine;
    std::optional<double> deviceSampleRate;
    std::shared_ptr<SXMIDI> midi;
    std::shared_ptr<SXNode> output;
    std::shared_ptr<SXMixer> finalMixer;
    std::vector<std::shared_ptr<SXNode>> internalConnections;
    bool shouldBeRunning = false;

    static SXManagerState &shared();
    /// The manager as an observer of the default notification center.
    static const void *observer();
};
