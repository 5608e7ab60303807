#pragma once

// A clean manager, settings and audio session for every test, and small stand-in nodes.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/Foundation/ApplicationState.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXManagerState.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sxtest {

/// Sample n of channel c: known everywhere, different per channel.
inline float toneSample(std::int64_t frame, std::uint32_t channel)
{
    return float(std::sin(double(frame) * 0.01) * (channel + 1) / 4.0);
}

/// Sample `frame` of `channel` of a generated signal.
using SampleFunction = float (*)(std::int64_t frame, std::uint32_t channel);

// A generator unit playing a sample function from the cycle's sample time.
class SampleUnit : public AURenderUnit {
  public:
    explicit SampleUnit(SampleFunction function) : function_(function) {}
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        return [function = function_](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp,
                                      AUAudioFrameCount frames, std::int64_t, AudioBufferList *output,
                                      const AURenderPullInputBlock &) -> OSStatus {
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                auto *samples = static_cast<float *>(output->mBuffers[c].mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    samples[i] = function(std::int64_t(timestamp->mSampleTime) + i, c);
                }
            }
            return noErr;
        };
    }

  private:
    SampleFunction function_;
};

// A generator unit playing toneSample.
class ToneUnit : public SampleUnit {
  public:
    ToneUnit() : SampleUnit(toneSample) {}
};

// A source node over the tone unit.
struct ToneNode : SXNode {
    ToneNode() : SXNode(AVAudioUnit::make(std::make_shared<ToneUnit>()), false) {}
};

// A node that takes input and passes it through.
struct PassNode : SXNode, SXInput {
    PassNode() : SXNode(AVAudioNode::make(), false) {}
};

struct GraphFixture : ::testing::Test {
    GraphFixture()
    {
        SXSettings::resetToDefaults();
        AVAudioSession::sharedInstance().reset();
        UIApplication::shared().setApplicationState(UIApplicationState::active);
        SXManager::setOutput(nullptr);
        SXManager::setEngine(AVAudioEngine::make());
        SXManager::setFinalMixer(nullptr);
        SXManager::setInternalConnections({});
        SXManager::setShouldBeRunning(false);
        AVAudioSession::sharedInstance().clearCalls();
    }
    ~GraphFixture() override
    {
        NotificationCenter::defaultCenter().removeObserver(SXManagerState::observer());
        SXManager::engine()->stop();
        SXSettings::resetToDefaults();
    }

    static std::shared_ptr<AVAudioEngine> engine() { return SXManager::engine(); }
    static std::vector<AVAudioNode *> destinations(const std::shared_ptr<SXOutput> &node)
    {
        std::vector<AVAudioNode *> nodes;
        for (const auto &point : node->connectionPoints()) {
            nodes.push_back(point.node.lock().get());
        }
        return nodes;
    }
    static void startOffline(AVAudioFrameCount frames = 512)
    {
        engine()->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, SXSettings::audioFormat(),
                                            frames);
        engine()->start();
    }
};

} // namespace sxtest
