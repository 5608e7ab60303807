#pragma once

// The disk streamer's kernel: plays one WAV file from disk between a start and an end point,
// at any rate forwards or backwards, optionally going on in a loop region until stopped.
// Positions count samples of the file's interleaved stream (frame × channels + channel);
// points are frames. Only the volume is smoothed.
//
// Threads: the file is read by the stream cache's reader thread, ahead of the play position
// (rate, direction and the play and loop starts included); the render thread only looks
// samples up, and in real time a sample not read yet plays as silence. Rendering faster than
// real time (offline, or pulled so from outside the render cycle), it waits for the reader
// instead (bounded), and a sample the file would not give fails the render rather than play
// as silence. Setters, start and stop run on any thread through atomics (start is taken up at the next render call). Completion and loop
// callbacks run on the render thread, the load completion on the loading thread.

#include "Sonorix/Core/ParameterRamper.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXStreamCache.hpp"
#include "Sonorix/Nodes/Playback/Samplers/SXPlayCallbacks.hpp"
#include "Sonorix/Nodes/Playback/Samplers/SXPlayRegion.hpp"

#include "Platform/AudioToolbox/OSStatus.hpp"

#include <atomic>
#include <cstdint>

class SXDiskStreamerDSPKernel : public SXModuleKernel, public SXOutputBuffered {
  public:
    enum Address : uint64_t { volumeAddress = 4 };

    SXDiskStreamerDSPKernel() = default;
    SXDiskStreamerDSPKernel(const SXDiskStreamerDSPKernel &) = delete;
    SXDiskStreamerDSPKernel &operator=(const SXDiskStreamerDSPKernel &) = delete;
    ~SXDiskStreamerDSPKernel() override = default;

    void init(int32_t channelCount, double rate) override;
    void reset() noexcept;

    /// Opens the file and calls the load completion. A file without channels (or none at the
    /// path) prints "DIVIDE BY 0 CHANNELS" and leaves 0 frames. Off the render thread.
    void loadFile(const char *path);
    /// Frames of the file.
    uint64_t size() const noexcept { return currentSize_.load(std::memory_order_relaxed); }
    /// The fraction of the way from the play start to the play end; 0 at rate 0 or with
    /// equal bounds.
    double normalizedPosition() const noexcept;
    /// In interleaved samples.
    double position() const noexcept { return state_.position.load(std::memory_order_relaxed); }
    /// Back to the play start (the reader to the file's first sample).
    void rewind() noexcept;
    /// To interleaved sample x.
    void seekTo(double x) noexcept;

    void start() noexcept;
    void stop() noexcept;
    bool isPlaying() const noexcept { return state_.started.load(std::memory_order_relaxed); }
    bool isSetUp() const noexcept { return state_.resetted.load(std::memory_order_acquire); }

    void setRate(double rate) noexcept;
    double rate() const noexcept { return state_.rate.load(std::memory_order_relaxed); }
    /// Clamped to 0 … 10; immediate, for a kernel that is not rendering.
    void setVolume(float volume) noexcept;
    float volume() const noexcept { return state_.volume; }
    void setParameter(uint64_t address, float value) noexcept;
    float getParameter(uint64_t address) const noexcept;

    void startRamp(uint64_t address, float value, uint32_t durationInFrames) noexcept override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    void beginCycle() noexcept
    {
        readFailed_ = false;
        callbacks.beginCycle();
        takeStartRequest();
    }
    void endCycle() noexcept { callbacks.endCycle(); }

    SXStreamCache &cache() noexcept { return cache_; }
    /// Before allocation, from the host: whether renders wait for the file. A render pulled
    /// faster than real time from outside the render cycle waits too.
    void setRenderingOffline(bool offline) noexcept { offline_.store(offline, std::memory_order_relaxed); }
    bool renderingOffline() const noexcept { return offline_.load(std::memory_order_relaxed); }
    /// Render thread, after a render call: kAudioUnitErr_InvalidFile when, rendering offline,
    /// a sample the file holds could not be read in it (in time or at all).
    OSStatus renderStatus() const noexcept { return readFailed_ ? kAudioUnitErr_InvalidFile : noErr; }

    SXPlayRegion region;
    SXPlayCallbacks callbacks;

  private:
    SXPlayState state_;
    struct Frame {
        SXPlayRegion::Bounds play;
        bool loopReversed = false;
        double loopStart = 0.0; // LS and LE in frames, by the rate's sign
        double loopEnd = 0.0;
    };
    Frame frame(double rate) const noexcept;
    double step(const Frame &f, double rate, double ratio, double c) const noexcept;
    /// Render thread: a start asked for since the last look restarts the play.
    void takeStartRequest() noexcept;
    void restart() noexcept;
    void updateWanted() noexcept;
    /// Rendering faster than real time: the sample at an interleaved index, waited for.
    float awaitRead(double index, double step) noexcept;

    SXStreamCache cache_;
    std::atomic<uint64_t> currentSize_{2};
    std::atomic<uint32_t> fileChannels_{0};
    float sourceSampleRate_ = 0.0f;
    std::atomic<bool> offline_{false};
    bool readFailed_ = false; // render thread
    ParameterRamper rateRamper_{1.0f}; // kept with the volume's, not read: the rate is not ramped
    ParameterRamper volumeRamper_{1.0f};
};
