#pragma once

/// The framework's process-wide settings. Every member is static.
class SXSettings {
  public:
    SXSettings() = delete;

    /// When false `SXLog` writes nothing.
    static bool enableLogging();
    static void setEnableLogging(bool value);
};
