/*
 * Gives names to controller numbers and turns a received number into its name when it has one. The
 * enum and the range test in `fromRawValue` describe the same set of numbers and must change
 * together. Nothing here holds state.
 */
#pragma once

#include <cstdint>
#include <optional>

/// The numbers of the standard controllers of control-change messages.
enum class SXMIDIControl : std::uint8_t {
    modulationWheel = 1,
    breathControl = 2,
    footControl = 4,
    portamento = 5,
    dataEntry = 6,
    mainVolume = 7,
    balance = 8,
    pan = 10,
    expression = 11,
    damperOnOff = 64,
    portamentoOnOff = 65,
    sustenutoOnOff = 66,
    softPedalOnOff = 67,
    soundVariation = 70,
    resonance = 71,
    releaseTime = 72,
    attackTime = 73,
    cutoff = 74,
    soundControl6 = 75,
    soundControl7 = 76,
    soundControl8 = 77,
    soundControl9 = 78,
    soundControl10 = 79,
    gpButton1 = 80,
    gpButton2 = 81,
    gpButton3 = 82,
    gpButton4 = 83,
    reverbLevel = 91,
    tremoloLevel = 92,
    chorusLevel = 93,
    celesteLevel = 94,
    phaserLevel = 95,
    dataEntryPlus = 96,
    dataEntryMinus = 97,
    NrpnLsb = 98,
    NrpnMsb = 99,
    RpnLsb = 100,
    RpnMsb = 101,
    allSoundsOff = 120,
    allControllersOff = 121,
    localControlOnOff = 122,
    allNotesOff = 123,
    omniModeOff = 124,
    omniModeOn = 125,
    monoOperation = 126,
    polyOperation = 127,
    cc0 = 0,
    cc3 = 3,
    cc9 = 9,
    // Entries without a value count on from here, so `cc32` comes out as 32. Inserting or removing
    // a name in this run shifts those after it.
    cc12 = 12,
    cc13,
    cc14,
    cc15,
    cc16,
    cc17,
    cc18,
    cc19,
    cc20,
    cc21,
    cc22,
    cc23,
    cc24,
    cc25,
    cc26,
    cc27,
    cc28,
    cc29,
    cc30,
    cc31,
    cc32,
    // From here each value is 32 above the controller it refines: 33 goes with 1, 39 with 7, and
    // 44 and 45 with `cc12` and `cc13`.
    modulationWheelLsb = 33,
    breathControllerLsb = 34,
    footControlLsb = 36,
    portamentoLsb = 37,
    dataEntryLsb = 38,
    mainVolumeLsb = 39,
    balanceLsb = 40,
    panLsb = 42,
    expressionLsb = 43,
    effectControl1Lsb = 44,
    effectControl2Lsb = 45,
};

namespace SXMIDIControls {

/// Absent for 35, 41, 46 to 63, 68, 69, 84 to 90, 102 to 119 and 128 up.
constexpr std::optional<SXMIDIControl> fromRawValue(std::uint8_t n) noexcept
{
    // The cast below accepts any byte, because the enum has a fixed underlying type, so this test
    // alone keeps unnamed numbers out.
    bool named = n <= 34 || (n >= 36 && n <= 40) || (n >= 42 && n <= 45) || (n >= 64 && n <= 67) ||
                 (n >= 70 && n <= 83) || (n >= 91 && n <= 101) || (n >= 120 && n <= 127);
    if (!named)
        return std::nullopt;
    return static_cast<SXMIDIControl>(n);
}

} // namespace SXMIDIControls
