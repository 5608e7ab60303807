/*
 * Changes rate and pitch independently with a phase vocoder followed by resampling. render moves a
 * read position through the stretched signal by the pitch ratio and calls step whenever that
 * signal runs short. step has fill pull the input for one window, turns the phases of its spectrum
 * and overlap-adds it, which completes one hop. The channels share all positions and fill counts
 * but keep their own samples and phases. prepare comes first; render reports an error until the
 * transforms and channels exist.
 */
#include "Platform/AVFoundation/SystemEffects/TimePitchDSP.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Complex = std::complex<float>;

// Plain products: the library's own guards against infinities cost a call per bin.
Complex multiply(Complex a, Complex b) noexcept
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

Complex multiplyConjugate(Complex a, Complex b) noexcept
{
    // The product's phase is that of a minus that of b, which is how phase differences are taken
    // here without an arctangent.
    return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

Complex unit(Complex z) noexcept
{
    // A zero bin has no phase, so it yields 1 and avoids a division by zero.
    const float magnitude = std::sqrt(std::norm(z));
    return magnitude > 0.0f ? Complex(z.real() / magnitude, z.imag() / magnitude) : Complex(1.0f, 0.0f);
}
} // namespace

// The rotation that takes a peak's analysis phase to its synthesis phase: the last synthesis
// phase advanced by the peak's true frequency over a synthesis hop. Angles that are whole bin
// steps come from the table; one arctangent and one sine-cosine pair remain per peak.
TimePitchDSP::Complex TimePitchDSP::peakTurn(const Channel &c, std::uint32_t k, std::int64_t analysisHop,
                                             std::uint32_t synthesisHop) const noexcept
{
    const Complex now = spectrum_[k];
    if (!hasPrevious_) {
        // The first frame after a reset has no earlier phase to continue, so its own phases are
        // kept.
        return 1.0f;
    }
    // Dropping the magnitude makes the result a pure rotation: it shifts the phase without
    // changing the level.
    const Complex last = unit(c.synthesis[k]);
    // A slow rate can leave the floored start where it was. No frequency can be measured then, and
    // the division by analysisHop further down would be by zero.
    if (analysisHop <= 0) {
        return multiplyConjugate(last, unit(now)); // the same frame again: keep the phase
    }
    // The mask stands in for a modulo, which works because prepare makes window_ a power of two.
    const std::size_t mask = window_ - 1;
    // The phase change less the bin's own, wrapped: the peak's offset from the bin centre.
    const Complex change = multiplyConjugate(now, c.previous[k]);
    // The table turns backwards, so this product removes the advance expected of the bin centre.
    // With a window of 2048, bin 3 and a hop of 512, the index is 1536, or three quarters of a
    // turn.
    const Complex offset = multiply(change, steps_[(std::size_t(k) * std::size_t(analysisHop)) & mask]);
    const float deviation = std::atan2(offset.imag(), offset.real());
    // The deviation grows in proportion to the hop: 0.2 rad over 256 analysis samples becomes 0.4
    // rad over 512 synthesis samples.
    const float extra = deviation * float(synthesisHop) / float(analysisHop);
    // The conjugate makes the table's backward step a forward one.
    const Complex advance = multiply(std::conj(steps_[(std::size_t(k) * synthesisHop) & mask]),
                                     Complex(std::cos(extra), std::sin(extra)));
    return multiplyConjugate(multiply(last, advance), unit(now));
}

TimePitchDSP::~TimePitchDSP()
{
    kiss_fftr_free(forward_);
    kiss_fftr_free(inverse_);
}

