#pragma once

// Parameters of the system effect units: a published table per unit and a store of the values
// last written, shared by the caller's thread (writes) and the render thread (reads).

#include "Platform/AudioToolbox/AUParameters.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <span>

struct SystemEffectParameter {
    AUParameterAddress address;
    const char *identifier;
    const char *name;
    AUValue minValue;
    AUValue maxValue;
    AUValue defaultValue;
    AudioUnitParameterUnit unit;

    /// The value as the unit uses it: written values are kept as written, used inside the range;
    /// one that is not a number is used as the default (a clamp would let it through).
    AUValue clamp(AUValue value) const noexcept
    {
        return std::isnan(value) ? defaultValue : std::clamp(value, minValue, maxValue);
    }
};

// Values by table index. A write is one 32-bit store; the render thread takes each value once
// per cycle, so a write is heard from the next cycle on.
template <std::size_t Count> class SystemEffectParameterStore {
  public:
    explicit SystemEffectParameterStore(std::span<const SystemEffectParameter, Count> table) : table_(table)
    {
        for (std::size_t i = 0; i < Count; ++i) {
            values_[i].store(table_[i].defaultValue, std::memory_order_relaxed);
        }
    }

    /// False for an address the unit does not have.
    bool set(AUParameterAddress address, AUValue value) noexcept
    {
        const std::size_t i = indexOf(address);
        if (i == Count) {
            return false;
        }
        values_[i].store(value, std::memory_order_relaxed);
        return true;
    }
    /// The value last written (its default until then); 0 for an address the unit does not have.
    AUValue get(AUParameterAddress address) const noexcept
    {
        const std::size_t i = indexOf(address);
        return i == Count ? 0.0f : values_[i].load(std::memory_order_relaxed);
    }
    bool contains(AUParameterAddress address) const noexcept { return indexOf(address) != Count; }
    /// The value at a table index, clamped to its range.
    AUValue used(std::size_t index) const noexcept
    {
        return table_[index].clamp(values_[index].load(std::memory_order_relaxed));
    }

  private:
    std::size_t indexOf(AUParameterAddress address) const noexcept
    {
        for (std::size_t i = 0; i < Count; ++i) {
            if (table_[i].address == address) {
                return i;
            }
        }
        return Count;
    }

    std::span<const SystemEffectParameter, Count> table_;
    std::array<std::atomic<AUValue>, Count> values_;
};

// Read-outs a unit publishes from the render thread.
class SystemEffectMeter {
  public:
    void publish(AUValue value) noexcept { value_.store(value, std::memory_order_relaxed); }
    AUValue value() const noexcept { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<AUValue> value_{0.0f};
};

/// Decibels to a linear gain.
inline float systemEffectGain(float decibels) noexcept
{
    return std::pow(10.0f, decibels / 20.0f);
}

// What the three units' DSP share: their parameters by address, writable from any thread.
template <std::size_t Count> class SystemEffectDSPBase {
  public:
    explicit SystemEffectDSPBase(std::span<const SystemEffectParameter, Count> table) : values_(table) {}

    /// Any thread. False for an address that is not a writable parameter.
    bool setParameter(AUParameterAddress address, AUValue value) noexcept
    {
        return values_.set(address, value);
    }
    /// Any thread: the value last written; 0 for an unknown address.
    AUValue parameter(AUParameterAddress address) const noexcept { return values_.get(address); }
    bool hasParameter(AUParameterAddress address) const noexcept { return values_.contains(address); }

  protected:
    SystemEffectParameterStore<Count> values_;
};
