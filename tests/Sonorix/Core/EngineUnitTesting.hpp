/*
 * Supplies a unit that runs its own engine and a helper that renders a tone through it inside the
 * manager's engine. The helper sets the flag, builds the inner graph, wraps the unit as an effect
 * node, connects the outer graph and starts offline rendering last. The inner graph's connections
 * use the same settings format as the outer ones.
 */
#pragma once

// An engine-wrapping unit whose graph is input → booster (gain 2) → output, and an outer graph
// that plays a known tone through it.

#include "Platform/AVFoundation/AVAudioUnitComponent.hpp"
#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"
#include "Sonorix/Core/AudioEngineUnit.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

namespace sxtest {

class BoostingEngineUnit : public AudioEngineUnit {
  public:
    /// Each cycle's input block hands the input node nothing.
    bool starveInput = false;

    void buildGraph()
    {
        booster_ = SXBooster::make(nullptr, 2.0);
        const auto node = booster_->avAudioUnit();
        // A node that already sits in an engine has to leave it before this unit's own engine can
        // take it.
        if (node->engine()) {
            node->engine()->detach(node);
        }
        const auto &engine = audioEngine();
        const AVAudioFormat format = SXSettings::audioFormat();
        engine->attach(node);
        engine->connect(engine->inputNode(), node, format);
        engine->connect(node, engine->outputNode(), format);
    }

    void allocateRenderResources() override
    {
        // The base allocation runs first, so the block set below is the one left in place; the
        // engine is stopped for the swap and started again.
        AudioEngineUnit::allocateRenderResources();
        if (starveInput) {
            audioEngine()->stop();
            audioEngine()->inputNode()->setManualRenderingInputPCMFormat(
                SXSettings::audioFormat(), [](AVAudioFrameCount) -> const AudioBufferList * { return nullptr; });
            audioEngine()->start();
        }
    }

  private:
    // Holds the booster for as long as the unit lives, beyond the end of buildGraph.
    std::shared_ptr<SXBooster> booster_;
};

/// Tone → the engine unit → the manager's engine output, started offline.
inline std::shared_ptr<BoostingEngineUnit> playToneThroughEngineUnit(bool starveInput, AVAudioFrameCount frames)
{
    auto unit = AUAudioUnit::make<BoostingEngineUnit>(AudioComponentDescription{kAudioUnitType_Effect,
                                                                                fourCharCode("engu"),
                                                                                fourCharCode("test"), 0, 0});
    // Must be set before rendering starts, because allocateRenderResources reads the flag only at
    // allocation.
    unit->starveInput = starveInput;
    unit->buildGraph();
    auto effect = std::make_shared<AVAudioUnitEffect>(std::make_shared<AUAudioUnitRenderUnit>(unit));
    auto tone = std::make_shared<ToneNode>();
    const auto engine = SXManager::engine();
    engine->attach(tone->avAudioUnitOrNode());
    engine->attach(effect);
    engine->connect(tone->avAudioUnitOrNode(), effect, SXSettings::audioFormat());
    engine->connect(effect, engine->outputNode(), SXSettings::audioFormat());
    GraphFixture::startOffline(frames);
    return unit;
}

} // namespace sxtest
