#pragma once

// The wave-table player's kernel: a sound held in memory in two tables (one per output
// channel, the second used by every channel after the first), read at a rate forwards or
// backwards between a start and an end point, optionally going on in a loop region once the
// main range has been played through. Rate and volume are smoothed per frame; the ratio of
// the material's rate to the settings' rate is read every frame.
//
// Threads: setters, start and stop run on any thread and reach the render thread through
// atomics (start is taken up at the next render call). Loaded material is built off the
// render thread in new tables and handed over whole; the render thread never waits for it.

#include "Sonorix/Core/ParameterRamper.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Core/SXRenderHandover.hpp"
#include "Sonorix/Nodes/Playback/Samplers/SXPlayCallbacks.hpp"
#include "Sonorix/Nodes/Playback/Samplers/SXPlayRegion.hpp"

#include <atomic>
#include <cstdint>

struct sp_ftbl;
struct sp_tabread;

class SXWaveTableDSPKernel : public SXModuleKernel, public SXOutputBuffered {
  public:
    enum Address : uint64_t { rateAddress = 4, volumeAddress = 5 };

    SXWaveTableDSPKernel();
    SXWaveTableDSPKernel(const SXWaveTableDSPKernel &) = delete;
    SXWaveTableDSPKernel &operator=(const SXWaveTableDSPKernel &) = delete;
    ~SXWaveTableDSPKernel() override;

    void init(int32_t channelCount, double rate) override;
    void reset() noexcept;

    /// Tables of n / 2 points each (n counts both channels); nothing once material of more
    /// than two frames is loaded.
    void setupAudioFileTable(uint32_t size);
    /// Copies planar material (channel 0's frames, then channel 1's) into fresh tables: mono
    /// fills both, more than two channels only the first (the second keeps its content).
    /// Frames beyond the tables are cut, and the cut is logged. Off the render thread.
    void loadAudioData(const float *data, uint32_t size, float sampleRate, uint32_t channels);
    /// Frees the tables.
    void destroy();

    /// Frames per channel of the loaded material.
    int32_t size() const noexcept { return int32_t(currentSize_.load(std::memory_order_relaxed)); }
    /// Points per table.
    uint32_t tableSize() const noexcept { return tableSize_; }
    /// The position as a fraction of the way from the effective start to the effective end;
    /// 0 at rate 0 or with equal bounds.
    double normalizedPosition() const noexcept;
    /// The read position in frames.
    double position() const noexcept { return state_.position.load(std::memory_order_relaxed); }

    void start() noexcept;
    void stop() noexcept;
    bool isPlaying() const noexcept { return state_.started.load(std::memory_order_relaxed); }
    bool isSetUp() const noexcept { return state_.resetted.load(std::memory_order_acquire); }

    /// Immediate, unclamped; for a kernel that is not rendering (the parameter ramps otherwise).
    void setRate(double rate) noexcept;
    /// Clamped to 0 … 10; immediate, as setRate.
    void setVolume(float volume) noexcept;
    /// The rampers' UI values, clamped (rate −10 … 10, volume 0 … 10); other addresses ignored.
    void setParameter(uint64_t address, float value) noexcept;
    float getParameter(uint64_t address) const noexcept;

    void startRamp(uint64_t address, float value, uint32_t durationInFrames) noexcept override;
    void handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    /// Brackets each render call: start requests are taken up and replaced material and
    /// callbacks are freed only when unused.
    void beginCycle() noexcept;
    void endCycle() noexcept;

    SXPlayRegion region;
    SXPlayCallbacks callbacks;

  private:
    SXPlayState state_;
    struct Tables {
        Tables() = default;
        Tables(const Tables &) = delete;
        Tables &operator=(const Tables &) = delete;
        ~Tables();
        sp_ftbl *ftbl1 = nullptr;
        sp_ftbl *ftbl2 = nullptr;
        sp_tabread *tabread1 = nullptr;
        sp_tabread *tabread2 = nullptr;
        float sourceSampleRate = 0.0f;
    };
    std::unique_ptr<Tables> makeTables(uint32_t points) const;
    /// Render thread: a start asked for since the last look restarts the play.
    void takeStartRequest() noexcept;
    void restart() noexcept;
    double step(double rate, double ratio, bool reversed) const noexcept;
    bool wraps(double x, double rate) const noexcept;
    double loopEntry(double rate) const noexcept;

    SXRenderHandover<Tables> tables_;
    Tables *playing_ = nullptr; // the render call's tables
    uint32_t tableSize_ = 2;
    std::atomic<uint32_t> currentSize_{2};
    ParameterRamper rateRamper_{1.0f};
    ParameterRamper volumeRamper_{1.0f};
};
