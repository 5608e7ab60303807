/*
 * Compresses each sample and measures how far the output departs from the input. For every
 * segment, process clears a running sum, lets the base class drive processFrame, which adds to the
 * sum, and then publishes the mean. The mean is atomic, so getParameter can read it while another
 * thread renders; the sum is plain and belongs to rendering.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicRangeCompressorDSP.hpp"

#include <cmath>

void SXDynamicRangeCompressorDSP::init(int32_t channelCount, double rate)
{
    SXDualModuleDSP::init(channelCount, rate);
    // Keeps an amount measured before this init from being reported until a new segment has been
    // rendered.
    compressionAmount_.store(0.0f, std::memory_order_relaxed);
}

float SXDynamicRangeCompressorDSP::getParameter(uint64_t address)
{
    if (address == compressionAmount) {
        return compressionAmount_.load(std::memory_order_relaxed);
    }
    return SXDualModuleDSP::getParameter(address);
}

void SXDynamicRangeCompressorDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    // Must be cleared before the base call, or earlier segments would count towards this one's
    // mean.
    difference_ = 0.0;
    SXDualModuleDSP::process(frameCount, bufferOffset);
    const double samples = double(cycleChannels) * double(frameCount);
    // An empty segment would divide by zero, so the previous amount stays. With 2 channels and 256
    // frames there are 512 samples; a sum of 51.2 gives 0.1.
    if (samples > 0.0) {
        compressionAmount_.store(float(difference_ / samples), std::memory_order_relaxed);
    }
}

void SXDynamicRangeCompressorDSP::processFrame(uint32_t frame) noexcept
{
    for (uint32_t c = 0; c < cycleChannels; ++c) {
        float *in = input(c, frame);
        float *out = output(c, frame);
        // Read first: in place, the output overwrites it.
        const float x = *in;
        // Without compressor modules the input passes through unchanged and adds nothing to the
        // sum.
        if (left_ == nullptr) {
            *out = x;
            continue;
        }
        sp_compressor_compute(sp, c == 0 ? left_ : right_, in, out);
        difference_ += std::abs(double(x) - double(*out));
    }
}

std::unique_ptr<SXDSPBase> createDynamicRangeCompressorDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXDynamicRangeCompressorDSP>(channelCount, sampleRate);
}
