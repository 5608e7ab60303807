#pragma once

#include <functional>
#include <memory>

/// Calls a handler at once and then every period on the main queue, for as long as the program
/// runs: each pending call keeps the loop alive, and nothing stops it.
class SXPlaygroundLoop : public std::enable_shared_from_this<SXPlaygroundLoop> {
  public:
    static std::shared_ptr<SXPlaygroundLoop> makeEvery(double seconds, std::function<void()> handler);
    /// Every 1 / frequency seconds.
    static std::shared_ptr<SXPlaygroundLoop> makeFrequency(double frequency, std::function<void()> handler);

    double duration() const { return duration_; }
    /// The handler, then the next call one period later.
    virtual void update();

    SXPlaygroundLoop(double duration, std::function<void()> handler)
        : internalHandler_(std::move(handler)), duration_(duration)
    {
    }
    virtual ~SXPlaygroundLoop() = default;

  private:
    void scheduleNext();

    std::function<void()> internalHandler_;
    double duration_;
};
