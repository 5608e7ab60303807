/*
 * Runs the guitar processor's sound path frame by frame and manages its gains and filters. Six
 * rampers supply the control values; process copies them into data, and designEqualisers turns the
 * three equaliser gains into filter coefficients when one has changed. The setters write rampers
 * and data together, while setParameter stores only a UI value. init must come before process,
 * because it creates the rage processors.
 */
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessorDSPKernel.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <algorithm>
#include <limits>

namespace {

// Setters and setParameter; startRamp lets the equaliser gains go ten times further.
constexpr ParameterRamperBank<6>::Bounds kSetBounds{{{0, 10}, {0, 1}, {-1, 1}, {-1, 1}, {-1, 1}, {1, 20}}};
// A ramp may take highGain to 4, which designs a 60 dB shelf, whereas a setter given 4 stops at 1,
// or 15 dB.
constexpr ParameterRamperBank<6>::Bounds kRampBounds{
    {{0, 10}, {0, 1}, {-10, 10}, {-10, 10}, {-10, 10}, {1, 20}}};

// NaN equals nothing, not even itself, so the comparison in designEqualisers fails until a real
// design has been stored.
constexpr float kUndesigned = std::numeric_limits<float>::quiet_NaN();

} // namespace

// The rage processors stay empty until init, and process does nothing until then.
SXTarkelGuitarProcessorDSPKernel::SXTarkelGuitarProcessorDSPKernel()
    : rampers({5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, kSetBounds, kSetBounds, kRampBounds),
      designedLow_(kUndesigned), designedMid_(kUndesigned), designedHigh_(kUndesigned)
{
}

void SXTarkelGuitarProcessorDSPKernel::init(int32_t channelCount, double)
{
    channels = channelCount;
    // New equalisers carry no design for the current gains, which is why the remembered gains are
    // set back to kUndesigned below.
    data.leftLowShelf = data.rightLowShelf = Equalisator();
    data.leftMidPeak = data.rightMidPeak = Equalisator();
    data.leftHighShelf = data.rightHighShelf = Equalisator();
    const auto rate = int32_t(float(sampleRate));
    data.leftRageProcessor.emplace(rate);
    data.rightRageProcessor.emplace(rate);
    data.lowGain = data.midGain = data.highGain = 0.0f;
    // Without this, gains equal to those of the previous run would skip the design and leave the
    // new equalisers without their coefficients.
    designedLow_ = designedMid_ = designedHigh_ = kUndesigned;
    rampers.init();
}

// Filter memory is not touched here; clearFilters does that.
void SXTarkelGuitarProcessorDSPKernel::reset() noexcept
{
    resetted.store(true, std::memory_order_release);
    rampers.reset();
}

// The remembered design gains are kept, so the next frame does not redesign: only the signal
// history goes, and the coefficients have to survive clearState.
void SXTarkelGuitarProcessorDSPKernel::clearFilters() noexcept
{
    for (Equalisator *eq : {&data.leftLowShelf, &data.rightLowShelf, &data.leftMidPeak, &data.rightMidPeak,
                            &data.leftHighShelf, &data.rightHighShelf}) {
        eq->clearState();
    }
    for (auto *rage : {&data.leftRageProcessor, &data.rightRageProcessor}) {
        // Both optionals are empty before the first init.
        if (*rage) {
            (*rage)->filter.clearState();
        }
    }
}

// The array follows the Address order and is indexed unchecked, so address must be 0 to 5. The
// ramper's clamped result is what lands in data: a distortion of 25 is stored as 20.
void SXTarkelGuitarProcessorDSPKernel::setDirect(uint64_t address, float value) noexcept
{
    float *fields[] = {&data.preGain, &data.postGain, &data.lowGain,
                       &data.midGain, &data.highGain, &data.distortion};
    *fields[address] = rampers.setImmediate(address, value);
}

void SXTarkelGuitarProcessorDSPKernel::setPreGain(float value) noexcept
{
    setDirect(preGain, value);
}
void SXTarkelGuitarProcessorDSPKernel::setPostGain(float value) noexcept
{
    setDirect(postGain, value);
}
void SXTarkelGuitarProcessorDSPKernel::setLowGain(float value) noexcept
{
    setDirect(lowGain, value);
}
void SXTarkelGuitarProcessorDSPKernel::setMidGain(float value) noexcept
{
    setDirect(midGain, value);
}
void SXTarkelGuitarProcessorDSPKernel::setHighGain(float value) noexcept
{
    setDirect(highGain, value);
}
void SXTarkelGuitarProcessorDSPKernel::setDistortion(float value) noexcept
{
    setDirect(distortion, value);
}

void SXTarkelGuitarProcessorDSPKernel::setParameter(uint64_t address, float value) noexcept
{
    rampers.setUIValue(address, value);
}

float SXTarkelGuitarProcessorDSPKernel::getParameter(uint64_t address) const noexcept
{
    return rampers.getUIValue(address);
}

// Leaves data alone; process picks up the ramp's values one frame at a time.
void SXTarkelGuitarProcessorDSPKernel::startRamp(uint64_t address, float value,
                                                 uint32_t durationInFrames) noexcept
{
    rampers.startRamp(address, value, durationInFrames);
}

// Gives left and right the same coefficients. While an equaliser gain is ramping this redesigns on
// every frame; with steady gains it costs three comparisons.
void SXTarkelGuitarProcessorDSPKernel::designEqualisers() noexcept
{
    // Designs depend only on the three gains; the output is the same as designing every frame.
    if (data.lowGain == designedLow_ && data.midGain == designedMid_ && data.highGain == designedHigh_) {
        return;
    }
    designedLow_ = data.lowGain;
    designedMid_ = data.midGain;
    designedHigh_ = data.highGain;
    const double rate = sampleRate;
    // Gains become decibels: at 0.5 each, the low shelf gets 1 dB, the mid peak 1.25 dB and the
    // high shelf 7.5 dB.
    const float low = 2.0f * data.lowGain;
    const double mid = 2.5 * double(data.midGain);
    const float high = 15.0f * data.highGain;
    for (Equalisator *shelf : {&data.leftLowShelf, &data.rightLowShelf}) {
        shelf->calc_filter_coeffs(Equalisator::lowShelf, 120.0, rate, 0.75, low, false);
    }
    for (Equalisator *peak : {&data.leftMidPeak, &data.rightMidPeak}) {
        peak->calc_filter_coeffs(Equalisator::peaking, 2450.0, rate, 1.7, mid, true);
    }
    for (Equalisator *shelf : {&data.leftHighShelf, &data.rightHighShelf}) {
        shelf->calc_filter_coeffs(Equalisator::highShelf, 6100.0, rate, 1.6, high, false);
    }
}

void SXTarkelGuitarProcessorDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    // Testing the left processor is enough, as init creates both sides together.
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr || !data.leftRageProcessor) {
        return;
    }
    // Filter states decay into denormals, whichever thread renders (offline too).
    const DenormalGuard denormals;
    // A negative channel count becomes 0 before the unsigned cast, which would otherwise turn it
    // into a huge number. Six channels with two buffers on each side give 2.
    const uint32_t count = std::min({uint32_t(std::max(channels, 0)), 2u, inBufferListPtr->mNumberBuffers,
                                     outBufferListPtr->mNumberBuffers});
    // Read once per call, so a start or stop takes effect between calls to process and not in the
    // middle of one.
    const bool isStarted = started.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frameCount; ++i) {
        // Buffers are addressed from their start, so a slice of a render cycle begins at its
        // offset: offset 64 and i = 0 give sample 64.
        const uint32_t n = bufferOffset + i;
        // Stepped once per frame, outside the channel loop, so both channels hear the same values.
        // Stepping also goes on while stopped or when count is 0.
        data.preGain = rampers[preGain].getAndStep();
        data.postGain = rampers[postGain].getAndStep();
        data.lowGain = rampers[lowGain].getAndStep();
        data.midGain = rampers[midGain].getAndStep();
        data.highGain = rampers[highGain].getAndStep();
        data.distortion = rampers[distortion].getAndStep();
        designEqualisers();

        const float drive = 2.0f * data.distortion;
        // Distortion never falls below 1, so the division is sound. At 1 the drive is 2 and the
        // factor 1.25; at 20 they are 40 and 0.0625.
        const double compensation = 1.0 / (0.8 * double(data.distortion));
        for (uint32_t c = 0; c < count; ++c) {
            const float x = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData)[n];
            float &out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[n];
            // Bypassed samples skip the filters, which keep the memory they had when processing
            // stopped.
            if (!isStarted) {
                out = x;
                continue;
            }
            // count is at most 2, so any channel other than 0 is the right one.
            const bool left = c == 0;
            RageProcessor &rage = left ? *data.leftRageProcessor : *data.rightRageProcessor;
            Equalisator &low = left ? data.leftLowShelf : data.rightLowShelf;
            Equalisator &mid = left ? data.leftMidPeak : data.rightMidPeak;
            Equalisator &high = left ? data.leftHighShelf : data.rightHighShelf;
            const float r = rage.doRage(x * data.preGain, drive, drive);
            // Calls nest from the inside out: high shelf first, then mid peak, then low shelf.
            const float e = low.filter(mid.filter(high.filter(r)));
            out = float(compensation * double(e)) * data.postGain;
        }
    }
}
