/*
 * Turns tapped audio blocks into spectrum values for the main queue. The tap's block hands channel
 * 0 to `analyse`, which fills `block_` and runs the transform; the transform calls its delegate
 * before returning, and `publish` queues a copy of the result. The delegate, the tap's block and
 * the queued item hold the object weakly, so a tap left on the node doesn't keep it alive. `make`
 * sets the transform before it installs the tap, as buffers may arrive right after.
 */
#include "Sonorix/Taps/SXFFTTap.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr std::size_t kPublishedBins = 512;
}

// kiss_fftr writes size / 2 + 1 complex bins, the last at half the sample rate, so the spectrum
// needs room for one more than the magnitudes.
SXFFTTap::Transform::Transform(std::size_t maxSize, float sampleRate, Delegate delegate)
    : maxSize_(maxSize), sampleRate_(sampleRate), delegate_(std::move(delegate)), input_(maxSize),
      spectrum_((maxSize / 2 + 1) * sizeof(kiss_fft_cpx))
{
}

SXFFTTap::Transform::~Transform()
{
    kiss_fftr_free(config_);
}

void SXFFTTap::Transform::computeFFT(const float *samples, std::size_t size)
{
    // kiss_fftr needs an even length, and a size above the maximum would overrun `input_`; such a
    // call returns without reaching the delegate.
    if (size < 2 || size > maxSize_ || size % 2 != 0) {
        return;
    }
    // The length of `magnitudes_` records the plan's size, so the plan is rebuilt only when the
    // size changes.
    if (!config_ || magnitudes_.size() != size / 2) {
        kiss_fftr_free(config_);
        config_ = kiss_fftr_alloc(int(size), 0, nullptr, nullptr);
        magnitudes_.assign(size / 2, 0.0f);
    }
    std::copy(samples, samples + size, input_.begin());
    auto *spectrum = reinterpret_cast<kiss_fft_cpx *>(spectrum_.data());
    kiss_fftr(config_, input_.data(), spectrum);
    const float scale = 2.0f / float(size);
    // The bin at size / 2 is left out. Bin 0 gets the same scale, so a constant 1.0 reads 2:
    // |X(0)| = n, times 2 / n.
    for (std::size_t k = 0; k < size / 2; ++k) {
        magnitudes_[k] = std::hypot(spectrum[k].r, spectrum[k].i) * scale;
    }
    if (delegate_) {
        delegate_(magnitudes_);
    }
}

std::shared_ptr<SXFFTTap> SXFFTTap::make(const std::shared_ptr<SXNode> &node,
                                         SXSettings::BufferLength fftSize)
{
    std::shared_ptr<SXFFTTap> tap(new SXFFTTap(fftSize));
    std::weak_ptr<SXFFTTap> weak = tap;
    tap->fft_ = std::make_unique<Transform>(tap->n_, float(SXSettings::audioFormat().sampleRate()),
                                            [weak](const std::vector<float> &magnitudes) {
                                                if (auto self = weak.lock()) {
                                                    self->publish(magnitudes);
                                                }
                                            });
    node->avAudioUnitOrNode()->installTapOnBus(
        0, AVAudioFrameCount(tap->n_), SXSettings::audioFormat(),
        [weak](const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &) {
            const auto self = weak.lock();
            if (!self) {
                SXLog({std::string("Unable to create strong reference to self")});
                return;
            }
            // The part of a block that a removed tap hands on last is no block of n: padded,
            // its spectrum would read low.
            if (buffer->floatChannelData() && buffer->frameLength() >= self->n_) {
                self->analyse(buffer->floatChannelData()[0], buffer->frameLength());
            }
        });
    return tap;
}

SXFFTTap::SXFFTTap(SXSettings::BufferLength fftSize)
    : fftSize_(fftSize), n_(SXSettings::samplesCount(fftSize)), fftData_(n_ / 2, 0.0), block_(n_, 0.0f)
{
}

void SXFFTTap::analyse(const float *samples, std::size_t frames)
{
    if (!fft_) {
        return;
    }
    // The last n frames that arrived; fewer are zero-padded at the end.
    const std::size_t used = std::min(frames, n_);
    // With n = 1024 and 1500 frames, copying starts at frame 476.
    std::copy(samples + (frames - used), samples + frames, block_.begin());
    std::fill(block_.begin() + std::ptrdiff_t(used), block_.end(), 0.0f);
    fft_->computeFFT(block_.data(), n_);
}

void SXFFTTap::publish(const std::vector<float> &magnitudes)
{
    // Copied here on the tap thread; stored whole by one main-queue item.
    const std::size_t count = std::min({kPublishedBins, magnitudes.size(), fftData_.size()});
    // The next block overwrites the transform's magnitudes, so the queued item needs its own
    // values.
    std::vector<double> values(magnitudes.begin(), magnitudes.begin() + std::ptrdiff_t(count));
    std::weak_ptr<SXFFTTap> weak = weak_from_this();
    DispatchQueue::main().async([weak, values = std::move(values)] {
        if (auto self = weak.lock()) {
            std::copy(values.begin(), values.end(), self->fftData_.begin());
        }
    });
}
