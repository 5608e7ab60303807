#pragma once

// Publishes the spectrum of a node's output: a tap of n = 2^exponent frames, one real FFT per
// tapped block, and the magnitudes of the lowest bins (at most 512) stored in `fftData` on the
// main queue. A magnitude is |X(k)| · 2 / n, so a full-scale sine on bin k reads about 1.

#include "Sonorix/Internals/SXSettings.hpp"

#include <functional>
#include <memory>
#include <vector>

class SXNode;
struct kiss_fftr_state;

class SXFFTTap : public std::enable_shared_from_this<SXFFTTap> {
  public:
    /// The transform: made for at most `maxSize` samples; reports each block's magnitudes.
    class Transform {
      public:
        using Delegate = std::function<void(const std::vector<float> &magnitudes)>;
        Transform(std::size_t maxSize, float sampleRate, Delegate delegate);
        ~Transform();
        Transform(const Transform &) = delete;
        Transform &operator=(const Transform &) = delete;
        /// `size` samples (a power of two, at most the maximum); the delegate gets size / 2 values.
        void computeFFT(const float *samples, std::size_t size);
        float sampleRate() const { return sampleRate_; }

      private:
        std::size_t maxSize_;
        float sampleRate_;
        Delegate delegate_;
        kiss_fftr_state *config_ = nullptr;
        std::vector<float> input_;
        std::vector<float> magnitudes_;
        std::vector<char> spectrum_; // kiss_fft_cpx, kept opaque here
    };

    /// Taps bus 0 of the node with n frames in the engine's format; the tap stays when the
    /// object goes (its block then only logs).
    static std::shared_ptr<SXFFTTap> make(const std::shared_ptr<SXNode> &node,
                                          SXSettings::BufferLength fftSize);

    SXSettings::BufferLength fftSize() const { return fftSize_; }
    Transform *fft() const { return fft_.get(); }
    /// n / 2 entries; the first min(512, n / 2) follow the input. Main queue only.
    const std::vector<double> &fftData() const { return fftData_; }
    void setFFTData(std::vector<double> data) { fftData_ = std::move(data); }

    /// The tap's block: analyses the last n frames delivered, zero-padded when fewer.
    void analyse(const float *samples, std::size_t frames);

  private:
    explicit SXFFTTap(SXSettings::BufferLength fftSize);
    void publish(const std::vector<float> &magnitudes);

    SXSettings::BufferLength fftSize_;
    std::size_t n_;
    std::unique_ptr<Transform> fft_;
    std::vector<double> fftData_;
    std::vector<float> block_; // tap thread only
};
