/*
 * Sums a mixer's inputs into one output, applying each source's volume and pan on the way in and
 * the mixer's output volume once at the end. The settings are separate atomics with relaxed order,
 * so a change to one is not tied to a change to another. During a cycle, render tracks whether the
 * output has been cleared and whether anything was added, which spares needless clearing and lets
 * it report silence.
 */
#include "Platform/AVFoundation/AVAudioMixerNode.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"

#include <algorithm>
#include <cmath>

// Without an engine there are no connections, so bus 0 is the answer. With buses 0 and 2 connected
// the count is 3 and the result is 1; with all three in use it is 3, a new bus.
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

void AVAudioMixing::setVolume(float volume)
{
    // NaN needs its own test: it compares false with both limits, so clamp would hand it back.
    volume_.store(std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

void AVAudioMixing::setPan(float pan)
{
    pan_.store(std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f), std::memory_order_relaxed);
}

OSStatus AVAudioMixerNode::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    const AVAudioFrameCount frames = context.frames;
    const float volume = outputVolume();
    // Muted, nothing upstream is heard: the inputs are left unpulled (what keeps time renders
    // anyway, see AVAudioNode::rendersEveryCycle).
    if (volume == 0.0f) {
        AVAudioSilence(output, frames);
        context.outputIsSilence = true;
        return noErr;
    }
    bool summed = false;
    // The output is cleared only before a sum that needs zeros under it: the first plain input
    // is written, not added to silence.
    bool cleared = false;
    for (int bus = 0; bus < context.inputCount(); ++bus) {
        const AudioBufferList *input = context.pullInput(bus);
        // A missing or silent input adds nothing. If every input is skipped, the output is cleared
        // after the loop and marked silent.
        if (!input || context.inputIsSilence(bus)) {
            continue;
        }
        // A source that is not an AVAudioMixing is mixed at full volume and centred.
        const auto *source = dynamic_cast<const AVAudioMixing *>(context.inputSource(bus));
        const float pan = source ? source->pan() : 0.0f;
        // A mixer's own volume is its output volume, applied when it renders.
        const float sourceVolume =
            source && !dynamic_cast<const AVAudioMixerNode *>(context.inputSource(bus)) ? source->volume() : 1.0f;
        // Plain means one gain for all channels, with no folding to mono and no balance. Pan
        // counts only when the output has two channels.
        const bool plain = !(output.mNumberBuffers == 1 && input->mNumberBuffers > 1) &&
                           (pan == 0.0f || output.mNumberBuffers != 2);
        if (plain && !summed && !cleared) {
            // This overwrites the whole output, zeroing channels the input lacks, so it counts as
            // cleared too.
            AVAudioScaleChannels(*input, output, frames, sourceVolume);
            summed = cleared = true;
            continue;
        }
        if (!cleared) {
            AVAudioSilence(output, frames);
            cleared = true;
        }
        summed = true;
        if (output.mNumberBuffers == 1 && input->mNumberBuffers > 1) {
            // Down to one channel: the average of the input's channels.
            AudioBufferList one = *input;
            one.mNumberBuffers = 1;
            // A stereo input at volume 0.8 adds each channel at 0.4.
            const float share = sourceVolume / float(input->mNumberBuffers);
            for (std::uint32_t c = 0; c < input->mNumberBuffers; ++c) {
                one.mBuffers[0] = input->mBuffers[c];
                AVAudioMixChannels(one, output, frames, share);
            }
            continue;
        }
        if (pan == 0.0f || output.mNumberBuffers != 2) {
            AVAudioMixChannels(*input, output, frames, sourceVolume);
            continue;
        }
        // A balance: the far side stays, the near side fades.
        AudioBufferList side = output;
        side.mNumberBuffers = 1;
        // Pan 0.5 at full volume gives 0.5 on the left and 1.0 on the right; neither side is ever
        // raised above the source volume.
        const float gains[2] = {sourceVolume * std::min(1.0f, 1.0f - pan), sourceVolume * std::min(1.0f, 1.0f + pan)};
        for (std::uint32_t c = 0; c < 2; ++c) {
            AudioBufferList from = *input;
            // A mono input keeps its one buffer for both sides; a wider one gives its first two
            // channels.
            if (input->mNumberBuffers > 1) {
                from.mBuffers[0] = input->mBuffers[std::min(c, input->mNumberBuffers - 1)];
            }
            from.mNumberBuffers = 1;
            side.mBuffers[0] = output.mBuffers[c];
            AVAudioMixChannels(from, side, frames, gains[c]);
        }
    }
    if (!cleared) {
        AVAudioSilence(output, frames);
    }
    context.outputIsSilence = !summed;
    // A silent output is already zeros, and a volume of 1 changes nothing, so both skip the pass.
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
