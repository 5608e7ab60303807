#pragma once

#include <optional>
#include <string>

/// The places the presets and the instrument need, found once.
class FileConstants {
  public:
    /// The app group whose container the extension shares with its host app.
    static constexpr const char *appGroupIdentifier = "group.com.tessaly.piano";
    /// The bundle beside the extension that holds the samples and the factory banks.
    static constexpr const char *assetBundleIdentifier = "com.tessaly.piano.assets";

    /// The app-group container's path, computed on first use and kept for the process's life.
    static const std::optional<std::string> &sharedContainerPath();
    /// "Sounds/Sampler Instruments" inside the asset bundle, computed on first use and kept.
    static const std::optional<std::string> &samplerInstrumentsPath();

    /// The container's path as the platform gives it now, not the kept one.
    static std::optional<std::string> currentContainerPath();
    /// The extension's own directory for share copies (not the container).
    static std::string shareDirectoryPath();
};
