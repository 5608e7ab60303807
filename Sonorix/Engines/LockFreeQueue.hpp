/*
 * Passes values through a ring of cells whose sequence numbers tell whose turn it is. For position
 * p, a cell holding p is free to fill, p + 1 means filled, and p + Capacity means free for the
 * next lap. With capacity 4, cell 1 goes through 1, 2 and 5.
 */
#pragma once

// Bounded lock-free queue (per-cell sequence numbers): producers on any threads, one consumer.
// Neither side allocates, locks or blocks; a full queue refuses the value.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace SonorixCore {

template <typename T, size_t Capacity> class LockFreeQueue {
    // The mask replaces a remainder only for powers of two. With a single cell, "filled" and "free
    // for the next lap" would be the same number.
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

  public:
    LockFreeQueue()
    {
        for (size_t i = 0; i < Capacity; ++i) {
            cells_[i].sequence.store(i, std::memory_order_relaxed);
        }
    }
    LockFreeQueue(const LockFreeQueue &) = delete;
    LockFreeQueue &operator=(const LockFreeQueue &) = delete;

    /// False when the queue is full.
    bool push(const T &value) noexcept
    {
        size_t position = enqueue_.load(std::memory_order_relaxed);
        for (;;) {
            Cell &cell = cells_[position & mask];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            // The signed difference stays right when the counters wrap.
            const auto difference = intptr_t(sequence) - intptr_t(position);
            if (difference == 0) {
                // Winning the exchange gives this producer the cell alone. A failure loads the
                // current position for the next try.
                if (enqueue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    // Published after the value is written; the acquire in pop then sees the whole
                    // value.
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                // The cell still holds a value from the lap before: with capacity 4, position 4
                // finds sequence 1 in cell 0.
                return false;
            } else {
                // Another producer has already taken this position.
                position = enqueue_.load(std::memory_order_relaxed);
            }
        }
    }

    /// False when the queue is empty. Only one thread pops.
    bool pop(T &value) noexcept
    {
        const size_t position = dequeue_.load(std::memory_order_relaxed);
        Cell &cell = cells_[position & mask];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        // Also true when a producer has claimed the cell but not yet published it, even if later
        // cells are filled.
        if (intptr_t(sequence) - intptr_t(position + 1) < 0) {
            return false;
        }
        value = cell.value;
        // Hands the cell back to producers, so the value must be copied out first.
        cell.sequence.store(position + Capacity, std::memory_order_release);
        dequeue_.store(position + 1, std::memory_order_relaxed);
        return true;
    }

  private:
    static constexpr size_t mask = Capacity - 1;
    struct Cell {
        std::atomic<size_t> sequence;
        T value{};
    };
    std::array<Cell, Capacity> cells_;
    // Kept 64 bytes apart so that producers and the consumer do not contend for one cache line.
    alignas(64) std::atomic<size_t> enqueue_{0};
    alignas(64) std::atomic<size_t> dequeue_{0};
};

} // namespace SonorixCore
