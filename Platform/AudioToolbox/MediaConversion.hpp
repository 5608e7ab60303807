#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SRC_STATE_tag;

namespace Media {

/// Interleaved frames from one channel count to another: one to many copied, many to one
/// averaged, otherwise extra channels dropped and missing ones silent.
void mapChannels(const float *in, std::uint32_t inChannels, float *out, std::uint32_t outChannels,
                 std::size_t frames);

/// A streaming rate converter over libsamplerate: frames pushed in, converted frames out.
class Resampler {
  public:
    Resampler(double fromRate, double toRate, std::uint32_t channels);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    /// Converts the frames (none with `end` to drain) and appends the result to `out`.
    void push(const float *in, std::size_t frames, bool end, std::vector<float> &out);
    bool isIdentity() const { return ratio_ == 1.0; }

  private:
    SRC_STATE_tag *state_ = nullptr;
    double ratio_;
    std::uint32_t channels_;
};

} // namespace Media
