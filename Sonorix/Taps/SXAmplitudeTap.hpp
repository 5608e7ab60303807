#pragma once

// Measures a node's output level without changing the graph: a platform tap on one output
// bus of the node delivers buffers, and each sets the RMS level of its first two channels.

#include "Sonorix/Nodes/SXNode.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class SXAmplitudeTap {
  public:
    /// Not started; `bufferSize` is the tap's buffer, in frames.
    SXAmplitudeTap(std::shared_ptr<SXNode> input, std::uint32_t bufferSize);
    virtual ~SXAmplitudeTap() = default;
    SXAmplitudeTap(const SXAmplitudeTap &) = delete;
    SXAmplitudeTap &operator=(const SXAmplitudeTap &) = delete;

    virtual std::uint32_t bufferSize() const { return bufferSize_; }
    virtual bool isStarted() const { return isStarted_; }
    /// Stores the flag and nothing else.
    void setIsStarted(bool started) { isStarted_ = started; }
    virtual int bus() const { return bus_; }
    /// A started tap moves to the new bus.
    virtual void setBus(int bus);
    virtual const std::shared_ptr<SXNode> &input() const { return input_; }
    /// A started tap moves to the new node; the same node changes nothing.
    virtual void setInput(std::shared_ptr<SXNode> input);

    /// The mean of the left and right levels.
    virtual float amplitude() const { return 0.5f * (leftAmplitude() + rightAmplitude()); }
    virtual float leftAmplitude() const { return levels_->amp[0].load(std::memory_order_relaxed); }
    virtual float rightAmplitude() const { return levels_->amp[1].load(std::memory_order_relaxed); }

    /// Installs the tap when the input's node is in an engine; logs when it is not, started
    /// either way.
    virtual void start();
    /// Removes the tap and zeroes both levels.
    virtual void stop();
    virtual void removeTap();
    virtual void dispose();

  private:
    struct Levels {
        std::array<std::atomic<float>, 2> amp{};
    };
    void clearLevels();
    /// The input's engine node when it belongs to an engine.
    std::shared_ptr<AVAudioNode> attachedNode() const;

    // Written on the tap's thread, read anywhere; the tap's block shares it.
    std::shared_ptr<Levels> levels_ = std::make_shared<Levels>();
    std::uint32_t bufferSize_;
    bool isStarted_ = false;
    int bus_ = 0;
    std::shared_ptr<SXNode> input_;
};
