#pragma once

#include "Platform/AVFoundation/AVAudioSettings.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Media {

class Resampler;

/// Writes interleaved float frames to a file of a type and settings, converting rate and
/// channels to the settings' own: linear PCM through libsndfile, AAC in M4A or MP4 through
/// FFmpeg (encoder "aac" at a constant bit rate, muxer "ipod" or "mp4").
class Encoder {
  public:
    /// Throws `NSError` for settings the file type cannot hold or a file that cannot be made.
    static std::unique_ptr<Encoder> make(const std::filesystem::path &url, const std::string &fileType,
                                         const AVAudioSettings &settings);
    virtual ~Encoder();

    void write(const float *interleaved, std::size_t frames, double sampleRate, std::uint32_t channels);
    /// Drains and completes the file; throws on failure.
    void finish();

  protected:
    Encoder(double rate, std::uint32_t channels);
    /// Frames already in the output's rate and channels.
    virtual void encode(const float *interleaved, std::size_t frames) = 0;
    virtual void close() = 0;

    double rate_;
    std::uint32_t channels_;

  private:
    std::unique_ptr<Resampler> resampler_;
    std::vector<float> mapped_;
    std::vector<float> converted_;
};

/// Copies the AAC packets of a compressed file's audio whose start falls in [start, end)
/// frames into a new M4A file, unchanged. Throws `NSError`.
void copyAACPackets(const std::filesystem::path &from, const std::filesystem::path &to, std::int64_t start,
                    std::int64_t end);

} // namespace Media
