#pragma once

#include <array>
#include <cstddef>

namespace SonorixCore {

/// Which keys are held, which notes sound, and whether the sustain pedal holds them.
/// Note numbers outside 0…127 are ignored.
class SustainPedalLogic {
  public:
    static constexpr int noteCount = 128;

    void keyDownAction(unsigned note) noexcept;
    /// True when the pedal is up and the note should stop now.
    bool keyUpAction(unsigned note) noexcept;
    void pedalDown() noexcept { pedalHeld = true; }
    void pedalUp() noexcept { pedalHeld = false; }
    /// Started, not released by a key-up without pedal, and its key is up.
    bool isNoteSustaining(unsigned note) const noexcept;
    bool isAnyKeyDown() const noexcept { return firstKeyDown() >= 0; }
    /// The lowest held key, or −1.
    int firstKeyDown() const noexcept;
    bool isPedalHeld() const noexcept { return pedalHeld; }

  private:
    std::array<bool, noteCount> keyHeld{};
    std::array<bool, noteCount> notePlaying{};
    bool pedalHeld = false;
};

} // namespace SonorixCore
