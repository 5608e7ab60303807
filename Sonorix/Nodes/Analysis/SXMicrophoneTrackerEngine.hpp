#pragma once

// Tracks the pitch and amplitude of the device microphone outside the node graph. Captured
// buffers go to the main queue, where the tracker runs over their first channel one buffer
// at a time, so its state is touched by one thread only.

#include "Platform/AudioToolbox/MicrophoneCapture.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct sp_data;
struct sp_ptrack;

class SXMicrophoneTrackerEngine : public MicrophoneCaptureDelegate,
                                  public std::enable_shared_from_this<SXMicrophoneTrackerEngine> {
    struct Key {};

  public:
    /// The tracker takes hop sizes whose double is a power of two from 128 to 8,192; with any
    /// other both estimates stay 0.
    static std::shared_ptr<SXMicrophoneTrackerEngine> make(std::uint32_t hopSize = 4096,
                                                           std::uint32_t peakCount = 20);
    SXMicrophoneTrackerEngine(Key, std::uint32_t hopSize, std::uint32_t peakCount);
    ~SXMicrophoneTrackerEngine() override;
    SXMicrophoneTrackerEngine(const SXMicrophoneTrackerEngine &) = delete;
    SXMicrophoneTrackerEngine &operator=(const SXMicrophoneTrackerEngine &) = delete;

    void start() { microphone_->startFetchingAudio(); }
    void stop() { microphone_->stopFetchingAudio(); }
    float amplitude() const { return amplitude_.load(std::memory_order_relaxed); }
    void setAmplitude(float amplitude) { amplitude_.store(amplitude, std::memory_order_relaxed); }
    float frequency() const { return frequency_.load(std::memory_order_relaxed); }
    void setFrequency(float frequency) { frequency_.store(frequency, std::memory_order_relaxed); }
    const std::shared_ptr<MicrophoneCapture> &microphone() const { return microphone_; }

    void microphoneHasBufferList(MicrophoneCapture &microphone, const AudioBufferList *bufferList,
                                 std::uint32_t bufferSize, std::uint32_t numberOfChannels) override;

  private:
    /// Main queue.
    void track(const std::vector<float> &samples, double sampleRate);
    bool prepare(double sampleRate);

    std::shared_ptr<MicrophoneCapture> microphone_;
    sp_data *sp_ = nullptr;
    sp_ptrack *ptrack_ = nullptr;
    std::uint32_t hopSize_;
    std::uint32_t peakCount_;
    bool ready_ = false; // the tracker took the hop size at the context's rate
    std::atomic<float> amplitude_{0};
    std::atomic<float> frequency_{0};
};
