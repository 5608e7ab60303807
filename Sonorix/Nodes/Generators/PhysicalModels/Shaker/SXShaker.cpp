/*
 * Drives the toolkit's shakers, whose instrument is chosen by the pitch given to noteOn. Node
 * calls and MIDI events both end in two atomics, a type byte and an amplitude, followed by a
 * trigger. startNote reads the atomics on the render side, so the ramped parameters play no part
 * in the note.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Shaker/SXShaker.hpp"

#include <stk/Shakers.h>

#include <cmath>
#include <limits>

uint8_t shakerTypeByte(float value) noexcept
{
    if (std::isnan(value)) {
        return 0;
    }
    // Clamped as double because float cannot hold the largest int32_t exactly, and converting an
    // out-of-range value to an integer is undefined.
    const double clamped =
        std::clamp(double(value), double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    // For example, 300.9 becomes 300 and then 44, and -1.7 becomes -1 and then 255.
    return uint8_t(uint32_t(int32_t(clamped)) & 0xFFu);
}

// The empty wave list makes init skip the raw-wave folder.
const SXToolkitModel SXShakerDSP::model{SXShakerParameters, 0.0f, 0.5f, {},
                                        []() noexcept -> stk::Instrmnt * { return SXToolkit::build<stk::Shakers>(0); }};

void SXShakerDSP::setParameter(uint64_t address, float value, bool)
{
    if (address == 0) {
        type_.store(shakerTypeByte(value), std::memory_order_relaxed);
    } else if (address == 1) {
        amplitude_.store(value, std::memory_order_relaxed);
    }
}

void SXShakerDSP::triggerTypeAmplitude(float type, float amplitude)
{
    setParameter(0, type, true);
    setParameter(1, amplitude, true);
    trigger();
}

void SXShakerDSP::handleMIDIEvent(const AUMIDIEvent &event) noexcept
{
    type_.store(event.data[1], std::memory_order_relaxed);
    amplitude_.store(float(double(event.data[2]) / 127.0), std::memory_order_relaxed);
    trigger();
}

double SXShakerDSP::typeFrequency(uint8_t type) noexcept
{
    // Type 0 gives about 8.18 Hz and type 22 about 29.14 Hz.
    return double(float(440.0 * std::exp2((double(type) - 69.0) / 12.0)));
}

void SXShakerDSP::startNote(stk::Instrmnt &instrument) noexcept
{
    instrument.noteOn(typeFrequency(type()), amplitude());
}

std::unique_ptr<SXDSPBase> createShakerDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXShakerDSP>(channelCount, sampleRate);
}

std::shared_ptr<SXShaker> SXShaker::make(SXShakerType type, double amplitude)
{
    return create(nullptr, {double(uint8_t(type)), amplitude});
}

void SXShaker::setType(SXShakerType type)
{
    const double raw = double(uint8_t(type));
    // Compared with the stored value, so this must run before storeValue below.
    if (raw != value(0)) {
        if (auto unit = internalAU()) {
            unit->type = raw;
            unit->setParameterWithAddress(0, AUValue(raw));
        }
    }
    storeValue(0, raw);
}

void SXShaker::trigger(double amplitude)
{
    // Exactly -1 means that the stored amplitude is kept; other negative values are stored like
    // any amplitude.
    if (amplitude != -1.0) {
        setAmplitude(amplitude);
    }
    if (auto unit = internalAU()) {
        unit->start();
        unit->triggerType(float(uint8_t(type())), float(this->amplitude()));
    }
}

void SXShaker::pushInitialValues()
{
    // Used without a null check, so the unit must exist before this is called.
    auto unit = internalAU();
    unit->type = value(0);
    unit->setParameterWithAddress(0, AUValue(value(0)));
    unit->amplitude = value(1);
    unit->setParameterWithAddress(1, AUValue(value(1)));
}