void TimePitchDSP::prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames)
{
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    // The window follows the rate to the nearest octave, so it lasts a similar time: 48000 Hz
    // keeps 2048 samples, 96000 Hz gets 4096 and 22050 Hz gets 1024. The limits are powers of two
    // as well, as the phase table's mask requires.
    const int octaves = int(std::lround(std::log2(sampleRate_ / 44100.0)));
    window_ = std::uint32_t(std::clamp(octaves >= 0 ? 2048 << octaves : 2048 >> -octaves, 256, 16384));
    // A real transform yields the bins from DC to Nyquist, both included.
    bins_ = window_ / 2 + 1;
    // At least one frame per pull is needed, or the loop in fill could not advance.
    maximumFrames_ = std::max<std::uint32_t>(maximumFrames, 1);
    channelCount_ = channelCount;

    kiss_fftr_free(forward_);
    kiss_fftr_free(inverse_);
    forward_ = kiss_fftr_alloc(int(window_), 0, nullptr, nullptr);
    inverse_ = kiss_fftr_alloc(int(window_), 1, nullptr, nullptr);
    if (!forward_ || !inverse_) {
        throw std::bad_alloc();
    }
    steps_.resize(window_);
    for (std::uint32_t m = 0; m < window_; ++m) {
        steps_[m] = std::polar(1.0f, float(-kTwoPi * double(m) / double(window_)));
    }
    hann_.resize(window_);
    for (std::uint32_t n = 0; n < window_; ++n) {
        // Dividing by window_ rather than window_ − 1 gives the periodic Hann, whose overlapped
        // squares add up to a constant.
        hann_[n] = float(0.5 - 0.5 * std::cos(kTwoPi * double(n) / double(window_)));
    }
    frame_.assign(window_, 0.0f);
    spectrum_.assign(bins_, {});
    power_.assign(bins_, 0.0f);
    owner_.assign(bins_, 0);
    turn_.assign(bins_, {});
    channels_.assign(channelCount, Channel{});
    for (Channel &c : channels_) {
        c.input.assign(window_ + maximumFrames_, 0.0f);
        c.pulled.assign(maximumFrames_, 0.0f);
        c.previous.assign(bins_, {});
        c.synthesis.assign(bins_, {});
        c.sum.assign(window_, 0.0f);
        c.stretched.assign(4 * std::size_t(window_), 0.0f);
    }
    reset();
}

void TimePitchDSP::reset() noexcept
{
    // Clearing sum is enough. The input and stretched samples become unreachable once their fill
    // counts are 0, and the stored phases are ignored while hasPrevious_ is false.
    for (Channel &c : channels_) {
        std::fill(c.sum.begin(), c.sum.end(), 0.0f);
    }
    inputBase_ = 0;
    inputFill_ = 0;
    analysis_ = 0.0;
    lastStart_ = 0;
    hasPrevious_ = false;
    stretchedBase_ = 0;
    stretchedFill_ = 0;
    read_ = 0.0;
}

bool TimePitchDSP::fill(std::int64_t start, const AURenderPullInputBlock &pull, const AudioTimeStamp *timestamp,
                        OSStatus &status) noexcept
{
    const std::int64_t end = start + std::int64_t(window_);
    const std::size_t capacity = channels_[0].input.size();
    // Drop what lies before the window.
    const auto drop = std::size_t(std::clamp<std::int64_t>(start - inputBase_, 0, std::int64_t(inputFill_)));
    // For example, with base 1000, 2048 samples held and a start of 1512, 512 samples go, 1536
    // stay and the base becomes 1512.
    if (drop > 0) {
        for (Channel &c : channels_) {
            std::memmove(c.input.data(), c.input.data() + drop, (inputFill_ - drop) * sizeof(float));
        }
        inputFill_ -= drop;
        inputBase_ += std::int64_t(drop);
    }
    // One window may take several pulls, since a pull is limited to maximumFrames_ and to the free
    // space.
    while (inputBase_ + std::int64_t(inputFill_) < end) {
        const std::int64_t have = inputBase_ + std::int64_t(inputFill_);
        const auto count = std::uint32_t(
            std::min({std::size_t(end - have), capacity - inputFill_, std::size_t(maximumFrames_)}));
        AudioBufferList list;
        list.mNumberBuffers = channelCount_;
        for (std::uint32_t c = 0; c < channelCount_; ++c) {
            list.mBuffers[c].mNumberChannels = 1;
            list.mBuffers[c].mDataByteSize = count * sizeof(float);
            list.mBuffers[c].mData = channels_[c].pulled.data();
        }
        AudioUnitRenderActionFlags flags = 0;
        status = pull(&flags, timestamp, count, 0, &list);
        // Samples from earlier successful pulls stay counted, so a later call resumes after them.
        if (status != noErr) {
            return false;
        }
        // A fast rate reads windows further apart than a window: what lies between is pulled
        // (it is the upstream's time passing) and passed over.
        const auto passed = std::size_t(std::clamp<std::int64_t>(start - have, 0, count));
        for (std::uint32_t c = 0; c < channelCount_; ++c) {
            std::memcpy(channels_[c].input.data() + inputFill_, channels_[c].pulled.data() + passed,
                        (count - passed) * sizeof(float));
        }
        // Samples are skipped when nothing is held, so the held stretch stays contiguous. With
        // have at 3000, a start of 5000 and a pull of 512, nothing is copied and the base moves to
        // 3512.
        if (inputFill_ == 0) {
            inputBase_ = have + std::int64_t(passed);
        }
        inputFill_ += count - passed;
    }
    return true;
}

