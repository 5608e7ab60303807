/*
 * Renders a stereo gain stage and controls it from the node side. The node sends gains, shape
 * values and switches to the kernel by address; a gain set waits there until the render thread
 * takes it up in process or startRamp. Scheduled ramps go through an automation object, created
 * once the unit exists and released by detach. The node starts and stops through the unit's
 * bypass.
 */
#include "Sonorix/Nodes/Mixing/SXFader.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t setRampFrames = 1024;

} // namespace

void SXFaderDSP::setParameter(uint64_t address, float value, bool)
{
    // A NaN or infinite gain would spoil the samples it multiplies, so the value in force stays.
    if (!std::isfinite(value)) {
        return;
    }
    switch (address) {
    case leftGain:
        left_.setUIValue(value);
        break;
    case rightGain:
        right_.setUIValue(value);
        break;
    case flipStereo:
        // Anything above 0 switches on: 0.5 counts as on and reads back as 1.
        flip_.store(value > 0.0f, std::memory_order_relaxed);
        break;
    case mixToMono:
        mono_.store(value > 0.0f, std::memory_order_relaxed);
        break;
    default:
        setShape(address, value);
    }
}

void SXFaderDSP::setShape(uint64_t address, float value) noexcept
{
    switch (address) {
    case taper:
        left_.setTaper(value);
        right_.setTaper(value);
        break;
    case skew:
        left_.setSkew(value);
        right_.setSkew(value);
        break;
    case offset: {
        // Casting a float outside the range of uint32_t is undefined, hence the clamp. The upper
        // bound is the largest float below 2^32, which is 2^32 − 256. A value of 10.9 becomes 10,
        // and −3 becomes 0.
        const auto samples = uint32_t(std::clamp(value, 0.0f, 4294967040.0f));
        left_.setOffset(samples);
        right_.setOffset(samples);
        break;
    }
    default:
        break;
    }
}

float SXFaderDSP::getParameter(uint64_t address)
{
    switch (address) {
    case leftGain:
        return left_.getUIValue();
    case rightGain:
        return right_.getUIValue();
    case taper:
        // setShape gives both ramps the same taper, skew and offset, so the left one answers for
        // both.
        return left_.getTaper();
    case skew:
        return left_.getSkew();
    case offset:
        return float(left_.getOffset());
    case flipStereo:
        return flip_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
    case mixToMono:
        return mono_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void SXFaderDSP::takeUpSets() noexcept
{
    left_.dezipperCheck(setRampFrames);
    right_.dezipperCheck(setRampFrames);
}

void SXFaderDSP::startRamp(uint64_t address, float value, uint32_t duration) noexcept
{
    if (!std::isfinite(value)) {
        return;
    }
    // A gain set before the ramp lands first: the ramp starts from it.
    takeUpSets();
    // Only the gains ramp. A shape address takes its value at once, without the duration, and the
    // two switches are left alone by setShape.
    if (address == leftGain) {
        left_.startRamp(value, duration);
    } else if (address == rightGain) {
        right_.startRamp(value, duration);
    } else {
        setShape(address, value);
    }
}

void SXFaderDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr) {
        return;
    }
    const uint32_t count = renderableChannels(*this);
    auto in = [this](uint32_t c, uint32_t frame) { return static_cast<float *>(inBufferListPtr->mBuffers[c].mData)[frame]; };
    auto out = [this](uint32_t c, uint32_t frame) -> float & {
        return static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[frame];
    };
    if (!isStarted.load(std::memory_order_relaxed)) {
        for (uint32_t frame = bufferOffset; frame < bufferOffset + frameCount; ++frame) {
            for (uint32_t c = 0; c < count; ++c) {
                out(c, frame) = in(c, frame);
            }
        }
        return;
    }
    takeUpSets();
    // Mono and flip need exactly two channels, and mono wins when both are on.
    const bool stereo = count == 2;
    const bool mono = stereo && mono_.load(std::memory_order_relaxed);
    const bool flip = stereo && flip_.load(std::memory_order_relaxed);
    for (uint32_t frame = bufferOffset; frame < bufferOffset + frameCount; ++frame) {
        // Both ramps step once per frame, even with no channel to render, so their position
        // follows the frames passed and not the channel count.
        const float gl = left_.getAndStep();
        const float gr = right_.getAndStep();
        if (count == 0) {
            continue;
        }
        // Both inputs are read before either output is written: in place, writing channel 0 first
        // would destroy the sample that a flip sends to channel 1.
        const float l = in(0, frame);
        const float r = count > 1 ? in(1, frame) : 0.0f;
        if (mono) {
            // Gains apply before the mix: l = 0.8 and r = 0.4 at gains 1 and 0.5 give 0.5 · (0.8 +
            // 0.2) = 0.5 on both outputs.
            const float mixed = 0.5f * (l * gl + r * gr);
            out(0, frame) = mixed;
            out(1, frame) = mixed;
        } else if (flip) {
            // The gains belong to the output side: the right input leaves on the left under the
            // left gain.
            out(0, frame) = r * gl;
            out(1, frame) = l * gr;
        } else {
            out(0, frame) = l * gl;
            if (count > 1) {
                out(1, frame) = r * gr;
            }
        }
        for (uint32_t c = 2; c < count; ++c) {
            out(c, frame) = in(c, frame);
        }
    }
}

