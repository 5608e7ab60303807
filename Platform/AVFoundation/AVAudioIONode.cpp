/*
 * Tells which formats the engine's two ends carry and renders the input end. The input node
 * describes its output by the manual format, then by the node it feeds, then by the engine. Its
 * render uses the input block only when a manual format is stored too, and the setter stores the
 * two together. Otherwise it plays the loop, whose position carries over from one cycle to the
 * next.
 */
#include "Platform/AVFoundation/AVAudioIONode.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <algorithm>

AVAudioFormat AVAudioOutputNode::outputFormat(AVAudioNodeBus) const
{
    const auto engine = this->engine();
    return engine ? engine->outputFormat() : AVAudioFormat(44100.0, 2);
}

AVAudioFormat AVAudioInputNode::outputFormat(AVAudioNodeBus bus) const
{
    const auto engine = this->engine();
    if (engine && engine->isInManualRenderingMode() && manualFormat_) {
        return *manualFormat_;
    }
    if (engine) {
        // The first connection point whose node is still alive decides; expired ones are skipped.
        for (const auto &point : engine->outputConnectionPoints(std::const_pointer_cast<AVAudioNode>(shared_from_this()), bus)) {
            if (auto node = point.node.lock()) {
                return node->inputFormat(point.bus);
            }
        }
        return engine->outputFormat();
    }
    return AVAudioFormat(44100.0, 2);
}

bool AVAudioInputNode::setManualRenderingInputPCMFormat(const AVAudioFormat &format, AVAudioIONodeInputBlock block)
{
    const auto engine = this->engine();
    // The engine is tested first because the later terms use it. The rates must match because
    // render copies frames one for one, without resampling.
    if (!engine || !engine->isInManualRenderingMode() || engine->isRunning() || !format.isStandard() ||
        format.sampleRate() != engine->manualRenderingFormat().sampleRate() || !block) {
        return false;
    }
    manualFormat_ = format;
    inputBlock_ = std::move(block);
    return true;
}

AVAudioFormat AVAudioInputNode::inputFormat(AVAudioNodeBus) const
{
    return deviceFormat_;
}

void AVAudioInputNode::setLoopedInput(std::shared_ptr<AVAudioPCMBuffer> buffer)
{
    // An empty buffer is stored as null: render takes a remainder by the loop's length, which must
    // not be 0.
    looped_ = buffer && buffer->frameLength() > 0 ? std::move(buffer) : nullptr;
    loopPosition_ = 0;
}

OSStatus AVAudioInputNode::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    if (!inputBlock_ || !manualFormat_) {
        if (!looped_) {
            AVAudioSilence(output, context.frames);
            return noErr;
        }
        // The loop's channels as a device delivers them: a mono loop feeds every channel.
        const AVAudioFrameCount length = looped_->frameLength();
        const std::uint32_t loopChannels = looped_->format().channelCount();
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            auto *to = static_cast<float *>(output.mBuffers[c].mData);
            // A stereo loop into four outputs reads channels 0, 1, 1, 1.
            const float *from = looped_->floatChannelData()[std::min(c, loopChannels - 1)];
            // Each channel steps its own copy, so all start at the same frame; the member moves
            // once, after the last channel.
            AVAudioFrameCount position = loopPosition_;
            for (AVAudioFrameCount i = 0; i < context.frames; ++i) {
                to[i] = from[position];
                position = position + 1 == length ? 0 : position + 1;
            }
        }
        // Added in 64 bits so that a large sum is not cut short. With length 1000, position 900
        // and 512 frames, the next cycle starts at 1412 % 1000 = 412.
        loopPosition_ = AVAudioFrameCount((std::uint64_t(loopPosition_) + context.frames) % length);
        return noErr;
    }
    const AudioBufferList *input = inputBlock_(context.frames);
    // The output is silenced as well as the error returned, so no old samples stay in it.
    if (!input) {
        starved_.store(true, std::memory_order_release);
        AVAudioSilence(output, context.frames);
        return kAudioUnitErr_NoConnection;
    }
    AVAudioCopyChannels(input, output, context.frames);
    return noErr;
}
