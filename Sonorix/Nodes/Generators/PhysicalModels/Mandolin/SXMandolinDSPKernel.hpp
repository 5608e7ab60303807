#pragma once

// Four courses of the toolkit's mandolin, summed. Each frame gives every course the ramped
// detune and body size, ticks each course once and writes the sum to every channel.
//
// Frets, plucks and the immediate detune and body size come from the caller's thread; they
// reach the courses through a queue that the render thread drains at the start of each
// process, in the order they were made. So a fret made before the engine starts is heard on
// the instruments the allocation builds, and no call touches a course while it is ticked.

#include "Sonorix/Core/ParameterRamper.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Engines/LockFreeQueue.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkit.hpp"

#include <array>
#include <atomic>

namespace stk {
class Mandolin;
}

class SXMandolinDSPKernel final : public SXDSPKernel, public SXOutputBuffered {
  public:
    static constexpr int32_t courseCount = 4;

    SXMandolinDSPKernel();
    ~SXMandolinDSPKernel() override;

    /// Writes the raw waves, builds four new courses, then sets the toolkit's rate.
    void init(int32_t channelCount, double sampleRate) override;
    /// Marks the kernel set up (its first allocation).
    void reset() noexcept { resetted.store(true, std::memory_order_release); }
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    void startRamp(uint64_t address, float value, uint32_t duration) noexcept override;

    /// Clamped to 0 … 10 and in force at once.
    void setDetune(float value) noexcept;
    /// Clamped to 0 … 3 and in force at once.
    void setBodySize(float value) noexcept;
    /// Courses outside 0 … 3 are ignored.
    void setFrequency(float frequency, int32_t course) noexcept;
    /// Amplitude velocity / 127 at the position; starts the kernel.
    void pluck(int32_t course, float position, int32_t velocity) noexcept;
    /// Has no effect.
    void mute(int32_t) noexcept {}

    /// The rampers' values: 0 detune, 1 body size; each clamped.
    void setParameter(uint64_t address, float value) noexcept;
    float getParameter(uint64_t address) const noexcept;

    bool isSetUp() const noexcept { return resetted.load(std::memory_order_acquire); }
    bool hasCourses() const noexcept { return courses_[0] != nullptr; }
    /// Calls the queue refused because it was full (dropped, never blocking).
    uint32_t droppedCalls() const noexcept { return dropped_.load(std::memory_order_relaxed); }

    std::atomic<bool> resetted{false};
    ParameterRamper detuneRamper{1.0f};
    ParameterRamper bodySizeRamper{1.0f};

  private:
    enum class Call : uint8_t { detune, bodySize, fret, pluck };
    struct Command {
        Call call;
        int32_t course;
        float value;
        float position;
    };
    void send(const Command &command) noexcept;
    void perform(const Command &command) noexcept;

    std::array<SXToolkit::Owned<stk::Mandolin>, courseCount> courses_;
    /// The values the courses hold now (render thread).
    float detune_ = 1.0f;
    float bodySize_ = 1.0f;
    bool started_ = false;
    SonorixCore::LockFreeQueue<Command, 1024> calls_;
    std::atomic<uint32_t> dropped_{0};
};
