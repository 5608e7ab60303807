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

OSStatus AVAudioInputNode::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    AVAudioSilence(output, context.frames);
    return noErr;
}
