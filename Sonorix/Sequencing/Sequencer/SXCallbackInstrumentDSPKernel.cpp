#include "Sonorix/Sequencing/Sequencer/SXCallbackInstrumentDSPKernel.hpp"

SXCallbackInstrumentDSPKernel::~SXCallbackInstrumentDSPKernel()
{
    delete callback_.load();
    for (const Retired &r : retired_) {
        delete r.callback;
    }
}

void SXCallbackInstrumentDSPKernel::handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept
{
    if (midiEvent.length != 3) {
        return;
    }
    if (Callback *callback = callback_.load(std::memory_order_acquire)) {
        (*callback)(midiEvent.data[0], midiEvent.data[1], midiEvent.data[2]);
    }
}

void SXCallbackInstrumentDSPKernel::setCallback(Callback callback)
{
    Callback *fresh = callback ? new Callback(std::move(callback)) : nullptr;
    std::lock_guard lock(controlLock_);
    Callback *old = callback_.exchange(fresh, std::memory_order_acq_rel);
    if (old) {
        retired_.push_back({old, cycles_.load(std::memory_order_acquire)});
    }
    freeUnused();
}

void SXCallbackInstrumentDSPKernel::freeUnused()
{
    // Not in a render call when replaced (even count), or the render thread has finished the
    // call it was in: nothing can still be using the old function.
    const std::uint64_t now = cycles_.load(std::memory_order_acquire);
    std::erase_if(retired_, [now](const Retired &r) {
        if (r.cycles % 2 == 0 || now > r.cycles) {
            delete r.callback;
            return true;
        }
        return false;
    });
}

void SXCallbackInstrumentDSPKernel::call(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    std::lock_guard lock(controlLock_);
    if (Callback *callback = callback_.load(std::memory_order_acquire)) {
        (*callback)(status, data1, data2);
    }
}