bool TimePitchDSP::step(const AURenderPullInputBlock &pull, const AudioTimeStamp *timestamp, OSStatus &status) noexcept
{
    const double rateValue = values_.used(rate);
    // The pitch is in cents: 1200 gives a ratio of 2, −1200 gives 0.5.
    const double shift = std::exp2(double(values_.used(pitch)) / 1200.0);
    // An overlap of 8 on a window of 2048 makes a hop of 256; the lower bound keeps the output
    // advancing.
    const auto hop = std::max<std::uint32_t>(1, std::uint32_t(std::lround(double(window_) / values_.used(overlap))));

    const auto start = std::int64_t(std::floor(analysis_));
    // A failed pull returns before any phase, sum or position of the synthesis has changed, so the
    // same step can be tried again.
    if (!fill(start, pull, timestamp, status)) {
        return false;
    }
    // Flooring makes the real distance vary: steps of 170.75 give starts 0, 170, 341 and hops of
    // 170 and 171. The phase measurement needs the real distance, not the ideal one.
    const std::int64_t actualHop = start - lastStart_;
    // Hann² overlapped at the hop sums to 3 · window / (8 · hop).
    const float gain = float(8.0 * hop / (3.0 * window_)) / float(window_);

    for (Channel &c : channels_) {
        const float *in = c.input.data() + (start - inputBase_);
        for (std::uint32_t n = 0; n < window_; ++n) {
            frame_[n] = in[n] * hann_[n];
        }
        kiss_fftr(forward_, frame_.data(), reinterpret_cast<kiss_fft_cpx *>(spectrum_.data()));

        // Peaks: above both neighbours on either side.
        std::int32_t peaks = 0;
        for (std::uint32_t k = 0; k < bins_; ++k) {
            power_[k] = std::norm(spectrum_[k]);
        }
        std::int32_t lastPeak = -1;
        for (std::uint32_t k = 0; k < bins_; ++k) {
            const float p = power_[k];
            // The test is strict towards lower bins but admits equality towards higher ones, so
            // two equal neighbours make one peak, at the lower bin. Silent bins are excluded.
            const bool peak = p > 0.0f && (k < 1 || p > power_[k - 1]) && (k < 2 || p > power_[k - 2]) &&
                              (k + 1 >= bins_ || p >= power_[k + 1]) && (k + 2 >= bins_ || p >= power_[k + 2]);
            if (!peak) {
                continue;
            }
            // peakTurn reads the last frame's phases from previous and synthesis, which is why
            // both are overwritten after the peak search has ended.
            turn_[std::size_t(peaks)] = peakTurn(c, k, actualHop, hop);
            // Bins between this peak and the last go to the nearer of the two.
            const std::uint32_t from =
                lastPeak < 0 ? 0 : std::uint32_t(lastPeak) + (k - std::uint32_t(lastPeak)) / 2 + 1;
            for (std::uint32_t j = from; j <= k; ++j) {
                owner_[j] = peaks;
            }
            lastPeak = std::int32_t(k);
            ++peaks;
        }
        // A silent frame has no peaks; a single turn of 1 then leaves the spectrum as it is.
        if (peaks == 0) {
            turn_[0] = 1.0f;
            std::fill(owner_.begin(), owner_.end(), 0);
        } else {
            for (std::uint32_t j = std::uint32_t(lastPeak) + 1; j < bins_; ++j) {
                owner_[j] = peaks - 1;
            }
        }
        for (std::uint32_t k = 0; k < bins_; ++k) {
            // The spectrum is saved before and after turning: the next frame measures frequency
            // against the first and continues the phase of the second.
            c.previous[k] = spectrum_[k];
            spectrum_[k] = multiply(spectrum_[k], turn_[std::size_t(owner_[k])]);
            c.synthesis[k] = spectrum_[k];
        }
        kiss_fftri(inverse_, reinterpret_cast<const kiss_fft_cpx *>(spectrum_.data()), frame_.data());
        for (std::uint32_t n = 0; n < window_; ++n) {
            // The second window fades the edges, where turned phases no longer meet. Besides the
            // overlap sum, gain divides by window_, because the forward and inverse transforms
            // together scale by that much.
            c.sum[n] += frame_[n] * hann_[n] * gain;
        }

        // The first hop is complete: on to the stretched signal.
        if (stretchedFill_ + hop > c.stretched.size()) {
            continue; // cannot happen: the reader keeps at most a window and a hop
        }
        // Later frames start at least one hop further on, so these samples are final. Sliding the
        // sum puts the next frame at index 0 again, and the vacated end has to be zeroed before it
        // is added to.
        std::memcpy(c.stretched.data() + stretchedFill_, c.sum.data(), hop * sizeof(float));
        std::memmove(c.sum.data(), c.sum.data() + hop, (window_ - hop) * sizeof(float));
        std::fill(c.sum.end() - hop, c.sum.end(), 0.0f);
    }
    // Advanced once after all channels, so that each of them appended its hop at the same place.
    stretchedFill_ += hop;
    lastStart_ = start;
    hasPrevious_ = true;
    // With a hop of 256, a rate of 1.5 and a shift of 2, the input advances by 192. Those 256
    // stretched samples last 128 output samples, and 192 / 128 is the wanted rate of 1.5.
    analysis_ += double(hop) * rateValue / shift;
    return true;
}

