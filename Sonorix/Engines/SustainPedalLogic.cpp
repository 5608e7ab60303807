/*
 * Keeps two flags per note, key held and note playing, so that a note whose key went up under the
 * pedal can be told from one that ended.
 */
#include "Sonorix/Engines/SustainPedalLogic.hpp"

namespace SonorixCore {

void SustainPedalLogic::keyDownAction(unsigned note) noexcept
{
    if (note < noteCount) {
        keyHeld[note] = true;
        notePlaying[note] = true;
    }
}

bool SustainPedalLogic::keyUpAction(unsigned note) noexcept
{
    if (note < noteCount) {
        keyHeld[note] = false;
        // Under the pedal the note stays marked as playing, which is what isNoteSustaining looks
        // for.
        if (!pedalHeld) {
            notePlaying[note] = false;
        }
    }
    return !pedalHeld;
}

bool SustainPedalLogic::isNoteSustaining(unsigned note) const noexcept
{
    return note < noteCount && notePlaying[note] && !keyHeld[note];
}

int SustainPedalLogic::firstKeyDown() const noexcept
{
    for (int note = 0; note < noteCount; ++note) {
        if (keyHeld[std::size_t(note)]) {
            return note;
        }
    }
    return -1;
}

} // namespace SonorixCore
