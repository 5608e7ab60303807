#pragma once

// Silence that calls a handler on the main queue once per period while it is started and
// pulled by a running engine (`SXManager::start(periodicFunctions)` connects such nodes to the
// output). The render thread only counts the program's triggers; a main-run-loop timer turns
// each counted trigger into one handler call.

#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class Timer;

class SXPeriodicFunction final : public SXOperationGenerator {
  public:
    using Handler = std::function<void()>;
    /// How often the main run loop collects the counted triggers, in seconds.
    static constexpr double drainInterval = 0.005;

    static std::shared_ptr<SXPeriodicFunction> make(double every, Handler handler);
    /// every = 1 ÷ frequency.
    static std::shared_ptr<SXPeriodicFunction> withFrequency(double frequency, Handler handler);
    explicit SXPeriodicFunction(Key key) : SXOperationGenerator(key) {}
    ~SXPeriodicFunction() override;

    /// The period, in seconds.
    double duration() const { return duration_; }
    const Handler &internalHandler() const { return internalHandler_; }
    const std::shared_ptr<SXCustomUgen> &triggerFunctionUgen() const { return triggerFunctionUgen_; }
    /// Calls the handler once for every trigger counted since the last call; the timer does
    /// this on the main run loop.
    void drain();

  private:
    Handler internalHandler_ = [] {};
    double duration_ = 1;
    std::shared_ptr<std::atomic<std::uint64_t>> pending_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<SXCustomUgen> triggerFunctionUgen_;
    std::shared_ptr<Timer> timer_;
};
