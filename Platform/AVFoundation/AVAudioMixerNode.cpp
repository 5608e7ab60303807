#include "Platform/AVFoundation/AVAudioMixerNode.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"

#include <algorithm>

AVAudioNodeBus AVAudioMixerNode::nextAvailableInputBus() const
{
    const auto engine = this->engine();
    for (std::uint32_t bus = 0; bus < inputCount_; ++bus) {
        if (!engine || !engine->connectionInto(this, AVAudioNodeBus(bus))) {
            return AVAudioNodeBus(bus);
        }
    }
    return AVAudioNodeBus(inputCount_);
}

void AVAudioMixerNode::setPan(float pan)
{
    pan_.store(std::clamp(pan, -1.0f, 1.0f), std::memory_order_relaxed);
}

OSStatus AVAudioMixerNode::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    const AVAudioFrameCount frames = context.frames;
    AVAudioSilence(output, frames);
    const float volume = outputVolume();
    // Muted, nothing upstream is heard: the inputs are left unpulled (what keeps time renders
    // anyway, see AVAudioNode::rendersEveryCycle).
    if (volume == 0.0f) {
        context.outputIsSilence = true;
        return noErr;
    }
    bool summed = false;
    for (int bus = 0; bus < context.inputCount(); ++bus) {
        const AudioBufferList *input = context.pullInput(bus);
        if (!input || context.inputIsSilence(bus)) {
            continue;
        }
        summed = true;
        const auto *mixer = dynamic_cast<const AVAudioMixerNode *>(context.inputSource(bus));
        const float pan = mixer ? mixer->pan() : 0.0f;
        if (output.mNumberBuffers == 1 && input->mNumberBuffers > 1) {
            // Down to one channel: the average of the input's channels.
            AudioBufferList one = *input;
            one.mNumberBuffers = 1;
            const float share = 1.0f / float(input->mNumberBuffers);
            for (std::uint32_t c = 0; c < input->mNumberBuffers; ++c) {
                one.mBuffers[0] = input->mBuffers[c];
                AVAudioMixChannels(one, output, frames, share);
            }
            continue;
        }
        if (pan == 0.0f || output.mNumberBuffers != 2) {
            AVAudioMixChannels(*input, output, frames, 1.0f);
            continue;
        }
        // A balance: the far side stays, the near side fades.
        AudioBufferList side = output;
        side.mNumberBuffers = 1;
        const float gains[2] = {std::min(1.0f, 1.0f - pan), std::min(1.0f, 1.0f + pan)};
        for (std::uint32_t c = 0; c < 2; ++c) {
            AudioBufferList from = *input;
            if (input->mNumberBuffers > 1) {
                from.mBuffers[0] = input->mBuffers[std::min(c, input->mNumberBuffers - 1)];
            }
            from.mNumberBuffers = 1;
            side.mBuffers[0] = output.mBuffers[c];
            AVAudioMixChannels(from, side, frames, gains[c]);
        }
    }
    context.outputIsSilence = !summed;
    if (summed && volume != 1.0f) {
        for (auto &buffer : output) {
            auto *samples = static_cast<float *>(buffer.mData);
            for (AVAudioFrameCount i = 0; i < frames; ++i) {
                samples[i] *= volume;
            }
        }
    }
    return noErr;
}
