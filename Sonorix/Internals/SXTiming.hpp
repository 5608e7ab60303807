#pragma once

#include "Platform/AVFoundation/AVAudioTime.hpp"

#include <memory>
#include <optional>
#include <vector>

/// Anything that can be started at an audio time, stopped, and positioned in seconds.
class SXTiming {
  public:
    virtual ~SXTiming() = default;

    /// Starts so that playback lines up with the time (none: as soon as possible).
    virtual void start(const std::optional<AVAudioTime> &time) = 0;
    /// Stops, keeping the current position.
    virtual void stop() = 0;
    virtual bool isStarted() const = 0;
    virtual void setPosition(double position) = 0;
    /// The position in seconds at the time (none: now).
    virtual double position(const std::optional<AVAudioTime> &time) const = 0;
    /// When a position plays, if it can be told.
    virtual std::optional<AVAudioTime> audioTime(double position) const = 0;
    /// Gets ready before a synchronised start.
    virtual void prepare() {}

    /// Stops and positions every timing, then starts them all at one time just past the
    /// engine's last render; returns that time.
    static AVAudioTime syncStart(const std::vector<std::shared_ptr<SXTiming>> &timings, double position);
    /// Stops, then, when the other runs, starts at the other's position at the time (none:
    /// just past the engine's last render).
    void synchronizeWith(SXTiming &other, const std::optional<AVAudioTime> &time);
};
