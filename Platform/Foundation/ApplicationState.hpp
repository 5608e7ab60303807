#pragma once

#include <atomic>

enum class UIApplicationState { active, inactive, background };

/// The shared application's state. A process starts active; tests and hosts set it.
class UIApplication {
  public:
    static UIApplication &shared();

    UIApplicationState applicationState() const { return state_.load(); }
    void setApplicationState(UIApplicationState state) { state_.store(state); }

  private:
    UIApplication() = default;
    std::atomic<UIApplicationState> state_{UIApplicationState::active};
};
