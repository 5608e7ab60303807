#pragma once

#include "Platform/Plot/PlotFFT.hpp"
#include "SonorixUI/Plots/SXNodeOutputPlot.hpp"

#include <memory>

/// A live spectrum of bus 0 of one node: each tapped buffer goes through one FFT object, made on
/// the first set-up at the buffer size and the sample rate of that moment and kept across
/// pauses; the magnitudes are copied on the tap thread and plotted from the main queue.
/// Tapping, pausing, node changes, notifications and destruction are the output plot's.
class SXNodeFFTPlot : public SXNodeOutputPlot {
  public:
    static std::shared_ptr<SXNodeFFTPlot> make(std::shared_ptr<SXNode> input, const CGRect &frame,
                                               std::int64_t bufferSize = 1024);

    /// Makes the FFT object first when there is none, node or not.
    void setupNode(const std::shared_ptr<SXNode> &node) override;
    std::shared_ptr<PlotFFT> fft() const;

  protected:
    AVAudioNodeTapBlock makeTapBlock() override;

  private:
    class Spectrum;
    std::shared_ptr<Spectrum> spectrum();
    std::shared_ptr<Spectrum> spectrum_;
};
