/*
 * Stands in for audio hardware: a thread calls the render function once per buffer period, then
 * lets the samples go.
 */
#include "Platform/AVFoundation/AVAudioOutputDevice.hpp"

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <chrono>

void AVAudioNullOutputDevice::start(const AVAudioFormat &format, AVAudioFrameCount framesPerBuffer,
                                    RenderFunction render)
{
    // An earlier thread must be joined first: assigning to a joinable std::thread ends the
    // program.
    stop();
    auto buffer = AVAudioPCMBuffer::make(format, framesPerBuffer);
    stopping_ = false;
    buffers_ = 0;
    thread_ = std::thread([this, buffer, framesPerBuffer, render = std::move(render)] {
        const DenormalGuard denormals;
        buffer->setFrameLength(framesPerBuffer);
        const auto period = std::chrono::duration<double>(double(framesPerBuffer) / buffer->format().sampleRate());
        auto due = std::chrono::steady_clock::now();
        AudioTimeStamp timestamp;
        timestamp.mFlags = kAudioTimeStampSampleTimeValid;
        while (!stopping_.load(std::memory_order_acquire)) {
            render(*buffer->mutableAudioBufferList(), framesPerBuffer, timestamp);
            *buffer->mutableAudioBufferList() = *buffer->audioBufferList();
            timestamp.mSampleTime += framesPerBuffer;
            buffers_.fetch_add(1, std::memory_order_relaxed);
            // Counted from the previous due time, not from now, so render time does not add up to
            // drift. 480 frames at 48000 Hz give 10 ms; after a late render the sleeps return at
            // once until the pace is regained.
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(due);
        }
    });
}

// The flag is looked at once per period, so this can wait for a render and the sleep after it.
void AVAudioNullOutputDevice::stop() noexcept
{
    if (thread_.joinable()) {
        stopping_.store(true, std::memory_order_release);
        thread_.join();
    }
}
