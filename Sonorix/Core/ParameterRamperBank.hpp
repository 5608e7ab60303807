#pragma once

// The rampers of an inline kernel, one per address, with the bounds each path clamps to: the
// direct setters, setParameter (the UI value) and startRamp (render events) each have their own.

#include "Sonorix/Core/ParameterRamper.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

struct ParameterBounds {
    float minimum, maximum;
    constexpr float clamp(float value) const noexcept { return std::min(std::max(value, minimum), maximum); }
};

template <std::size_t N> class ParameterRamperBank {
  public:
    using Bounds = std::array<ParameterBounds, N>;

    ParameterRamperBank(const std::array<float, N> &initial, const Bounds &directBounds,
                        const Bounds &uiBounds, const Bounds &rampBounds)
        : rampers_(make(initial, std::make_index_sequence<N>())), directBounds_(directBounds),
          uiBounds_(uiBounds), rampBounds_(rampBounds)
    {
    }

    static constexpr std::size_t size() noexcept { return N; }
    ParameterRamper &operator[](std::size_t address) noexcept { return rampers_[address]; }

    /// Clamped; in force at once, without a ramp. Returns the value kept.
    float setImmediate(uint64_t address, float value) noexcept
    {
        value = directBounds_[address].clamp(value);
        rampers_[address].setImmediate(value);
        return value;
    }
    /// Clamped; only the UI value, which the rampers take up at their next init.
    void setUIValue(uint64_t address, float value) noexcept
    {
        if (address < N) {
            rampers_[address].setUIValue(uiBounds_[address].clamp(value));
        }
    }
    float getUIValue(uint64_t address) const noexcept
    {
        return address < N ? rampers_[address].getUIValue() : 0.0f;
    }
    /// Render thread: a ramp from the current value, clamped to the ramp bounds.
    void startRamp(uint64_t address, float value, uint32_t frames) noexcept
    {
        if (address < N) {
            rampers_[address].startRamp(rampBounds_[address].clamp(value), frames);
        }
    }
    void init() noexcept
    {
        for (ParameterRamper &ramper : rampers_) {
            ramper.init();
        }
    }
    void reset() noexcept
    {
        for (ParameterRamper &ramper : rampers_) {
            ramper.reset();
        }
    }

  private:
    template <std::size_t... K>
    static std::array<ParameterRamper, N> make(const std::array<float, N> &initial, std::index_sequence<K...>)
    {
        return {ParameterRamper(initial[K])...};
    }

    std::array<ParameterRamper, N> rampers_;
    Bounds directBounds_;
    Bounds uiBounds_;
    Bounds rampBounds_;
};
