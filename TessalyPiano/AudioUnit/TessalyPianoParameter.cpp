/*
 * Ties a piano parameter to its published control, its default and the MIDI controllers that move
 * it. The controller list is kept twice: as a vector for the main thread and as two atomic words
 * that other threads can test without a lock.
 */
#include "TessalyPiano/AudioUnit/TessalyPianoParameter.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/SXHelpers.hpp"

TessalyPianoParameter::TessalyPianoParameter(BaseParameter baseParameter)
    : baseParameter(baseParameter),
      param(parameterWithIdentifier("", "", 0, 0, 1, AudioUnitParameterUnit::Generic))
{
}

std::string TessalyPianoParameter::displayName() const
{
    return ::displayName(baseParameter);
}

void TessalyPianoParameter::createParameter(float value)
{
    param =
        parameterWithIdentifier(identifier(baseParameter), displayName(), AUParameterAddress(baseParameter),
                                0, 1, AudioUnitParameterUnit::Generic, SXDefaultParameterOptions);
    param->setValue(value);
}

float TessalyPianoParameter::defaultValue() const
{
    return defaultOverride.value_or(::defaultValue(baseParameter));
}

void TessalyPianoParameter::setMidiControllers(std::vector<std::uint8_t> controllers)
{
    std::array<std::uint64_t, 2> mask{};
    for (std::uint8_t c : controllers) {
        if (c < 128) {
            // Controller 70 sets bit 6 of word 1; numbers from 128 up stay in the list but never
            // match.
            mask[c / 64] |= std::uint64_t(1) << (c % 64);
        }
    }
    midiControllers_ = std::move(controllers);
    // The words are stored one after the other, which suffices because each lookup reads just one.
    controllerMask_[0].store(mask[0], std::memory_order_release);
    controllerMask_[1].store(mask[1], std::memory_order_release);
}

bool TessalyPianoParameter::answersController(std::uint8_t controller) const noexcept
{
    return controller < 128 &&
           (controllerMask_[controller / 64].load(std::memory_order_acquire) >> (controller % 64) & 1u) != 0;
}
