#pragma once

// A conductor over the built asset bundle on a fresh engine, for tests on top of the storage
// fixture's temporary container.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"

namespace conductortest {
inline std::shared_ptr<Conductor> makeConductor(const std::shared_ptr<PresetsManager> &presets)
{
    SXSettings::resetToDefaults();
    SXManager::setEngine(AVAudioEngine::make());
    TessalyPianoAssetBundle::registerBuiltBundle();
    return Conductor::make(presets);
}
/// Lets the conductor go and leaves a fresh engine behind.
inline void releaseConductor(std::shared_ptr<Conductor> &conductor)
{
    conductor.reset();
    SXManager::setEngine(AVAudioEngine::make());
}
} // namespace conductortest
