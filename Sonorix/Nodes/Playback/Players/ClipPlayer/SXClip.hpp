#pragma once

// A clip places a span of audio on a timeline, in seconds: it starts at `time`, begins
// `offset` seconds into its source and lasts `duration`. Spans are half-open: clips that only
// touch do not overlap.

#include <filesystem>
#include <memory>

class SXAudioFile;

class SXClip {
  public:
    virtual ~SXClip() = default;
    virtual double time() const = 0;
    virtual double offset() const = 0;
    virtual double duration() const = 0;

    bool isValid() const { return time() >= 0.0 && offset() >= 0.0 && duration() > 0.0; }
    double endTime() const { return time() + duration(); }
    bool overlaps(const SXClip &other) const
    {
        return time() < other.time() + other.duration() && other.time() < time() + duration();
    }
};

/// A clip of an audio file.
class FileClip : public SXClip {
  public:
    virtual std::shared_ptr<SXAudioFile> audioFile() const = 0;
};

class SXFileClip final : public FileClip {
    struct Key {
        explicit Key() = default;
    };

  public:
    /// A duration of exactly 0 takes the file's duration.
    static std::shared_ptr<SXFileClip> make(std::shared_ptr<SXAudioFile> audioFile, double time = 0.0,
                                            double offset = 0.0, double duration = 0.0);
    /// The whole file from time 0; none, silently, without a file there, and none (logged)
    /// when it cannot be read.
    static std::shared_ptr<SXFileClip> make(const std::filesystem::path &url);
    SXFileClip(Key, std::shared_ptr<SXAudioFile> audioFile, double time, double offset, double duration)
        : audioFile_(std::move(audioFile)), time_(time), offset_(offset), duration_(duration)
    {
    }

    std::shared_ptr<SXAudioFile> audioFile() const override { return audioFile_; }
    void setAudioFile(std::shared_ptr<SXAudioFile> file) { audioFile_ = std::move(file); }
    double time() const override { return time_; }
    void setTime(double time) { time_ = time; }
    double offset() const override { return offset_; }
    void setOffset(double offset) { offset_ = offset; }
    double duration() const override { return duration_; }
    void setDuration(double duration) { duration_ = duration; }

  private:
    std::shared_ptr<SXAudioFile> audioFile_;
    double time_;
    double offset_;
    double duration_;
};
