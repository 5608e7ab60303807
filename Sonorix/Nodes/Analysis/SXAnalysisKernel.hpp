#pragma once

// What the analysis kernels of the inline-kernel family share: they pass their input through,
// publish no parameters, and start measuring at construction.

#include "Sonorix/Core/SXDSPKernel.hpp"

#include <atomic>
#include <cstdint>

class SXAnalysisKernel : public SXModuleKernel, public SXBuffered {
  public:
    SXAnalysisKernel() = default;
    SXAnalysisKernel(const SXAnalysisKernel &) = delete;
    SXAnalysisKernel &operator=(const SXAnalysisKernel &) = delete;

    void reset() noexcept { resetted.store(true, std::memory_order_release); }
    void start() noexcept { started.store(true, std::memory_order_relaxed); }
    void stop() noexcept { started.store(false, std::memory_order_relaxed); }
    void setParameter(uint64_t, float) noexcept {}
    float getParameter(uint64_t) const noexcept { return 0.0f; }
    void startRamp(uint64_t, float, uint32_t) noexcept override {}

    std::atomic<bool> started{true};
    std::atomic<bool> resetted{false};
};
