#pragma once

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/Foundation/PropertyList.hpp"

#include <cstdint>
#include <optional>
#include <string>

/// The framework's process-wide settings and audio-session policy. Every member is static.
/// Settings are plain shared values, written during set-up and read from any thread.
class SXSettings {
  public:
    SXSettings() = delete;

    /// Buffer lengths by their base-2 exponent.
    enum class BufferLength : int {
        samples32 = 5,
        samples64 = 6,
        samples128 = 7,
        samples256 = 8,
        samples512 = 9,
        samples1024 = 10,
        samples2048 = 11,
        samples4096 = 12,
    };
    /// No value outside 5...12.
    static std::optional<BufferLength> bufferLengthFromRawValue(int rawValue);
    /// 2 raised to the raw value.
    static std::uint32_t samplesCount(BufferLength length);
    /// The length in seconds at the current `sampleRate()`.
    static double duration(BufferLength length);

    /// Ramp curves; their shapes belong to their users.
    enum class RampType : int { linear = 0, exponential = 1, logarithmic = 2, sCurve = 3 };
    static std::optional<RampType> rampTypeFromRawValue(int rawValue);

    enum class SessionCategory : int {
        ambient = 0,
        soloAmbient = 1,
        playback = 2,
        record = 3,
        playAndRecord = 4,
        soloAmbientAlias = 5,
        multiRoute = 6,
    };
    static std::optional<SessionCategory> sessionCategoryFromRawValue(int rawValue);
    /// The audio session's category for a case.
    static const std::string &avCategory(SessionCategory category);
    /// The text of the platform category (the alias describes itself as solo ambient).
    static std::string description(SessionCategory category);

    // MARK: Audio format

    /// Standard deinterleaved float format at 44,100 Hz, 2 channels.
    static AVAudioFormat defaultAudioFormat();
    static AVAudioFormat audioFormat();
    /// Also asks the audio session for the format's sample rate.
    static void setAudioFormat(const AVAudioFormat &format);
    static double sampleRate();
    /// The same without a lock or a copy, for render threads.
    static double renderSampleRate() noexcept;
    /// The standard format at this rate and the current channel count.
    static void setSampleRate(double sampleRate);
    static std::uint32_t channelCount();
    /// The standard format at the current rate and this channel count.
    static void setChannelCount(std::uint32_t channelCount);

    // MARK: Stored settings

    static bool audioInputEnabled();
    static void setAudioInputEnabled(bool value);
    /// Default ramp time of node parameters, in seconds.
    static double rampDuration();
    static void setRampDuration(double seconds);
    static bool notificationsEnabled();
    static void setNotificationsEnabled(bool value);
    static BufferLength bufferLength();
    static void setBufferLength(BufferLength value);
    static BufferLength recordingBufferLength();
    static void setRecordingBufferLength(BufferLength value);
    static bool fixTruncatedRecordings();
    static void setFixTruncatedRecordings(bool value);
    /// When false `SXLog` writes nothing.
    static bool enableLogging();
    static void setEnableLogging(bool value);
    static bool allowHapticsAndSystemSoundsDuringRecording();
    /// Also applied to the audio session at once.
    static void setAllowHapticsAndSystemSoundsDuringRecording(bool value);
    static bool disableAVAudioSessionCategoryManagement();
    static void setDisableAVAudioSessionCategoryManagement(bool value);
    static bool disableAudioSessionDeactivationOnStop();
    static void setDisableAudioSessionDeactivationOnStop(bool value);
    static bool enableRouteChangeHandling();
    static void setEnableRouteChangeHandling(bool value);
    static bool enableCategoryChangeHandling();
    static void setEnableCategoryChangeHandling(bool value);
    static bool playbackWhileMuted();
    static void setPlaybackWhileMuted(bool value);
    static bool mixWithOthers();
    static void setMixWithOthers(bool value);
    static bool defaultToSpeaker();
    static void setDefaultToSpeaker(bool value);
    static bool useBluetooth();
    static void setUseBluetooth(bool value);
    static bool allowAirPlay();
    static void setAllowAirPlay(bool value);
    static AVAudioSession::CategoryOptions bluetoothOptions();
    static void setBluetoothOptions(AVAudioSession::CategoryOptions value);
    static bool enableEchoCancellation();
    static void setEnableEchoCancellation(bool value);

    // MARK: Audio session

    static AVAudioSession &session();
    /// The session's current IO buffer duration.
    static double ioBufferDuration();
    /// Asks the session for this IO buffer duration.
    static void setIOBufferDuration(double seconds);
    /// Whether the main bundle declares the "audio" background mode; read once.
    static bool appSupportsBackgroundAudio();
    /// Whether an information dictionary declares the "audio" background mode.
    static bool declaresBackgroundAudio(const PropertyList::Dictionary &infoDictionary);
    /// Whether any output of the current route is headphones or Bluetooth.
    static bool headPhonesPlugged();

    static SessionCategory computedSessionCategory();
    static AVAudioSession::CategoryOptions computedSessionOptions();
    /// Applies category and options, haptics flag, IO buffer duration, then activates the
    /// session; throws the first failure of a guarded step. Does nothing while category
    /// management is disabled.
    static void setSession(SessionCategory category, AVAudioSession::CategoryOptions options);
    static void setSession(SessionCategory category, std::uint64_t options);

    /// Every setting back to its default (tests); makes no session call.
    static void resetToDefaults();
};
