#pragma once

// What the operation generator and effect kernels share: one interpreter over the kernel's DSP
// context, the program text and custom words it is built from, and the fourteen parameters.
//
// Threads: the interpreter is rebuilt and recompiled on the control thread only while the
// render thread is outside a render call (the control side raises a flag and waits; a render
// call that finds it raised outputs zeros). Parameters cross through atomics: the host's
// writes are handed over and adopted at the next frame, so a write-back by the render thread
// never loses them.

#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Patch/Patcher.hpp"
#include "Sonorix/Patch/SXCustomUgen.hpp"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class SXOperationKernel : public SXModuleKernel {
  public:
    static constexpr int parameterCount = 14;

    SXOperationKernel();
    ~SXOperationKernel() override;
    SXOperationKernel(const SXOperationKernel &) = delete;
    SXOperationKernel &operator=(const SXOperationKernel &) = delete;

    /// Builds a fresh interpreter (the earlier one cleaned first), registers the custom words,
    /// parses the stored text and runs one init pass, whatever the parse gave.
    void init(int32_t channelCount, double rate) override;
    void startRamp(uint64_t, float, uint32_t) noexcept override {}
    void handleMIDIEvent(const AUMIDIEvent &) noexcept override {}

    /// Stores a copy of the text; it takes effect at the next init (or recompilation).
    void storePatch(const std::string &text);
    const std::optional<std::string> &patchCode() const { return patchCode_; }
    /// Takes effect at the next init or recompilation; a name already held is not added again.
    void addCustomUgen(const std::shared_ptr<SXCustomUgen> &ugen);
    const std::vector<SXCustomUgenInfo> &customUgens() const { return customUgens_; }
    /// Swaps in the stored text live; a text that fails to parse leaves the old program.
    void recompile();
    /// Runs the program's destroy pass and frees the interpreter.
    void clean();

    std::array<float, parameterCount> parameters() const;
    /// Element i sets parameter i; positions not reached become 0.0; extra ones are ignored.
    void setParameters(const std::vector<double> &values);

    void start() { started_.store(true, std::memory_order_relaxed); }
    void stop() { started_.store(false, std::memory_order_relaxed); }
    bool isStarted() const { return started_.load(std::memory_order_relaxed); }

    /// Render side: brackets a render call. False while the control side holds the
    /// interpreter: the call must output zeros and leave the interpreter alone.
    bool enterRender() noexcept;
    void leaveRender() noexcept { inRender_.store(false, std::memory_order_seq_cst); }

  protected:
    /// Render side: the host's latest values, when it wrote any since the last frame.
    void adoptHostValues() noexcept;
    /// Render side: what `parameters()` reads from now on.
    void publishParameters() noexcept;
    float popSample() noexcept { return patch_stack_pop_float(&pd_.patch.stack); }

    std::atomic<bool> started_{false};
    patcher_data pd_{};
    float values_[parameterCount] = {}; // the render thread's parameters

  private:
    /// Holds the render thread off the interpreter for its lifetime.
    class Hold;
    static void registerCustomUgens(patcher_data *pd, void *kernel);

    bool built_ = false;
    std::optional<std::string> patchCode_;
    std::vector<SXCustomUgenInfo> customUgens_;
    std::atomic<float> hostValues_[parameterCount];
    std::atomic<bool> hostWrote_{false};
    std::atomic<float> published_[parameterCount];
    std::atomic<bool> holding_{false};
    std::atomic<bool> inRender_{false};
    std::mutex control_;
};
