#pragma once

#include "Sonorix/Internals/SXTiming.hpp"

#include <memory>
#include <optional>

class SXOutput;

/// Follows the play position of one output node. Stopped, it holds a position; started, the
/// position is the time since the audio time at which position 0 plays. The node is held
/// weakly: once it is gone the timing no longer starts, the rest keeps working.
class SXNodeTiming : public SXTiming, public std::enable_shared_from_this<SXNodeTiming> {
  public:
    static std::shared_ptr<SXNodeTiming> make(const std::shared_ptr<SXOutput> &node);

    std::shared_ptr<SXOutput> node() const { return node_.lock(); }
    void setNode(const std::shared_ptr<SXOutput> &node) { node_ = node; }

    void start(const std::optional<AVAudioTime> &time) override;
    void start() { start(std::nullopt); }
    void stop() override;
    bool isStarted() const override { return baseTime_.has_value(); }
    bool isNotStarted() const { return !isStarted(); }
    void setPosition(double position) override;
    double position(const std::optional<AVAudioTime> &time) const override;
    std::optional<AVAudioTime> audioTime(double position) const override;

    double currentTime() const { return position(std::nullopt); }
    void setCurrentTime(double seconds) { setPosition(seconds); }

    double idleTime() const { return idleTime_; }
    const std::optional<AVAudioTime> &baseTime() const { return baseTime_; }

  protected:
    explicit SXNodeTiming(const std::shared_ptr<SXOutput> &node) : node_(node) {}

  private:
    std::weak_ptr<SXOutput> node_;
    double idleTime_ = 0.0;
    std::optional<AVAudioTime> baseTime_;
};
