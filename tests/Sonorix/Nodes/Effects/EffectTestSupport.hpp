#pragma once

// Effects under test: a kernel fed straight from sample vectors, and small graphs
// (signal → effect → output) rendered offline through the manager's engine.

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/SXDSPBase.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sxtest {

using Channels = std::vector<std::vector<float>>;
/// Sample of a channel at a frame.
using Signal = std::function<float(int64_t frame, uint32_t channel)>;

inline Signal constant(float value)
{
    return [value](int64_t, uint32_t) { return value; };
}
inline Signal impulse()
{
    return [](int64_t frame, uint32_t) { return frame == 0 ? 1.0f : 0.0f; };
}
inline Signal sine(double frequency, double amplitude, double sampleRate = 44100.0)
{
    return [=](int64_t frame, uint32_t) {
        return float(amplitude * std::sin(2.0 * 3.141592653589793 * frequency * double(frame) / sampleRate));
    };
}

/// A framework effect's description: "aufx", the subtype, "Snrx", flags 2, mask 0.
inline void expectEffectDescription(const AudioComponentDescription &description, const std::string &subType)
{
    EXPECT_EQ(description.componentType, fourCharCode("aufx"));
    EXPECT_EQ(description.componentSubType, fourCharCode(subType));
    EXPECT_EQ(description.componentManufacturer, fourCharCode("Snrx"));
    EXPECT_EQ(description.componentFlags, 2u);
    EXPECT_EQ(description.componentFlagsMask, 0u);
}

/// A unit whose input bus 0 is mono while its output is not refuses allocation with -10875
/// (the platform's failed initialisation) and stays unallocated.
inline void expectMonoInputRefused(AUAudioUnit &unit)
{
    (*unit.inputBusses())[0]->setFormat(AVAudioFormat(44100, 1));
    try {
        unit.allocateRenderResources();
        ADD_FAILURE() << "allocated";
    } catch (const NSError &error) {
        EXPECT_EQ(error.domain(), NSOSStatusErrorDomain);
        EXPECT_EQ(error.code(), -10875);
    }
    EXPECT_FALSE(unit.renderResourcesAllocated());
}

/// An inline kernel as its unit leaves it after allocation.
template <class Kernel> std::unique_ptr<Kernel> allocatedKernel(int32_t channels = 2, double rate = 44100.0)
{
    auto kernel = std::make_unique<Kernel>();
    kernel->init(channels, rate);
    kernel->reset();
    return kernel;
}

/// One parameter of a unit's tree as it must read.
struct TreeRow {
    std::string identifier;
    std::string name;
    AUParameterAddress address;
    AUValue minimum, maximum;
    AudioUnitParameterUnit unit;
    AudioUnitParameterOptions flags;
    AUValue value;
};

inline constexpr AudioUnitParameterOptions kRampableFlags = 0xC2000000;

/// The tree holds exactly the rows, each as described.
inline void expectTree(const AUParameterTree &tree, const std::vector<TreeRow> &rows)
{
    ASSERT_EQ(tree.allParameters().size(), rows.size());
    for (const TreeRow &row : rows) {
        SCOPED_TRACE(row.identifier);
        auto p = parameterForKey(tree, row.identifier);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->displayName(), row.name);
        EXPECT_EQ(p->address(), row.address);
        EXPECT_EQ(p->minValue(), row.minimum);
        EXPECT_EQ(p->maxValue(), row.maximum);
        EXPECT_EQ(p->unit(), row.unit);
        EXPECT_EQ(p->flags(), row.flags);
        EXPECT_FALSE(p->unitName());
        EXPECT_FLOAT_EQ(p->value(), row.value);
    }
}

inline Channels makeChannels(const Signal &signal, uint32_t channels, uint32_t frames, int64_t start = 0)
{
    Channels samples(channels, std::vector<float>(frames));
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i < frames; ++i) {
            samples[c][i] = signal(start + i, c);
        }
    }
    return samples;
}