std::unique_ptr<SXDSPBase> createFaderDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXFaderDSP>(channelCount, sampleRate);
}

SXFaderAudioUnit::SXFaderAudioUnit() : table_(SXFaderParameters)
{
    for (std::size_t k : {0u, 1u}) {
        table_[k].minimum = SXFader::gainRange.first;
        table_[k].maximum = SXFader::gainRange.second;
    }
}

std::shared_ptr<SXFader> SXFader::make(std::shared_ptr<SXNode> input, double gain, double taper, double skew,
                                       double offset)
{
    auto node = create(input, {gain, gain, taper, skew, offset, 0.0, 0.0});
    node->gain_ = gain;
    if (node->avAudioUnit() && node->internalAU()) {
        node->parameterAutomation_ = SXParameterAutomation::make(node->internalAU(), node->avAudioUnit());
    }
    return node;
}

void SXFader::startAutomation(const std::optional<AVAudioTime> &at, const std::optional<AVAudioTime> &duration)
{
    if (parameterAutomation_) {
        parameterAutomation_->startAutomationAt(at, duration);
    }
}

void SXFader::stopAutomation()
{
    if (parameterAutomation_) {
        parameterAutomation_->stopAutomation();
    }
}

void SXFader::addAutomationPoint(double value, std::int64_t sampleTime, std::int64_t anchorTime,
                                 std::uint32_t rampDuration, std::optional<double> taper, std::optional<double> skew,
                                 std::optional<std::uint32_t> offset)
{
    const auto left = parameterHandle(SXFaderDSP::leftGain);
    const auto right = parameterHandle(SXFaderDSP::rightGain);
    if (!left || !right) {
        SXLog({"Param addresses aren't valid"});
        return;
    }
    const auto &automation = parameterAutomation_;
    if (!automation) {
        return;
    }
    // The shape first, so that the gain ramps starting at the same frame take it.
    const std::pair<std::optional<double>, std::size_t> shapes[] = {
        {taper, SXFaderDSP::taper}, {skew, SXFaderDSP::skew}, {offset, SXFaderDSP::offset}};
    for (const auto &[shape, index] : shapes) {
        // A shape value that was not given adds no point, so that parameter keeps what it has.
        if (const auto handle = parameterHandle(index); shape && handle) {
            automation->addPoint(handle->address(), AUValue(*shape), sampleTime, anchorTime, rampDuration);
        }
    }
    automation->addPoint(left->address(), AUValue(value), sampleTime, anchorTime, rampDuration);
    automation->addPoint(right->address(), AUValue(value), sampleTime, anchorTime, rampDuration);
}

void SXFader::detach()
{
    SXKernelBackedNode::detach();
    parameterAutomation_.reset();
}

SXFader::~SXFader()
{
    SXLog({"* { SXFader }"});
}

void SXFader::send(std::size_t index, double value)
{
    // Not compared with the stored value, because setGain moves the channel gains without storing
    // them. After setGain(2) the stored left gain can still be 1, and setLeftGain(1) must
    // nevertheless reach the kernel.
    sendRamped(index, value);
    storeValue(index, value);
}

void SXFader::setGain(double gain)
{
    sendRamped(0, gain);
    sendRamped(1, gain);
    gain_ = gain;
}

double SXFader::dB() const
{
    return 20.0 * std::log10(gain_);
}

void SXFader::setDB(double decibels)
{
    // Inverse of dB(): 6 dB gives a gain of about 1.995 and −20 dB gives 0.1. Minus infinity,
    // which dB() returns for gain 0, gives 0 again.
    setGain(std::pow(10.0, decibels / 20.0));
}

void SXFader::start()
{
    if (auto unit = internalAU()) {
        unit->setShouldBypassEffect(false);
    }
}

void SXFader::stop()
{
    if (auto unit = internalAU()) {
        unit->setShouldBypassEffect(true);
    }
}
