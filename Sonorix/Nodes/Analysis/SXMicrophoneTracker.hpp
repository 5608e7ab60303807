#pragma once

#include "Sonorix/Nodes/Analysis/SXMicrophoneTrackerEngine.hpp"

#include <cstdint>
#include <memory>

/// Follows the microphone's pitch and level without the audio engine: a thin face of the
/// microphone tracker engine, which it owns. Both read 0 before the first captured buffer.
class SXMicrophoneTracker {
  public:
    /// Throws std::out_of_range unless both lie in 0 to 4,294,967,295.
    SXMicrophoneTracker(std::int64_t hopSize = 4096, std::int64_t peakCount = 20);

    const std::shared_ptr<SXMicrophoneTrackerEngine> &engine() const { return engine_; }
    void setEngine(std::shared_ptr<SXMicrophoneTrackerEngine> engine) { engine_ = std::move(engine); }
    double amplitude() const { return engine_->amplitude(); }
    /// In hertz.
    double frequency() const { return engine_->frequency(); }
    void start() { engine_->start(); }
    void stop() { engine_->stop(); }

  private:
    std::shared_ptr<SXMicrophoneTrackerEngine> engine_;
};
