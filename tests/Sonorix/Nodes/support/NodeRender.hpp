/*
 * Feeds a computed signal into a node graph and collects what the engine renders from it. A Signal
 * is held by a SignalUnit, which SignalNode wraps as a node; when the engine pulls, the render
 * block calls the function once for each sample and channel. renderOutput drives the manager's
 * engine block by block and returns planar channels.
 */
#pragma once

// A source node of any signal and the offline render of the manager's output, for node tests.

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <functional>

namespace sxtest {

/// Sample (frame, channel) of a source.
using Signal = std::function<float(int64_t frame, uint32_t channel)>;

class SignalUnit : public AURenderUnit {
  public:
    explicit SignalUnit(Signal signal) : signal_(std::move(signal)) {}
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        // The block captures this and reads signal_ through it, so the unit has to outlive the
        // block.
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                auto *samples = static_cast<float *>(output->mBuffers[c].mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    // The frame number is absolute, taken from the timestamp, so the signal runs
                    // on across blocks: after a block of 512 the next one starts at frame 512.
                    samples[i] = signal_(int64_t(timestamp->mSampleTime) + i, c);
                }
            }
            return noErr;
        };
    }

  private:
    Signal signal_;
};

// Created with false, so it is not attached to the engine on construction.
struct SignalNode : SXNode {
    explicit SignalNode(Signal signal)
        : SXNode(AVAudioUnit::make(std::make_shared<SignalUnit>(std::move(signal))), false)
    {
    }
};

inline std::shared_ptr<SignalNode> signalNode(Signal signal)
{
    return std::make_shared<SignalNode>(std::move(signal));
}

/// A constant per channel.
inline std::shared_ptr<SignalNode> constantNode(float left, float right)
{
    return signalNode([left, right](int64_t, uint32_t c) { return c == 0 ? left : right; });
}

/// The next frames of a started offline engine, per channel.
inline Channels renderOutput(AVAudioFrameCount frames, AVAudioFrameCount block = 512)
{
    const auto engine = SXManager::engine();
    const AVAudioFormat format = engine->manualRenderingFormat();
    Channels out(format.channelCount());
    auto buffer = AVAudioPCMBuffer::make(format, block);
    for (AVAudioFrameCount done = 0; done < frames;) {
        // The last block may be short: 1200 frames in blocks of 512 render as 512, 512 and 176.
        // The buffer is reused, so only the first n frames are copied each time.
        const AVAudioFrameCount n = std::min(block, frames - done);
        if (engine->renderOffline(n, *buffer) != AVAudioEngineManualRenderingStatus::success) {
            // ADD_FAILURE does not stop the test, so the caller goes on with channels shorter than
            // it asked for.
            ADD_FAILURE() << "offline render failed";
            return out;
        }
        for (std::size_t c = 0; c < out.size(); ++c) {
            out[c].insert(out[c].end(), buffer->floatChannelData()[c], buffer->floatChannelData()[c] + n);
        }
        done += n;
    }
    return out;
}

} // namespace sxtest
