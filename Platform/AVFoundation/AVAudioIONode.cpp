#include "Platform/AVFoundation/AVAudioIONode.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"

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
    if (!engine || !engine->isInManualRenderingMode() || engine->isRunning() || !format.isStandard() ||
        format.sampleRate() != engine->manualRenderingFormat().sampleRate() || !block) {
        return false;
    }
    manualFormat_ = format;
    inputBlock_ = std::move(block);
    return true;
}

OSStatus AVAudioInputNode::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    if (!inputBlock_ || !manualFormat_) {
        AVAudioSilence(output, context.frames);
        return noErr;
    }
    const AudioBufferList *input = inputBlock_(context.frames);
    if (!input) {
        starved_.store(true, std::memory_order_release);
        AVAudioSilence(output, context.frames);
        return kAudioUnitErr_NoConnection;
    }
    AVAudioCopyChannels(input, output, context.frames);
    return noErr;
}
