/*
 * Compresses audio frame by frame, with an optional saturation stage ahead of the compressor. A
 * parameter lives in two places: its ramper, and a field in data that holds the value in force.
 * process copies the rampers into data every frame, setDirect writes both at once, and
 * setParameter reaches only the ramper. init builds the pipelines, and until it has run process
 * produces nothing.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXFerocelCompressorDSPKernel.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <algorithm>

namespace {

// The direct setters keep durations at 20 ms or more; the address-based operations at 0.1 ms.
constexpr ParameterRamperBank<5>::Bounds kDirectBounds{
    {{1, 20}, {-100, 0}, {20, 500}, {20, 500}, {0.1f, 20}}};
constexpr ParameterRamperBank<5>::Bounds kAddressBounds{
    {{1, 20}, {-100, 0}, {0.1f, 500}, {0.1f, 500}, {0.1f, 20}}};

} // namespace

// The address bounds are passed twice so that UI values and ramp targets share the same limits. An
// attack of 5 ms is therefore kept by those two, but raised to 20 by a direct setter.
SXFerocelCompressorDSPKernel::SXFerocelCompressorDSPKernel()
    : rampers({1.0f, 0.0f, 0.1f, 0.1f, 0.1f}, kDirectBounds, kAddressBounds, kAddressBounds)
{
}

void SXFerocelCompressorDSPKernel::init(int32_t channelCount, double rate)
{
    channels = channelCount;
    const auto s = int32_t(rate);
    // emplace destroys any earlier compressor, so no detector state survives a new init. The
    // values used here last until the first rendered frame, which sets the parameters again from
    // the rampers.
    data.leftCompressor.emplace(data.threshold, data.ratio, data.attackDuration, data.releaseDuration, s);
    data.rightCompressor.emplace(data.threshold, data.ratio, data.attackDuration, data.releaseDuration, s);
    data.leftRageProcessor.emplace(s);
    data.rightRageProcessor.emplace(s);
    rampers.init();
}

void SXFerocelCompressorDSPKernel::reset() noexcept
{
    // Raises a flag and resets the rampers; the compressors and rage stages keep their state,
    // which only init replaces.
    resetted.store(true, std::memory_order_release);
    rampers.reset();
}

float &SXFerocelCompressorDSPKernel::field(uint64_t address) noexcept
{
    // The order must match Address. The index is not checked, so callers must pass an address
    // below 5.
    float *fields[] = {&data.ratio, &data.threshold, &data.attackDuration, &data.releaseDuration, &data.rage};
    return *fields[address];
}

void SXFerocelCompressorDSPKernel::setDirect(uint64_t address, float value) noexcept
{
    // Storing the clamped result keeps the field equal to the ramper; otherwise the next rendered
    // frame would replace it with a different value.
    field(address) = rampers.setImmediate(address, value);
}

void SXFerocelCompressorDSPKernel::setParameter(uint64_t address, float value) noexcept
{
    rampers.setUIValue(address, value);
}

float SXFerocelCompressorDSPKernel::getParameter(uint64_t address) const noexcept
{
    return rampers.getUIValue(address);
}

void SXFerocelCompressorDSPKernel::startRamp(uint64_t address, float value,
                                             uint32_t durationInFrames) noexcept
{
    rampers.startRamp(address, value, durationInFrames);
}

void SXFerocelCompressorDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    // init creates all four stages together, so testing one compressor covers the rest. On this
    // return the output buffers are left untouched.
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr || !data.leftCompressor) {
        return;
    }
    // The detector and the rage stage's filter decay into denormals on silence.
    const DenormalGuard denormals;
    // The smallest count wins, so no missing buffer is indexed. A negative channel count becomes 0
    // first, since −1 converted to unsigned would be 4294967295.
    const uint32_t count = std::min(
        {uint32_t(std::max(channels, 0)), inBufferListPtr->mNumberBuffers, outBufferListPtr->mNumberBuffers});
    // Read once per call, so a start or stop takes effect at the next call and never in the middle
    // of a segment. The rage switch, in contrast, is read every frame.
    const bool isStarted = started.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint32_t n = bufferOffset + i;
        // Stepped once per frame, outside the channel loop: stepping per channel would finish a
        // ramp in half the time on stereo. This also happens while stopped, so ramps keep
        // advancing during pass-through.
        data.ratio = rampers[ratio].getAndStep();
        data.threshold = rampers[threshold].getAndStep();
        data.attackDuration = rampers[attackDuration].getAndStep();
        data.releaseDuration = rampers[releaseDuration].getAndStep();
        data.rage = rampers[rage].getAndStep();
        data.leftCompressor->setParameters(data.threshold, data.ratio, data.attackDuration,
                                           data.releaseDuration);
        data.rightCompressor->setParameters(data.threshold, data.ratio, data.attackDuration,
                                            data.releaseDuration);
        const bool rageIsOn = data.rageIsOn.load(std::memory_order_relaxed);
        for (uint32_t c = 0; c < count; ++c) {
            // Copied before the output is written, so both buffer lists may point at the same
            // memory.
            const float x = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData)[n];
            float &out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[n];
            // While stopped, the input is copied and neither stage runs, so their state stays as
            // it was at the stop.
            if (!isStarted) {
                out = x;
                continue;
            }
            const bool left = c == 0;
            RageProcessor &rageStage = left ? *data.leftRageProcessor : *data.rightRageProcessor;
            Compressor &compressor = left ? *data.leftCompressor : *data.rightCompressor;
            // The stage runs while off too, so that switching it on continues from its state.
            const float r = rageStage.doRage(x, data.rage, data.rage);
            // With rage off the compressor gets the dry sample, and the stage's result is dropped.
            out = compressor.Process(rageIsOn ? r : x, false, 1.0f);
        }
    }
}
