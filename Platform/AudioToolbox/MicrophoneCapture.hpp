#pragma once

// The device microphone as a stream of buffer lists: while fetching, each captured buffer is
// handed to the delegate on the capture's own thread. Here tests push what the microphone
// hears and set the device's sample rate.

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MicrophoneCapture;

class MicrophoneCaptureDelegate {
  public:
    virtual ~MicrophoneCaptureDelegate() = default;
    /// On the capture thread: `bufferSize` frames of `numberOfChannels` deinterleaved channels.
    virtual void microphoneHasBufferList(MicrophoneCapture &microphone, const AudioBufferList *bufferList,
                                         std::uint32_t bufferSize, std::uint32_t numberOfChannels) = 0;
};

class MicrophoneCapture {
  public:
    /// The delegate is held weakly.
    explicit MicrophoneCapture(std::weak_ptr<MicrophoneCaptureDelegate> delegate);
    MicrophoneCapture(const MicrophoneCapture &) = delete;
    MicrophoneCapture &operator=(const MicrophoneCapture &) = delete;

    void startFetchingAudio() { fetching_.store(true); }
    void stopFetchingAudio() { fetching_.store(false); }
    bool isFetching() const { return fetching_.load(); }
    /// The device's rate; 44,100 Hz until a test sets another.
    double sampleRate() const { return sampleRate_.load(); }

    // What the device does, for tests.
    void setSampleRate(double sampleRate) { sampleRate_.store(sampleRate); }
    /// One captured buffer, one vector a channel (all as long as the first); heard only while
    /// fetching.
    void push(std::vector<std::vector<float>> channels);
    /// Returns once every buffer pushed so far has been handed on.
    void waitUntilDelivered()
    {
        queue_.sync([] {});
    }

  private:
    std::weak_ptr<MicrophoneCaptureDelegate> delegate_;
    std::atomic<bool> fetching_{false};
    std::atomic<double> sampleRate_{44100.0};
    DispatchQueue queue_{"MicrophoneCapture"};
};
