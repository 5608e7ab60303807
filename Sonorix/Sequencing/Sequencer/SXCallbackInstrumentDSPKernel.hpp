#pragma once

// The callback instrument's kernel: silent, it hands every three-byte MIDI event of the cycle
// to the application's function. The function is swapped without a lock on the render side:
// the render thread reads one pointer, and a replaced function is freed only once the render
// thread has left every cycle that might still use it.

#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Core/SXRenderHandover.hpp"

#include <cstdint>
#include <functional>

class SXCallbackInstrumentDSPKernel : public SXModuleKernel, public SXOutputBuffered {
  public:
    using Callback = std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;

    SXCallbackInstrumentDSPKernel() = default;
    SXCallbackInstrumentDSPKernel(const SXCallbackInstrumentDSPKernel &) = delete;
    SXCallbackInstrumentDSPKernel &operator=(const SXCallbackInstrumentDSPKernel &) = delete;

    void process(uint32_t, uint32_t) noexcept override {}
    void startRamp(uint64_t, float, uint32_t) noexcept override {}
    /// Exactly three bytes reach the callback; anything else is ignored.
    void handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept override;

    /// Off the render thread. An empty function removes the callback.
    void setCallback(Callback callback);
    /// Calls the callback at once on the caller's thread, when there is one.
    void call(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    /// Brackets each render call, so that replaced callbacks are freed only when unused.
    void beginCycle() noexcept { callback_.beginCycle(); }
    void endCycle() noexcept { callback_.endCycle(); }

    bool started = false;
    bool resetted = false;

  private:
    SXRenderHandover<Callback> callback_;
};
