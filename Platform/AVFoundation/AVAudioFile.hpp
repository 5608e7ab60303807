#pragma once

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Platform/AVFoundation/AVAudioTypes.hpp"

#include <filesystem>
#include <memory>

// An audio file on disk, read or written in whole frames of its processing format. Reads
// start at `framePosition` and advance it; writes append. Failures throw `NSError` of the
// status domain. The header is kept current after every write, so the file can be opened
// for reading while this object still writes to it.
class AVAudioFile {
  public:
    using URL = std::filesystem::path;
    struct ForReading {
        explicit ForReading() = default;
    };
    struct ForWriting {
        explicit ForWriting() = default;
    };

    /// Opens an existing file: linear PCM and MP3 through libsndfile; MPEG-4, QuickTime, ADTS
    /// and MPEG files decoded whole to floats when opened. Processing format: 32-bit float,
    /// deinterleaved, at the file's rate and channel count.
    AVAudioFile(ForReading, const URL &url);
    /// Opens an existing file, reading its samples as the given sample type and layout.
    AVAudioFile(ForReading, const URL &url, AVAudioCommonFormat commonFormat, bool interleaved);
    /// Creates (or replaces) a file of the container its extension names: "caf", "wav" (RF64
    /// once it passes 4 GB), "aif"/"aiff"/"aifc", or the file type the settings name under
    /// AVAudioFileTypeKey (WAVE, AIFF, CAF), whatever the name. The settings describe linear PCM samples: rate and channel
    /// count (required), bit depth (8, 16, 24, 32, or 32 and 64 for float; 16 by default), float flag. With
    /// the format identifier AAC ("aac ") an "m4a" or "mp4" file is encoded as it is written (from 32-bit
    /// float buffers) and completed when the file is released. Processing format: 32-bit float,
    /// deinterleaved, at the settings' rate and channel count.
    AVAudioFile(ForWriting, const URL &url, const AVAudioSettings &settings);
    AVAudioFile(ForWriting, const URL &url, const AVAudioSettings &settings, AVAudioCommonFormat commonFormat,
                bool interleaved);
    virtual ~AVAudioFile();
    /// Whether the name's extension chooses a container linear PCM is written in.
    static bool namesPCMContainer(const URL &url);
    AVAudioFile(const AVAudioFile &) = delete;
    AVAudioFile &operator=(const AVAudioFile &) = delete;

    const URL &url() const noexcept { return url_; }
    /// The samples as stored. 8-bit samples read as 16-bit and 24-bit samples as 32-bit integers.
    const AVAudioFormat &fileFormat() const noexcept { return fileFormat_; }
    /// The samples as read into and written from buffers.
    const AVAudioFormat &processingFormat() const noexcept { return processingFormat_; }
    /// Frames in the file (for a file being written, the frames written so far).
    AVAudioFramePosition length() const noexcept;
    /// Where the next read starts, or the next write goes.
    AVAudioFramePosition framePosition() const noexcept { return position_; }
    /// Moves the read position, within 0...length.
    void setFramePosition(AVAudioFramePosition position);

    /// Reads up to the buffer's capacity from the read position; the buffer's frame length
    /// becomes the frames read (0 at the end of the file). The buffer must be in the
    /// processing format.
    void read(AVAudioPCMBuffer &buffer);
    void read(AVAudioPCMBuffer &buffer, AVAudioFrameCount frames);
    /// Appends the buffer's frames. The buffer must be in the processing format.
    void write(const AVAudioPCMBuffer &buffer);

  private:
    struct Handle;

    void openForReading(AVAudioCommonFormat commonFormat, bool interleaved);
    void openCompressed(AVAudioCommonFormat commonFormat, bool interleaved);
    void openForWriting(const AVAudioSettings &settings, AVAudioCommonFormat commonFormat, bool interleaved);
    void openEncoder(const AVAudioSettings &settings, AVAudioCommonFormat commonFormat, bool interleaved);

    URL url_;
    std::unique_ptr<Handle> handle_;
    AVAudioFormat fileFormat_{44100.0, 1};
    AVAudioFormat processingFormat_{44100.0, 1};
    AVAudioFramePosition position_ = 0;
    AVAudioFramePosition length_ = 0;
    bool writing_ = false;
};

inline constexpr AVAudioFile::ForReading forReading{};
inline constexpr AVAudioFile::ForWriting forWriting{};
