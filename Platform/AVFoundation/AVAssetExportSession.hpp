#pragma once

#include "Platform/AVFoundation/AVAsset.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

inline const std::string AVAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";
inline const std::string AVAssetExportPresetAppleM4A = "AVAssetExportPresetAppleM4A";

enum class AVAssetExportSessionStatus : int { unknown = 0, waiting = 1, exporting = 2, completed = 3, failed = 4, cancelled = 5 };

/// Writes a time range of an asset's audio to a new file, on the platform's export thread.
/// Pass-through copies linear PCM unchanged into WAVE, AIFF or CAF, and AAC packets into M4A;
/// the M4A preset encodes AAC at 128,000 bit/s, at the source's rate up to 48,000 Hz. Other
/// pairs of preset, source and file type fail.
class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession> {
  public:
    using URL = std::filesystem::path;
    /// None for an asset without an audio track or an unknown preset.
    static std::shared_ptr<AVAssetExportSession> make(std::shared_ptr<AVURLAsset> asset, const std::string &presetName);

    const std::string &presetName() const { return preset_; }
    std::optional<URL> outputURL() const;
    void setOutputURL(std::optional<URL> url);
    std::optional<AVFileType> outputFileType() const;
    void setOutputFileType(std::optional<AVFileType> fileType);
    std::optional<CMTimeRange> timeRange() const;
    void setTimeRange(CMTimeRange range);

    /// Returns at once; the handler runs once on the export thread when the export has ended.
    void exportAsynchronously(std::function<void()> completionHandler);
    AVAssetExportSessionStatus status() const;
    std::optional<NSError> error() const;

    /// Test fault: the next export fails, with this error or with none.
    static void failNextExport(std::optional<NSError> error);

  private:
    AVAssetExportSession(std::shared_ptr<AVURLAsset> asset, std::string preset)
        : asset_(std::move(asset)), preset_(std::move(preset))
    {
    }
    void run();
    void finish(AVAssetExportSessionStatus status, std::optional<NSError> error);

    std::shared_ptr<AVURLAsset> asset_;
    std::string preset_;
    mutable std::mutex mutex_;
    std::optional<URL> outputURL_;
    std::optional<AVFileType> fileType_;
    std::optional<CMTimeRange> timeRange_;
    AVAssetExportSessionStatus status_ = AVAssetExportSessionStatus::unknown;
    std::optional<NSError> error_;
};
