#pragma once

// The framework's MIDI manager, shared through `SXManager::midi()`. Creating it never fails;
// its client and ports arrive with the MIDI services.
class SXMIDI {
  public:
    SXMIDI() = default;
    SXMIDI(const SXMIDI &) = delete;
    SXMIDI &operator=(const SXMIDI &) = delete;
};
