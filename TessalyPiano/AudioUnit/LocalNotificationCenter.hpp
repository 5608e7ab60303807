#pragma once

// The extension's own notification centre: parameter changes, loaded presets, MIDI activity and
// session events reach the screens here, never through the process's default centre.

#include "Platform/Foundation/NotificationCenter.hpp"

class LocalNotificationCenter {
  public:
    /// The single instance, made on first use (thread-safe) and kept for the process's life.
    static LocalNotificationCenter &shared();

    LocalNotificationCenter(const LocalNotificationCenter &) = delete;
    LocalNotificationCenter &operator=(const LocalNotificationCenter &) = delete;

    /// Observers run on the posting thread, the render thread included.
    NotificationCenter center;

  private:
    LocalNotificationCenter() = default;
};

/// Names of the notifications the piano posts besides the per-parameter ones (named by key).
namespace TessalyPianoNotification {
inline constexpr const char *presetLoaded = "PresetLoaded";
inline constexpr const char *keyPressedViaMIDI = "KeyPressedViaMIDI";
inline constexpr const char *keyReleasedViaMIDI = "KeyReleasedViaMIDI";
inline constexpr const char *modWheelViaMIDI = "ModWheelViaMIDI";
inline constexpr const char *pitchBendViaMIDI = "PitchBendViaMIDI";
inline constexpr const char *midiController = "MIDIController";
inline constexpr const char *midiKnobTouched = "MIDIKnobTouched";
inline constexpr const char *audioInterruptionBegan = "AudioInterruptionBegan";
inline constexpr const char *audioInterruptionEnded = "AudioInterruptionEnded";
inline constexpr const char *audioRouteChange = "AudioRouteChange";
} // namespace TessalyPianoNotification
