#pragma once

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AVAssetExportSession;
class AVURLAsset;
class SXAppleSampler;
class SXMIDISampler;
class SXPlayer;

/// The framework's audio file: a platform file with cached views of all its audio (one buffer,
/// per-channel float lists, the peak level), read on first use and kept for the object's life.
/// One object is used by one thread at a time.
class SXAudioFile : public AVAudioFile, public std::enable_shared_from_this<SXAudioFile> {
  public:
    /// Where files are made or found by name.
    enum class BaseDirectory { temp, documents, resources, custom };
    /// Channel-major, deinterleaved samples.
    using FloatChannelData = std::vector<std::vector<float>>;

    /// The peak level of a file without audio: the smallest normal float, 2^-126.
    static constexpr float silenceLevel = 1.17549435e-38f;

    using AVAudioFile::AVAudioFile;

    // MARK: Cached audio

    /// Every frame from the read position on, in the processing format; no buffer (logged)
    /// when the file cannot be read whole.
    virtual std::shared_ptr<AVAudioPCMBuffer> pcmBuffer();
    virtual void setPCMBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer);
    /// The buffer's samples per channel, deinterleaved; none when they are not 32-bit float.
    virtual const std::optional<FloatChannelData> &floatChannelData();
    virtual void setFloatChannelData(std::optional<FloatChannelData> data);
    /// Peak level in dB relative to full scale, or `silenceLevel`.
    virtual float maxLevel();
    virtual void setMaxLevel(float level);

    // MARK: Nodes of the file (each call makes a new one; the file must be owned by a shared pointer)

    /// A file player reading a copy of its own of this file (this one when it cannot be reopened).
    std::shared_ptr<SXPlayer> player();
    /// A system-sampler node loaded with the file; one that cannot load it is returned all the
    /// same, after an error line.
    std::shared_ptr<SXAppleSampler> sampler();
    /// The same on a MIDI sampler with a private destination of its own ("MIDI Sampler").
    std::shared_ptr<SXMIDISampler> midiSampler();

    // MARK: Creating files (all of them CAF, named name + ".caf")

    /// An empty file open for writing; a UUID names it when the name is none. Written
    /// interleaved whatever the settings say.
    static std::shared_ptr<SXAudioFile> writeIn(BaseDirectory baseDir, const std::optional<std::string> &name,
                                                const AVAudioSettings &settings);
    /// A file of the channel lists at the engine's sample rate, written and still open for
    /// writing. Needs at least one list and none shorter than the first.
    static std::shared_ptr<SXAudioFile> createFileFromFloats(const FloatChannelData &channels,
                                                             BaseDirectory baseDir, const std::string &name);
    /// An existing file (name with its extension) opened for reading.
    static std::shared_ptr<SXAudioFile> readFileName(const std::string &name, BaseDirectory baseDir);
    /// A file in the engine's format holding the buffer's frames, still open for writing.
    static std::shared_ptr<SXAudioFile> fromAVAudioPCMBuffer(const AVAudioPCMBuffer &buffer,
                                                             BaseDirectory baseDir, const std::string &name);
    /// A file of silent stereo frames (for 0 frames, an empty file of the engine's format),
    /// opened for reading.
    static std::shared_ptr<SXAudioFile> silent(std::int64_t samples, BaseDirectory baseDir,
                                               const std::string &name);
    /// The time of the buffer's peak, or 0.
    static double findPeak(const AVAudioPCMBuffer &buffer);

    // MARK: Processing (each result is a new CAF file at the engine's rate, opened for reading)

    /// A copy whose peak is `newMaxLevel` dB; an empty file stays empty, a silent one silent.
    std::shared_ptr<SXAudioFile> normalized(BaseDirectory baseDir, const std::string &name,
                                            float newMaxLevel);
    std::shared_ptr<SXAudioFile> reversed(BaseDirectory baseDir, const std::string &name);
    /// This file's frames followed by those of `file`.
    std::shared_ptr<SXAudioFile> appendedBy(SXAudioFile &file, BaseDirectory baseDir,
                                            const std::string &name);
    /// Frames |fromSample| up to `toSample` (0, or beyond the end: the end of the file).
    std::shared_ptr<SXAudioFile> extracted(std::int64_t fromSample, std::int64_t toSample,
                                           BaseDirectory baseDir, const std::string &name);

    // MARK: Queued processing (one serial background queue for every file)

    /// Called once per request, on the queue, with exactly one of the two.
    using CompletionHandler = std::function<void(std::shared_ptr<SXAudioFile>, std::optional<NSError>)>;
    class ProcessFactory;

    /// Requests scheduled and not yet completed (the running one included).
    static std::int64_t queuedAsyncProcessCount();
    /// Requests ever scheduled.
    static std::int64_t scheduledAsyncProcessesCount();
    static std::int64_t completedAsyncProcessesCount();

    // Each runs its synchronous operation later on the queue; the request holds this file
    // (which must be owned by a shared pointer) until then.
    void normalizeAsynchronously(BaseDirectory baseDir, const std::string &name, float newMaxLevel,
                                 CompletionHandler completionHandler);
    void reverseAsynchronously(BaseDirectory baseDir, const std::string &name, CompletionHandler completionHandler);
    void appendAsynchronously(std::shared_ptr<SXAudioFile> file, BaseDirectory baseDir, const std::string &name,
                              CompletionHandler completionHandler);
    void extractAsynchronously(std::int64_t fromSample, std::int64_t toSample, BaseDirectory baseDir,
                               const std::string &name, CompletionHandler completionHandler);

    // MARK: Asynchronous export (one export at a time, whatever the source)

    enum class ExportFormat { wav, aif, mp4, m4a, caf };
    /// "wav", "aif", "mp4", "m4a", "caf": the extension and the name in messages.
    static std::string name(ExportFormat format);
    /// The platform file type written; mp4 is written as Apple M4A.
    static std::string fileType(ExportFormat format);
    class ExportSession;
    class ExportFactory;

    /// The file as an asset of the platform's media layer.
    std::shared_ptr<AVURLAsset> avAsset() const;
    /// The platform session of the latest accepted export; nothing reads it back.
    std::shared_ptr<AVAssetExportSession> currentExportSession() const { return currentExportSession_; }

    /// Writes frames |fromSample| up to `toSample` (0: the end) to a new file. A refusal calls
    /// the callback before returning; an accepted export calls it on the export thread with
    /// the new file opened for reading.
    void exportAsynchronously(const std::string &name, BaseDirectory baseDir, ExportFormat exportFormat,
                              std::int64_t fromSample, std::int64_t toSample, CompletionHandler callback);

  private:
    std::shared_ptr<AVAssetExportSession> currentExportSession_;
    /// The whole file's buffer, or the error that kept it from being read.
    std::shared_ptr<AVAudioPCMBuffer> requirePCMBuffer();
    /// The channel lists; the read error, or the file-creation error when the samples are not floats.
    const FloatChannelData &requireFloatChannels();

    std::optional<std::shared_ptr<AVAudioPCMBuffer>> pcmBuffer_;
    std::optional<std::optional<FloatChannelData>> floatChannelData_;
    std::optional<float> maxLevel_;
    std::optional<NSError> readError_;
};

/// The full path of a file name in a base directory, for reading or for writing; throws the
/// file-creation error where the directory gives none.
std::string create(SXAudioFile::BaseDirectory baseDir, const std::string &file, bool write);

/// `NSURLErrorDomain`, code -3000 (cannot create file), no user info.
NSError SXAudioFileCreationError();
