#pragma once

// Hands an object built off the render thread to the render thread without a lock. The
// render side reads one pointer inside a bracketed render call; an object replaced is freed
// on the control side only once the render thread has left every call that could have read
// it. Control-side calls are serialised by their own lock; the render side never locks.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

template <class T> class RenderHandover {
  public:
    RenderHandover() = default;
    RenderHandover(const RenderHandover &) = delete;
    RenderHandover &operator=(const RenderHandover &) = delete;
    ~RenderHandover()
    {
        delete current_.load();
        for (const Retired &r : retired_) {
            delete r.object;
        }
    }

    /// Control side: `fresh` (or nothing) is what the next render call sees.
    void publish(std::unique_ptr<T> fresh)
    {
        const std::lock_guard guard(lock_);
        T *old = current_.exchange(fresh.release(), std::memory_order_acq_rel);
        if (old != nullptr) {
            retired_.push_back({old, cycles_.load(std::memory_order_acquire)});
        }
        freeUnused();
    }

    /// Control side: `visit` sees the current object (or null) while no publish can free it.
    template <class Visit> void withCurrent(Visit &&visit)
    {
        const std::lock_guard guard(lock_);
        visit(current_.load(std::memory_order_acquire));
    }

    /// Render side, between beginCycle and endCycle.
    T *current() const noexcept { return current_.load(std::memory_order_acquire); }
    void beginCycle() noexcept { cycles_.fetch_add(1, std::memory_order_acq_rel); }
    void endCycle() noexcept { cycles_.fetch_add(1, std::memory_order_acq_rel); }

  private:
    struct Retired {
        T *object;
        std::uint64_t cycles; // the render counter when it was replaced
    };
    void freeUnused()
    {
        // Replaced outside a render call (even count), or the render thread has finished the
        // call it was in: nothing can still be using the old object.
        const std::uint64_t now = cycles_.load(std::memory_order_acquire);
        std::erase_if(retired_, [now](const Retired &r) {
            if (r.cycles % 2 == 0 || now > r.cycles) {
                delete r.object;
                return true;
            }
            return false;
        });
    }

    std::atomic<T *> current_{nullptr};
    std::atomic<std::uint64_t> cycles_{0}; // odd while a render call runs
    std::mutex lock_;
    std::vector<Retired> retired_;
};
