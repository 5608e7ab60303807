/*
 * Queues pushed audio and hands it to the delegate as a buffer list; the delegate and the fetching
 * state are looked up when the queued block runs, not when the push is made.
 */
#include "Platform/AudioToolbox/MicrophoneCapture.hpp"

#include <algorithm>

MicrophoneCapture::MicrophoneCapture(std::weak_ptr<MicrophoneCaptureDelegate> delegate)
    : delegate_(std::move(delegate))
{
}

void MicrophoneCapture::push(std::vector<std::vector<float>> channels)
{
    queue_.async([this, channels = std::move(channels)]() mutable {
        const auto delegate = delegate_.lock();
        if (!delegate || !isFetching()) {
            return;
        }
        const std::size_t frames = channels.empty() ? 0 : channels[0].size();
        AudioBufferList list;
        list.mNumberBuffers =
            std::uint32_t(std::min<std::size_t>(channels.size(), AudioBufferList::kMaxBuffers));
        for (std::uint32_t c = 0; c < list.mNumberBuffers; ++c) {
            // Pads shorter channels with silence and cuts longer ones, so one frame count fits
            // every buffer.
            channels[c].resize(frames);
            list.mBuffers[c] = {1, std::uint32_t(frames * sizeof(float)), channels[c].data()};
        }
        // The list points into this block's vectors, so its samples last only for the call.
        delegate->microphoneHasBufferList(*this, &list, std::uint32_t(frames), list.mNumberBuffers);
    });
}
