#include "SonorixUI/Plots/SXNodeFFTPlot.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <vector>

/// The FFT's delegate: holds the plot only weakly and reaches it on the main queue.
class SXNodeFFTPlot::Spectrum : public PlotFFTDelegate {
  public:
    Spectrum(std::weak_ptr<PlotView> plot, std::shared_ptr<PlotSamples> samples)
        : plot_(std::move(plot)), samples_(std::move(samples))
    {
    }
    void fftDidCompute(PlotFFT &, const float *magnitudes, std::uint32_t count) override
    {
        // Copied here: the next transform reuses the FFT's storage while the main queue waits.
        DispatchQueue::main().async([plot = plot_, values = std::vector<float>(magnitudes, magnitudes + count)] {
            if (auto view = plot.lock()) {
                view->updateBuffer(values.data(), static_cast<std::uint32_t>(values.size()));
            }
        });
    }
    bool isPlotAlive() const { return samples_->isPlotAlive(); }

    std::shared_ptr<PlotFFT> fft; // set on the main thread before any tap delivers to it

  private:
    std::weak_ptr<PlotView> plot_;
    std::shared_ptr<PlotSamples> samples_;
};

std::shared_ptr<SXNodeFFTPlot> SXNodeFFTPlot::make(std::shared_ptr<SXNode> input, const CGRect &frame,
                                                   std::int64_t bufferSize)
{
    return makeOn<SXNodeFFTPlot>(std::move(input), frame, bufferSize);
}

std::shared_ptr<SXNodeFFTPlot::Spectrum> SXNodeFFTPlot::spectrum()
{
    if (!spectrum_) {
        spectrum_ = std::make_shared<Spectrum>(std::static_pointer_cast<PlotView>(shared_from_this()), sampleSink());
    }
    return spectrum_;
}

std::shared_ptr<PlotFFT> SXNodeFFTPlot::fft() const
{
    return spectrum_ ? spectrum_->fft : nullptr;
}

void SXNodeFFTPlot::setupNode(const std::shared_ptr<SXNode> &node)
{
    if (!isConnected()) {
        auto s = spectrum();
        if (!s->fft) {
            s->fft = std::make_shared<PlotFFT>(bufferSize(), static_cast<float>(SXSettings::sampleRate()), s);
        }
    }
    SXNodeOutputPlot::setupNode(node);
}

AVAudioNodeTapBlock SXNodeFFTPlot::makeTapBlock()
{
    return [s = spectrum(), fft = spectrum()->fft,
            size = sharedBufferSize()](const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &) {
        // A buffer short of its capacity is what a removed tap held last: no spectrum of the
        // plot's resolution.
        if (!s->isPlotAlive() || !buffer || !fft || buffer->frameLength() < buffer->frameCapacity()) {
            return;
        }
        const SXTappedSamples tapped = SXTappedSamples::of(*buffer, size->load());
        if (tapped.samples) {
            fft->compute(tapped.samples, tapped.count);
        }
    };
}
