#pragma once

#include "Platform/AVFoundation/AVAsset.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <optional>


class AVAssetWriter;
namespace Media {
class Encoder;
}

/// Takes sample buffers for a writer and encodes them to its output settings: linear PCM
/// (rate, channels, depth, float, byte order) or AAC (rate, channels, bit rate).
class AVAssetWriterInput : public std::enable_shared_from_this<AVAssetWriterInput> {
  public:
    static std::shared_ptr<AVAssetWriterInput> make(AVMediaType mediaType, AVAudioSettings outputSettings);

    const AVAudioSettings &outputSettings() const { return settings_; }
    /// The block runs on the queue whenever the input can take more, until it is finished.
    void requestMediaDataWhenReadyOnQueue(std::shared_ptr<DispatchQueue> queue, std::function<void()> block);
    /// False once the backlog is full, and after `markAsFinished`.
    bool isReadyForMoreMediaData() const;
    bool appendSampleBuffer(const CMSampleBuffer &buffer);
    void markAsFinished();

  private:
    friend class AVAssetWriter;
    AVAssetWriterInput(AVMediaType mediaType, AVAudioSettings settings)
        : mediaType_(std::move(mediaType)), settings_(std::move(settings))
    {
    }
    void askForMore();

    static constexpr std::size_t backlogLimit = 4;
    AVMediaType mediaType_;
    AVAudioSettings settings_;
    std::weak_ptr<AVAssetWriter> writer_;
    mutable std::mutex mutex_;
    std::shared_ptr<DispatchQueue> queue_;
    std::function<void()> block_;
    bool blockScheduled_ = false;
    bool finished_ = false;
    std::size_t backlog_ = 0;
};

enum class AVAssetWriterStatus : int { unknown = 0, writing = 1, completed = 2, failed = 3, cancelled = 4 };

/// Writes one audio input to a WAVE, AIFF, CAF or M4A (AAC) file. Encoding and finishing run
/// on the writer's own thread; cancelling removes the partial file.
class AVAssetWriter : public std::enable_shared_from_this<AVAssetWriter> {
  public:
    using URL = std::filesystem::path;
    /// Throws when the file type is unknown or the location's folder does not exist.
    static std::shared_ptr<AVAssetWriter> make(const URL &url, const AVFileType &fileType);
    ~AVAssetWriter();

    const URL &outputURL() const { return url_; }
    void addInput(const std::shared_ptr<AVAssetWriterInput> &input);
    /// Opens the file for the input's settings; false with `error()` when it cannot.
    bool startWriting();
    void startSessionAtSourceTime(CMTime time);
    /// The handler runs once, on the writer's thread, after every buffer is written.
    void finishWritingWithCompletionHandler(std::function<void()> handler);
    /// Stops and removes the partial file (a failed writer too, keeping its error).
    void cancelWriting();
    AVAssetWriterStatus status() const { return status_.load(); }
    std::optional<NSError> error() const;

    /// Test faults: the next writer made refuses to start (with the error, if any).
    static void refuseNextStart(std::optional<NSError> error);
    static void clearFault();

  private:
    friend class AVAssetWriterInput;
    AVAssetWriter(URL url, AVFileType fileType);
    void enqueue(std::shared_ptr<CMSampleBuffer> buffer);
    void fail(NSError error);

    URL url_;
    AVFileType fileType_;
    std::shared_ptr<AVAssetWriterInput> input_;
    std::unique_ptr<Media::Encoder> encoder_;
    DispatchQueue worker_;
    std::atomic<AVAssetWriterStatus> status_{AVAssetWriterStatus::unknown};
    mutable std::mutex mutex_;
    std::optional<NSError> error_;
    bool refuseStart_ = false;
    std::optional<NSError> refusal_;
};
