#pragma once

// The framework's unit instantiation: a registered unit becomes a node of the manager's engine.

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AudioToolbox/AudioComponent.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <functional>
#include <memory>
#include <optional>

/// Instantiates the unit of the description with no options, attaches it to
/// `SXManager::engine()` and calls the callback with it. A failure is logged and returned;
/// the callback is not called then. In-process units complete before this returns.
std::optional<NSError>
instantiateAudioUnit(const AudioComponentDescription &description,
                     const std::function<void(std::shared_ptr<AVAudioUnit>)> &callback);
