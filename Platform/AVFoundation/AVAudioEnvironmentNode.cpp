/*
 * Sums the inputs into the output through one pair of gains. Each render loads the listener's
 * coordinates once, derives a left and a right gain from them, and applies that pair to every
 * input with sound, so the inputs of a block share one position. The coordinates are loaded and
 * stored one by one, with no ordering between them.
 */
#include "Platform/AVFoundation/AVAudioEnvironmentNode.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Infinity passes through, so that gains() can turn it into silence.
double coordinate(float value) noexcept
{
    return std::isnan(value) ? 0.0 : double(value);
}

} // namespace

AVAudio3DPoint AVAudioEnvironmentNode::listenerPosition() const noexcept
{
    return {x_.load(std::memory_order_relaxed), y_.load(std::memory_order_relaxed),
            z_.load(std::memory_order_relaxed)};
}

void AVAudioEnvironmentNode::setListenerPosition(const AVAudio3DPoint &position) noexcept
{
    x_.store(position.x, std::memory_order_relaxed);
    y_.store(position.y, std::memory_order_relaxed);
    z_.store(position.z, std::memory_order_relaxed);
}

void AVAudioEnvironmentNode::gains(const AVAudio3DPoint &listener, float &left, float &right) noexcept
{
    const double rx = -coordinate(listener.x);
    const double ry = -coordinate(listener.y);
    const double rz = -coordinate(listener.z);
    const double d = std::sqrt(rx * rx + ry * ry + rz * rz);
    // With an infinite d the pan below would be infinity over infinity, a NaN. Finite floats
    // cannot overflow when squared as doubles.
    if (!std::isfinite(d)) {
        left = right = 0.0f;
        return;
    }
    const double g = 1.0 / std::max(d, 1.0);
    // A listener at (-2, 0, 0) gives rx = 2, d = 2, g = 0.5 and p = 1, so the angle is π/2: left
    // about 0, right 0.5.
    const double p = d == 0.0 ? 0.0 : rx / d;
    const double angle = (p + 1.0) * std::numbers::pi / 4.0;
    left = float(g * std::cos(angle));
    right = float(g * std::sin(angle));
}

OSStatus AVAudioEnvironmentNode::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    // The inputs are added with +=, so the output has to start at zero.
    AVAudioSilence(output, context.frames);
    float gain[2];
    gains(listenerPosition(), gain[0], gain[1]);
    bool heard = false;
    for (int bus = 0; bus < context.inputCount(); ++bus) {
        const AudioBufferList *input = context.pullInput(bus);
        if (!input || input->mNumberBuffers == 0 || context.inputIsSilence(bus)) {
            continue;
        }
        heard = true;
        const auto *source = static_cast<const float *>(input->mBuffers[0].mData);
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            auto *to = static_cast<float *>(output.mBuffers[c].mData);
            // Output channels past the second repeat the right gain.
            const float g = gain[std::min<std::uint32_t>(c, 1)];
            for (AVAudioFrameCount i = 0; i < context.frames; ++i) {
                to[i] += g * source[i];
            }
        }
    }
    context.outputIsSilence = !heard;
    return noErr;
}
