#pragma once

#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class MediaDecoder;

/// A time as a count of units of 1 / timescale seconds; a timescale of 0 is invalid.
struct CMTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    bool isValid() const { return timescale > 0; }
    friend bool operator==(const CMTime &, const CMTime &) = default;
};
inline CMTime CMTimeMake(std::int64_t value, std::int32_t timescale)
{
    return {value, timescale};
}
inline constexpr CMTime kCMTimeZero{0, 1};

struct CMTimeRange {
    CMTime start;
    CMTime duration;
};
/// From one time to another of the same timescale.
inline CMTimeRange CMTimeRangeFromTimeToTime(CMTime start, CMTime end)
{
    return {start, {end.value - start.value, start.timescale}};
}

using AVMediaType = std::string;
inline const AVMediaType AVMediaTypeAudio = "AVMediaTypeAudio";
inline const AVMediaType AVMediaTypeVideo = "AVMediaTypeVideo";

using AVFileType = std::string;
inline const AVFileType AVFileTypeWAVE = "AVFileTypeWAVE";
inline const AVFileType AVFileTypeAIFF = "AVFileTypeAIFF";
inline const AVFileType AVFileTypeCoreAudioFormat = "AVFileTypeCoreAudioFormat";
inline const AVFileType AVFileTypeAppleM4A = "AVFileTypeAppleM4A";
inline const AVFileType AVFileTypeMPEG4 = "AVFileTypeMPEG4";

/// Frames of audio: interleaved floats at the stream's rate and channel count, with the
/// format the samples were stored in.
struct CMSampleBuffer {
    AudioStreamBasicDescription storedFormat;
    std::vector<float> samples;
    std::size_t frames = 0;
    CMTime presentationTime;
};

class AVURLAsset;

class AVAssetTrack {
  public:
    AVAssetTrack(std::weak_ptr<const AVURLAsset> asset, AVMediaType mediaType, int trackID)
        : asset_(std::move(asset)), mediaType_(std::move(mediaType)), trackID_(trackID)
    {
    }
    const AVMediaType &mediaType() const { return mediaType_; }
    int trackID() const { return trackID_; }
    std::shared_ptr<const AVURLAsset> asset() const { return asset_.lock(); }
    /// How the track's samples are stored (bits per channel 0 for compressed audio); none
    /// when it cannot be read.
    std::optional<AudioStreamBasicDescription> formatDescription() const;

  private:
    std::weak_ptr<const AVURLAsset> asset_;
    AVMediaType mediaType_;
    int trackID_;
};

/// A media file at a location and its tracks (at most one audio and one video track here).
class AVURLAsset : public std::enable_shared_from_this<AVURLAsset> {
  public:
    using URL = std::filesystem::path;
    static std::shared_ptr<AVURLAsset> assetWithURL(const URL &url);

    const URL &url() const { return url_; }
    /// False when the file cannot be opened as media at all.
    bool isReadable() const;
    std::vector<std::shared_ptr<AVAssetTrack>> tracksWithMediaType(const AVMediaType &mediaType) const;

  private:
    explicit AVURLAsset(URL url) : url_(std::move(url)) {}
    URL url_;
};

class AVAssetReader;

/// Sample buffers of one track in its stored format (compressed tracks decoded to floats).
class AVAssetReaderTrackOutput {
  public:
    static std::shared_ptr<AVAssetReaderTrackOutput> make(std::shared_ptr<AVAssetTrack> track);
    const std::shared_ptr<AVAssetTrack> &track() const { return track_; }
    /// The next buffer, or none at the end or on failure (the reader's status tells which).
    std::shared_ptr<CMSampleBuffer> copyNextSampleBuffer();

  private:
    friend class AVAssetReader;
    explicit AVAssetReaderTrackOutput(std::shared_ptr<AVAssetTrack> track) : track_(std::move(track)) {}
    std::shared_ptr<AVAssetTrack> track_;
    std::weak_ptr<AVAssetReader> reader_;
};

enum class AVAssetReaderStatus : int { unknown = 0, reading = 1, completed = 2, failed = 3, cancelled = 4 };

class AVAssetReader : public std::enable_shared_from_this<AVAssetReader> {
  public:
    /// Throws when the asset cannot be read.
    static std::shared_ptr<AVAssetReader> make(std::shared_ptr<AVURLAsset> asset);
    ~AVAssetReader();

    /// Frames read: from the start for its duration (timescale: frames per second).
    void setTimeRange(CMTimeRange range) { timeRange_ = range; }
    bool canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput> &output) const;
    void addOutput(const std::shared_ptr<AVAssetReaderTrackOutput> &output);
    bool startReading();
    void cancelReading();
    AVAssetReaderStatus status() const { return status_.load(); }
    std::optional<NSError> error() const;

    /// Test faults, taken by the next reader made.
    struct Fault {
        /// After this many buffers the reader fails (or is cancelled) instead of giving more.
        std::optional<int> afterBuffers{};
        AVAssetReaderStatus endsAs = AVAssetReaderStatus::failed;
        /// `startReading` answers false, holding this error (none: no error).
        bool refuseStart = false;
        std::optional<NSError> startError{};
        bool refuseOutput = false;
    };
    static void injectFault(Fault fault);
    static void clearFault();

  private:
    friend class AVAssetReaderTrackOutput;
    explicit AVAssetReader(std::shared_ptr<AVURLAsset> asset);
    std::shared_ptr<CMSampleBuffer> next();

    std::shared_ptr<AVURLAsset> asset_;
    std::shared_ptr<AVAssetReaderTrackOutput> output_;
    std::unique_ptr<MediaDecoder> decoder_;
    std::optional<CMTimeRange> timeRange_;
    std::int64_t framesLeft_ = -1;
    std::int64_t position_ = 0;
    int buffers_ = 0;
    Fault fault_;
    std::atomic<AVAssetReaderStatus> status_{AVAssetReaderStatus::unknown};
    mutable std::mutex mutex_;
    std::optional<NSError> error_;
};
