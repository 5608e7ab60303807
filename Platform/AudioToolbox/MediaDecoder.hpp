#pragma once

#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

// Reads the first audio stream of a media file as interleaved 32-bit floats at the stream's
// own rate and channel count. Uncompressed containers and MP3 go through libsndfile,
// MPEG-4, QuickTime, ADTS and MPEG program streams through FFmpeg; anything else is refused
// with an error naming the extension.
class MediaDecoder {
  public:
    /// Throws `NSError` (status domain) for a missing, unreadable or unsupported file, and for
    /// a file with no audio stream (`kAudioFileUnsupportedDataFormatError`).
    static std::unique_ptr<MediaDecoder> open(const std::filesystem::path &path);
    /// What a file holds, without decoding it; none when it cannot be opened at all.
    struct Streams {
        bool audio = false;
        bool video = false;
    };
    static std::optional<Streams> probe(const std::filesystem::path &path);
    /// Starts reading at a frame (by reading up to it).
    void skip(std::int64_t frames);
    virtual ~MediaDecoder() = default;

    /// The samples as stored: linear PCM with its depth and layout, or a compressed format
    /// (depth 0).
    virtual const AudioStreamBasicDescription &storedFormat() const = 0;
    double sampleRate() const { return storedFormat().mSampleRate; }
    std::uint32_t channels() const { return storedFormat().mChannelsPerFrame; }
    /// Frames in the file, when the container says; -1 when unknown.
    virtual std::int64_t frameCount() const = 0;
    /// Reads up to `frames` frames; fewer only at the end. Throws on a damaged stream.
    virtual std::size_t read(float *interleaved, std::size_t frames) = 0;
    virtual bool isCompressed() const = 0;
};
