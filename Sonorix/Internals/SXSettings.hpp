#pragma once

#include "Platform/AVFoundation/AVAudioFormat.hpp"

#include <cstdint>

/// The framework's process-wide settings. Every member is static.
class SXSettings {
  public:
    SXSettings() = delete;

    /// When false `SXLog` writes nothing.
    static bool enableLogging();
    static void setEnableLogging(bool value);

    // The engine-wide format (standard, 44,100 Hz, 2 channels until changed) and the
    // default ramp time of node parameters (0.0002 s).
    static AVAudioFormat audioFormat();
    static void setAudioFormat(const AVAudioFormat &format);
    static double sampleRate() { return audioFormat().sampleRate(); }
    static std::uint32_t channelCount() { return audioFormat().channelCount(); }
    static double rampDuration();
    static void setRampDuration(double seconds);
};
