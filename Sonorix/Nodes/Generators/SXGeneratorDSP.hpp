#pragma once

// The shape every module-based generator kernel shares, beside SXEffectDSP: the same table of
// parameters and ramps, but no input. Each frame one module sample is computed and written to
// every channel (one mono signal), zeros while stopped.
//
// Every init makes a fresh DSP context, so a kernel's random sequences start again at each
// allocation. Table kinds stop at each init (they must be started after the engine starts);
// the noise kinds keep sounding.

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/Core/ModuleContext.hpp"
#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

struct sp_ftbl;

/// `Derived` provides
///   void applyParameters() noexcept;   // copy parameters[i] into its modules, every frame
///   float computeSample() noexcept;    // one started frame
/// and creates its modules in init (after this base's init), destroys them in deinit.
template <class Derived, std::size_t N> class SXGeneratorDSP : public SXModuleDSPBase {
  public:
    /// `initialRamps` gives kinds whose ramps start elsewhere than the published defaults.
    SXGeneratorDSP(const std::array<SXParameterInfo, N> &table, bool clamped, bool stopsAtInit,
                   std::initializer_list<std::pair<std::size_t, float>> initialRamps = {}) noexcept
        : parameters(table, clamped), stopsAtInit_(stopsAtInit)
    {
        for (const auto &[address, value] : initialRamps) {
            parameters.set(address, value, true, sampleRate);
        }
    }

    void init(int32_t channelCount, double rate) override
    {
        destroyModuleContext(sp);
        SXModuleDSPBase::init(channelCount, rate);
        if (stopsAtInit_) {
            isStarted.store(false, std::memory_order_relaxed);
        }
    }

    void setParameter(uint64_t address, float value, bool immediate) override
    {
        parameters.set(address, value, immediate, sampleRate);
    }
    float getParameter(uint64_t address) override { return parameters.get(address, sampleRate); }

    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override
    {
        const DenormalGuard denormals;
        const uint32_t count = outBufferListPtr == nullptr || channels <= 0
                                   ? 0
                                   : std::min(uint32_t(channels), outBufferListPtr->mNumberBuffers);
        const bool started = isStarted.load(std::memory_order_relaxed);
        auto &self = static_cast<Derived &>(*this);
        for (uint32_t i = 0; i < frameCount; ++i) {
            const uint32_t frame = bufferOffset + i;
            parameters.step(frame, now);
            self.applyParameters();
            const float sample = started ? self.computeSample() : 0.0f;
            for (uint32_t c = 0; c < count; ++c) {
                static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[frame] = sample;
            }
        }
    }

  protected:
    /// frequency × multiplier + offset, one float fma, unclamped.
    static float detuned(float frequency, float multiplier, float offset) noexcept
    {
        return std::fma(frequency, multiplier, offset);
    }

    SXRampedParameters<N> parameters;

  private:
    bool stopsAtInit_;
};

/// One waveform table a kernel owns, uploaded point by point before rendering.
class SXKernelTable {
  public:
    SXKernelTable() = default;
    SXKernelTable(const SXKernelTable &) = delete;
    SXKernelTable &operator=(const SXKernelTable &) = delete;
    ~SXKernelTable();

    /// A zeroed table of `size` points on the context; throws std::bad_alloc when it cannot.
    void setup(sp_data *sp, uint32_t size);
    /// Indices past the table are ignored.
    void set(uint32_t index, float value) noexcept;
    sp_ftbl *get() const noexcept { return table_; }

  private:
    sp_ftbl *table_ = nullptr;
};

/// A generator that reads one uploaded waveform table. `Derived` also provides
///   void bindTable(sp_ftbl *table) noexcept; // point its modules at a new table
/// so that no module is left reading a table that is gone.
template <class Derived, std::size_t N> class SXTableGeneratorDSP : public SXGeneratorDSP<Derived, N> {
  public:
    using SXGeneratorDSP<Derived, N>::SXGeneratorDSP;

    /// A zeroed table of `size` points, filled point by point before rendering.
    void setupWaveform(uint32_t size) override
    {
        waveform.setup(this->sp, size);
        static_cast<Derived &>(*this).bindTable(waveform.get());
    }
    /// Indices past the table are ignored.
    void setWaveformValue(uint32_t index, float value) override { waveform.set(index, value); }

  protected:
    SXKernelTable waveform;
};
