/*
 * Turns calls from the control side into commands and renders the four courses from them. A setter
 * clamps or checks its input before queueing it, so `perform` can use a command as it stands.
 * `process` first performs what is queued, then steps the rampers and courses frame by frame.
 * `init` replaces the courses but leaves the queue, the rampers and the started flag alone.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Mandolin/SXMandolinDSPKernel.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <stk/Mandolin.h>

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// The toolkit's mandolin opens raw wave files as it is built, so `init` prepares these before the
// first course.
constexpr std::string_view rawWaves[] = {"mand1.raw", "mand2.raw",  "mand3.raw",  "mand4.raw",  "mand5.raw",
                                         "mand6.raw", "mand7.raw",  "mand8.raw",  "mand9.raw",  "mand10.raw",
                                         "mand11.raw", "mand12.raw", "mandpluk.raw"};

// The upper limit is lower than that of the unit's parameter: a detune of 50 is held at 10.
float clampDetune(float value) noexcept
{
    return std::min(std::max(value, 0.0f), 10.0f);
}

float clampBodySize(float value) noexcept
{
    return std::min(std::max(value, 0.0f), 3.0f);
}

/// What the courses are given for a body size: its reciprocal. A size of 0 gives the largest
/// finite value rather than infinity, so the body's samples run out instead of turning to NaN.
double bodyRate(float size) noexcept
{
    // A size of 2 gives 0.5, so the body's samples play at half speed and sound like a larger
    // body.
    return size > 0.0f ? double(1.0f / size) : double(std::numeric_limits<float>::max());
}

} // namespace

// The header only forward-declares `stk::Mandolin`; defining both here puts the destruction of the
// courses where the type is complete.
SXMandolinDSPKernel::SXMandolinDSPKernel() = default;
SXMandolinDSPKernel::~SXMandolinDSPKernel() = default;

void SXMandolinDSPKernel::init(int32_t channelCount, double rate)
{
    channels = channelCount;
    for (auto &course : courses_) {
        course.reset();
    }
    // The toolkit's sample rate is one static value for the whole process, so building and setting
    // the rate share a lock.
    const std::lock_guard guard(SXToolkit::lock());
    SXToolkit::prepareRawWaves(rawWaves);
    for (auto &course : courses_) {
        course.reset(SXToolkit::build<stk::Mandolin>(100.0));
    }
    stk::Stk::setSampleRate(rate);
    // New courses hold the toolkit's defaults until the next frame gives them ours.
    detune_ = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to every value, so the comparison in `process` is sure to hold on the next
    // frame, even if the rampers have not moved.
    bodySize_ = std::numeric_limits<float>::quiet_NaN();
}

void SXMandolinDSPKernel::send(const Command &command) noexcept
{
    if (!calls_.push(command)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

void SXMandolinDSPKernel::setDetune(float value) noexcept
{
    const float detune = clampDetune(value);
    // The UI value changes here, so `getParameter` can report it at once; the queued command moves
    // the ramper itself on the render thread.
    detuneRamper.setUIValue(detune);
    send({Call::detune, 0, detune, 0.0f});
}

void SXMandolinDSPKernel::setBodySize(float value) noexcept
{
    const float size = clampBodySize(value);
    bodySizeRamper.setUIValue(size);
    send({Call::bodySize, 0, size, 0.0f});
}

void SXMandolinDSPKernel::setFrequency(float frequency, int32_t course) noexcept
{
    // `perform` indexes the courses without a check of its own, so a bad number has to be stopped
    // here.
    if (course >= 0 && course < courseCount) {
        send({Call::fret, course, frequency, 0.0f});
    }
}

void SXMandolinDSPKernel::pluck(int32_t course, float position, int32_t velocity) noexcept
{
    if (course >= 0 && course < courseCount) {
        // For a pluck the command's value is the amplitude: velocity 127 gives 1, and 64 about
        // 0.504.
        send({Call::pluck, course, float(double(velocity) / 127.0), position});
    }
}

void SXMandolinDSPKernel::perform(const Command &command) noexcept
{
    stk::Mandolin *course = command.call == Call::fret || command.call == Call::pluck
                                ? courses_[std::size_t(command.course)].get()
                                : nullptr;
    switch (command.call) {
    case Call::detune:
        detuneRamper.setImmediate(command.value);
        break;
    case Call::bodySize:
        bodySizeRamper.setImmediate(command.value);
        break;
    case Call::fret:
        if (course != nullptr) {
            course->setFrequency(command.value);
        }
        break;
    case Call::pluck:
        // Not cleared again in this file: from the first pluck on, all four courses are ticked,
        // plucked or not.
        started_ = true;
        if (course != nullptr) {
            course->pluck(command.value, command.position);
        }
        break;
    }
}

// Unlike `setDetune` and `setBodySize`, this queues nothing and touches only the ramper's UI
// value. Other addresses are ignored, and `getParameter` answers 0 for them.
void SXMandolinDSPKernel::setParameter(uint64_t address, float value) noexcept
{
    if (address == 0) {
        detuneRamper.setUIValue(clampDetune(value));
    } else if (address == 1) {
        bodySizeRamper.setUIValue(clampBodySize(value));
    }
}

float SXMandolinDSPKernel::getParameter(uint64_t address) const noexcept
{
    if (address == 0) {
        return detuneRamper.getUIValue();
    }
    return address == 1 ? bodySizeRamper.getUIValue() : 0.0f;
}

void SXMandolinDSPKernel::startRamp(uint64_t address, float value, uint32_t duration) noexcept
{
    if (address == 0) {
        detuneRamper.startRamp(clampDetune(value), duration);
    } else if (address == 1) {
        bodySizeRamper.startRamp(clampBodySize(value), duration);
    }
}

void SXMandolinDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    const DenormalGuard denormals;
    Command command;
    while (calls_.pop(command)) {
        perform(command);
    }
    // With two channels but one buffer in the list, one is written. A count of 0 does not end the
    // call: rampers and courses still advance, so time is not lost.
    const uint32_t count = outBufferListPtr == nullptr || channels <= 0
                               ? 0
                               : std::min(uint32_t(channels), outBufferListPtr->mNumberBuffers);
    for (uint32_t i = 0; i < frameCount; ++i) {
        const float detune = detuneRamper.getAndStep();
        const float size = bodySizeRamper.getAndStep();
        // The toolkit's setters are costly and give the same state for the same value, so
        // they are called only when a value moves.
        if (detune != detune_ || size != bodySize_) {
            for (auto &course : courses_) {
                if (course) {
                    course->setDetune(detune);
                    course->setBodySize(bodyRate(size));
                }
            }
            detune_ = detune;
            bodySize_ = size;
        }
        // The courses are added without scaling, so a strum can be louder than any single course.
        float sample = 0.0f;
        if (started_) {
            for (auto &course : courses_) {
                if (course) {
                    sample += float(course->tick(0));
                }
            }
        }
        // A call may cover only part of the buffer: with an offset of 64, frame 3 of the call
        // lands at index 67.
        const uint32_t frame = bufferOffset + i;
        for (uint32_t c = 0; c < count; ++c) {
            static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[frame] = sample;
        }
    }
}