/// The largest magnitude in every channel; infinity when a sample is not finite.
inline float peakLevel(const Channels &channels)
{
    float peak = 0.0f;
    for (const auto &channel : channels) {
        for (float v : channel) {
            if (!std::isfinite(v)) {
                return INFINITY;
            }
            peak = std::max(peak, std::fabs(v));
        }
    }
    return peak;
}

/// Runs any kernel with a processWithEvents(timestamp, frames, events) walk over vectors,
/// keeping the sample time running from call to call.
class EventKernelRunner {
  public:
    template <class Kernel>
    Channels run(Kernel &kernel, const Channels &input, const AURenderEvent *events = nullptr)
    {
        Channels output(input.size(), std::vector<float>(input.empty() ? 0 : input[0].size()));
        AudioBufferList in, out;
        in.mNumberBuffers = out.mNumberBuffers = uint32_t(input.size());
        const uint32_t frames = input.empty() ? 0 : uint32_t(input[0].size());
        for (std::size_t c = 0; c < input.size(); ++c) {
            in.mBuffers[c] = {1, frames * 4u, const_cast<float *>(input[c].data())};
            out.mBuffers[c] = {1, frames * 4u, output[c].data()};
        }
        kernel.inBufferListPtr = &in;
        kernel.outBufferListPtr = &out;
        AudioTimeStamp timestamp{};
        timestamp.mSampleTime = double(sampleTime_);
        kernel.processWithEvents(&timestamp, frames, events);
        sampleTime_ += frames;
        return output;
    }

  private:
    int64_t sampleTime_ = 0;
};

// A generator playing a signal from the cycle's sample time.
class SignalUnit : public AURenderUnit {
  public:
    explicit SignalUnit(Signal signal) : signal_(std::move(signal)) {}
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                auto *samples = static_cast<float *>(output->mBuffers[c].mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    samples[i] = signal_(std::int64_t(timestamp->mSampleTime) + i, c);
                }
            }
            return noErr;
        };
    }

  private:
    Signal signal_;
};

struct SignalNode : SXNode {
    explicit SignalNode(Signal signal)
        : SXNode(AVAudioUnit::make(std::make_shared<SignalUnit>(std::move(signal))), false)
    {
    }
};

/// The manager's engine in offline mode, with the effect as its output.
struct EffectGraph : GraphFixture {
    static constexpr AVAudioFrameCount kCycle = 512;

    std::shared_ptr<SignalNode> source(Signal signal)
    {
        return std::make_shared<SignalNode>(std::move(signal));
    }

    void start(const std::shared_ptr<SXNode> &effect)
    {
        SXManager::setOutput(effect);
        startOffline(kCycle);
        buffer_ = AVAudioPCMBuffer::make(SXSettings::audioFormat(), kCycle);
    }

    /// Renders whole cycles and returns every channel.
    Channels render(uint32_t cycles)
    {
        const uint32_t channels = SXSettings::audioFormat().channelCount();
        Channels result(channels);
        for (uint32_t k = 0; k < cycles; ++k) {
            EXPECT_EQ(engine()->renderOffline(kCycle, *buffer_), AVAudioEngineManualRenderingStatus::success);
            for (uint32_t c = 0; c < channels; ++c) {
                const float *samples = buffer_->floatChannelData()[c];
                result[c].insert(result[c].end(), samples, samples + kCycle);
            }
        }
        return result;
    }

    /// Renders a few more cycles, watching the heap: nothing may be allocated.
    void expectRendersWithoutAllocating()
    {
        const auto seen = allocationsDuring([&] {
            for (int k = 0; k < 8; ++k) {
                engine()->renderOffline(kCycle, *buffer_);
            }
        });
        EXPECT_EQ(seen.cpp, 0u);
        EXPECT_EQ(seen.c, 0u);
    }

  private:
    std::shared_ptr<AVAudioPCMBuffer> buffer_;
};

} // namespace sxtest