OSStatus TimePitchDSP::render(const AURenderPullInputBlock &pull, const AudioTimeStamp *timestamp,
                              AudioBufferList &output, std::uint32_t frames) noexcept
{
    if (channels_.empty() || !forward_) {
        return kAudioUnitErr_Uninitialized;
    }
    const double shift = std::exp2(double(values_.used(pitch)) / 1200.0);
    const std::uint32_t count = std::min(output.mNumberBuffers, channelCount_);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Interpolation reads the frame after the read position too.
        while (std::int64_t(std::floor(read_)) + 1 >= stretchedBase_ + std::int64_t(stretchedFill_)) {
            // Keep from the frame before the read position on.
            const auto drop = std::size_t(std::clamp<std::int64_t>(std::int64_t(std::floor(read_)) - stretchedBase_, 0,
                                                                    std::int64_t(stretchedFill_)));
            // Discarding what has been read keeps the buffer from filling up. If a large shift has
            // moved past everything held, the drop ends at the fill and the loop makes further
            // hops.
            if (drop > 0) {
                for (Channel &c : channels_) {
                    std::memmove(c.stretched.data(), c.stretched.data() + drop, (stretchedFill_ - drop) * sizeof(float));
                }
                stretchedFill_ -= drop;
                stretchedBase_ += std::int64_t(drop);
            }
            OSStatus status = noErr;
            if (!step(pull, timestamp, status)) {
                // The whole block is silenced, including frames already written in this call, so
                // the caller gets no partly rendered output.
                for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
                    std::memset(output.mBuffers[c].mData, 0, frames * sizeof(float));
                }
                return status;
            }
        }
        const auto whole = std::int64_t(std::floor(read_));
        // A read position of 10.25 gives three quarters of sample 10 plus one quarter of sample
        // 11; the loop above has made sure that both are held.
        const float fraction = float(read_ - double(whole));
        const std::size_t at = std::size_t(whole - stretchedBase_);
        for (std::uint32_t c = 0; c < count; ++c) {
            const float *s = channels_[c].stretched.data();
            static_cast<float *>(output.mBuffers[c].mData)[i] = s[at] + fraction * (s[at + 1] - s[at]);
        }
        // Stepping by the ratio is what moves the pitch: a shift of 2 takes every second sample,
        // one octave up. step divides its input advance by the same ratio to keep the duration.
        read_ += shift;
    }
    // Output buffers without a matching channel are filled with silence rather than left as they
    // came.
    for (std::uint32_t c = count; c < output.mNumberBuffers; ++c) {
        std::memset(output.mBuffers[c].mData, 0, frames * sizeof(float));
    }
    return noErr;
}
