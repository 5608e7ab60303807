#pragma once

// For testing the nodes over the system effect units: what they write to the unit, in order;
// clamp tables; and sine sources rendered offline through the manager's engine.

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"
#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Internals/AUWrapper.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace sxtest {

using Write = std::pair<AUParameterAddress, AUValue>;

// Every parameter write to a unit of this kind, made while a WriteRecorder lives.
inline std::vector<Write> &recordedWrites()
{
    static std::vector<Write> writes;
    return writes;
}

template <class Unit> class RecordingUnit : public Unit {
  protected:
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override
    {
        Unit::initWithComponentDescription(description, options);
        this->parameterTree()->tokenByAddingParameterObserver(
            [](AUParameterAddress address, AUValue value) { recordedWrites().emplace_back(address, value); });
    }
};

// Puts a recording unit in the registry in place of the system unit, and the system unit back.
template <class Unit> class WriteRecorder {
  public:
    WriteRecorder(OSType subtype, const char *name)
        : description_(appleEffectDescription(subtype)), name_(name)
    {
        AUAudioUnit::registerSubclass<RecordingUnit<Unit>>(description_, name_, 1);
        recordedWrites().clear();
    }
    ~WriteRecorder()
    {
        AUAudioUnit::registerSubclass<Unit>(description_, name_, 1);
        recordedWrites().clear();
    }
    WriteRecorder(const WriteRecorder &) = delete;
    WriteRecorder &operator=(const WriteRecorder &) = delete;

    std::vector<Write> writes() const { return recordedWrites(); }
    void clear() { recordedWrites().clear(); }

  private:
    AudioComponentDescription description_;
    const char *name_;
};

/// A setter given a value stores one value and sends another to one parameter.
template <class Node> struct ClampCase {
    const char *name;
    void (Node::*set)(double);
    double (Node::*get)() const;
    double value;
    double stored;
    AudioUnitParameterID parameter;
    float sent;
};

template <class Node> void expectClamps(Node &node, std::initializer_list<ClampCase<Node>> cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        (node.*c.set)(c.value);
        EXPECT_DOUBLE_EQ((node.*c.get)(), c.stored);
        EXPECT_FLOAT_EQ(node.au().parameter(c.parameter), c.sent);
    }
}

// A sine on every channel, from the cycle's sample time.
class SineUnit : public AURenderUnit {
  public:
    SineUnit(double frequency, double amplitude) : frequency_(frequency), amplitude_(amplitude) {}
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                auto *samples = static_cast<float *>(output->mBuffers[c].mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    samples[i] = sample(std::int64_t(timestamp->mSampleTime) + i);
                }
            }
            return noErr;
        };
    }
    float sample(std::int64_t frame) const
    {
        return float(amplitude_ * std::sin(2.0 * std::numbers::pi * frequency_ * double(frame) / 44100.0));
    }

  private:
    double frequency_, amplitude_;
};

struct SineNode : SXNode {
    SineNode(double frequency, double amplitude)
        : SXNode(AVAudioUnit::make(std::make_shared<SineUnit>(frequency, amplitude)), true)
    {
    }
    float sample(std::int64_t frame) const
    {
        return static_cast<const SineUnit &>(*avAudioUnit()->auAudioUnit()).sample(frame);
    }
};

struct SystemEffectNodeFixture : GraphFixture {
    /// Connects the node to the engine's output, renders offline from frame 0 and returns the
    /// first channel.
    std::vector<float> renderOutputOf(const std::shared_ptr<SXNode> &node, AVAudioFrameCount frames)
    {
        engine()->connect(node->outputNode(), engine()->outputNode(), SXSettings::audioFormat());
        startOffline(512);
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
        std::vector<float> out;
        while (out.size() < frames) {
            EXPECT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
            out.insert(out.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 512);
        }
        out.resize(frames);
        return out;
    }
};

} // namespace sxtest
