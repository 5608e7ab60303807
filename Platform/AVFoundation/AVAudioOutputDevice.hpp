#pragma once

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"

#include <atomic>
#include <functional>
#include <thread>

// Where a running engine's output goes. A device calls the render function from a thread of
// its own, once per buffer, at the pace of its clock; the function fills the buffers it is given.
class AVAudioOutputDevice {
  public:
    using RenderFunction =
        std::function<void(AudioBufferList &buffers, AVAudioFrameCount frames, const AudioTimeStamp &timestamp)>;

    virtual ~AVAudioOutputDevice() = default;

    /// Starts pulling buffers of `framesPerBuffer` frames in `format`; throws an NSError when
    /// the device cannot play it.
    virtual void start(const AVAudioFormat &format, AVAudioFrameCount framesPerBuffer, RenderFunction render) = 0;
    /// Returns once the render function is no longer running and will not be called again.
    virtual void stop() noexcept = 0;
    virtual bool isRunning() const = 0;
};

// Consumes buffers at real-time pace and discards them.
class AVAudioNullOutputDevice : public AVAudioOutputDevice {
  public:
    ~AVAudioNullOutputDevice() override { stop(); }
    void start(const AVAudioFormat &format, AVAudioFrameCount framesPerBuffer, RenderFunction render) override;
    void stop() noexcept override;
    bool isRunning() const override { return thread_.joinable(); }
    /// Buffers rendered since the last start.
    std::uint64_t buffersRendered() const { return buffers_.load(); }

  private:
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> buffers_{0};
};
