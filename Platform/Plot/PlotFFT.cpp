#include "Platform/Plot/PlotFFT.hpp"

#include "Platform/Foundation/Log.hpp"

#include <kiss_fftr.h>

#include <cmath>
#include <string>

struct PlotFFT::Plan {
    explicit Plan(std::uint32_t n) : length(n), config(kiss_fftr_alloc(static_cast<int>(n), 0, nullptr, nullptr))
    {
        input.resize(n);
        output.resize(n / 2 + 1);
    }
    ~Plan() { kiss_fftr_free(config); }
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;

    std::uint32_t length;
    kiss_fftr_cfg config;
    std::vector<kiss_fft_scalar> input;
    std::vector<kiss_fft_cpx> output;
};

PlotFFT::PlotFFT(std::uint32_t maximumBufferSize, float sampleRate, std::weak_ptr<PlotFFTDelegate> delegate)
    : maximum_(maximumBufferSize), sampleRate_(sampleRate), delegate_(std::move(delegate)),
      magnitudes_(maximumBufferSize / 2)
{
    if (maximum_ >= 2 && maximum_ % 2 == 0) {
        plan_ = std::make_unique<Plan>(maximum_);
    }
}

PlotFFT::~PlotFFT() = default;

void PlotFFT::compute(const float *samples, std::uint32_t count)
{
    if (!samples || count < 2 || count % 2 != 0 || count > maximum_) {
        os_log(OSLog("io.sonorix.platform", "plot"), OSLogType::error,
               "PlotFFT: " + std::to_string(count) + " samples cannot be transformed (even, at most " +
                   std::to_string(maximum_) + ")");
        return;
    }
    if (!plan_ || plan_->length != count) {
        plan_ = std::make_unique<Plan>(count);
    }
    std::copy(samples, samples + count, plan_->input.begin());
    kiss_fftr(plan_->config, plan_->input.data(), plan_->output.data());
    const std::uint32_t half = count / 2;
    const float scale = 2.0f / static_cast<float>(count);
    for (std::uint32_t k = 0; k < half; ++k) {
        const kiss_fft_cpx x = plan_->output[k];
        magnitudes_[k] = std::sqrt(x.r * x.r + x.i * x.i) * scale;
    }
    if (auto delegate = delegate_.lock()) {
        delegate->fftDidCompute(*this, magnitudes_.data(), half);
    }
}
