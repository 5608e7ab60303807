#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class PlotFFT;

/// Told of every spectrum, synchronously, on the thread that computed it.
class PlotFFTDelegate {
  public:
    virtual ~PlotFFTDelegate() = default;
    virtual void fftDidCompute(PlotFFT &fft, const float *magnitudes, std::uint32_t count) = 0;
};

/// Magnitude spectra of real sample buffers: |X_k| · 2 / n for k < n / 2, kept in storage of
/// its own until the next computation. The delegate is held weakly.
class PlotFFT {
  public:
    PlotFFT(std::uint32_t maximumBufferSize, float sampleRate, std::weak_ptr<PlotFFTDelegate> delegate);
    ~PlotFFT();
    PlotFFT(const PlotFFT &) = delete;
    PlotFFT &operator=(const PlotFFT &) = delete;

    std::uint32_t maximumBufferSize() const { return maximum_; }
    float sampleRate() const { return sampleRate_; }

    /// n must be even, above 0 and at most the maximum; otherwise the call is logged and
    /// nothing is reported. Not for the render thread: a length other than the last one
    /// allocates its plan.
    void compute(const float *samples, std::uint32_t count);

  private:
    struct Plan;
    std::uint32_t maximum_;
    float sampleRate_;
    std::weak_ptr<PlotFFTDelegate> delegate_;
    std::unique_ptr<Plan> plan_;
    std::vector<float> magnitudes_;
};
