#pragma once

// What the physical models share: a trigger handed from the caller's thread to the render
// thread, and the node call that starts the unit and triggers it.

#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <atomic>

/// Set on any thread, taken on the render thread: triggers set before a take count once.
class SXPendingTrigger {
  public:
    void set() noexcept { pending_.store(true, std::memory_order_release); }
    /// 1 when a trigger was pending (now taken), else 0: the value a module's compute reads.
    float take() noexcept { return pending_.exchange(false, std::memory_order_acquire) ? 1.0f : 0.0f; }

  private:
    std::atomic<bool> pending_{false};
};

template <class Node, class Unit> class SXTriggeredNode : public SXKernelBackedNode<Node, Unit> {
  public:
    using SXKernelBackedNode<Node, Unit>::SXKernelBackedNode;

    /// Starts the unit, then triggers it; nothing without a unit.
    void trigger()
    {
        if (auto unit = this->internalAU()) {
            unit->start();
            unit->trigger();
        }
    }
};
