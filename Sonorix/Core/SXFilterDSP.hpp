#pragma once

// The kernel of a filter node: one instance of its DSP module per channel, fed every frame
// with the ramped, clamped values of the node's parameters. A filter kind supplies a module
// description and its parameter table:
//
//     struct ToneModule : SXModuleFunctions<sp_tone, sp_tone_create, sp_tone_init, sp_tone_compute,
//                                            sp_tone_destroy> {
//         static void apply(sp_tone &module, const float *values) noexcept { module.cutoff = values[0]; }
//     };
//     class SXToneFilterDSP final : public SXFilterDSP<ToneModule, 1> { … };
//
// A module description may add `static void prepare(Record &)`, run once per instance after
// the defaults are applied, for fields no parameter drives.

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"
#include "Sonorix/Core/SXModuleDSPBase.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

struct sp_data;

/// The life cycle of one DSP module, for SXFilterDSP.
template <class ModuleRecord, int (*Create)(ModuleRecord **), int (*Init)(sp_data *, ModuleRecord *),
          int (*Compute)(sp_data *, ModuleRecord *, float *, float *) noexcept,
          int (*Destroy)(ModuleRecord **)>
struct SXModuleFunctions {
    using Record = ModuleRecord;
    static constexpr auto create = Create;
    static constexpr auto init = Init;
    static constexpr auto compute = Compute;
    static constexpr auto destroy = Destroy;
};

template <class Module, std::size_t ParameterCount> class SXFilterDSP : public SXModuleDSPBase {
  public:
    using Record = typename Module::Record;
    /// Published parameters take 0 … ParameterCount − 1, the ramp duration the next address.
    static constexpr AUParameterAddress rampDurationAddress = ParameterCount;

    explicit SXFilterDSP(std::span<const SXParameterInfo, ParameterCount> parameters)
        : table_(parameters), ramps_(makeRamps(parameters, std::make_index_sequence<ParameterCount>()))
    {
        for (std::size_t k = 0; k < ParameterCount; ++k) {
            values_[k] = float(table_[k].defaultValue);
        }
    }
    ~SXFilterDSP() override { releaseModules(); }

    /// Control side: releases what a previous init made, then makes one module per channel
    /// at the parameters' defaults. Ramps keep their state.
    void init(int32_t channelCount, double rate) override
    {
        releaseModules();
        SXModuleDSPBase::init(channelCount, rate);
        modules_.reserve(std::size_t(std::max(channelCount, 0)));
        for (int32_t c = 0; c < channelCount; ++c) {
            Record *module = nullptr;
            Module::create(&module);
            if (module == nullptr) {
                releaseModules();
                throw std::bad_alloc();
            }
            modules_.push_back(module);
            Module::init(sp, module);
        }
        std::array<float, ParameterCount> defaults{};
        for (std::size_t k = 0; k < ParameterCount; ++k) {
            defaults[k] = float(table_[k].defaultValue);
        }
        for (Record *module : modules_) {
            Module::apply(*module, defaults.data());
            // What a kind fixes for the module's life, written once.
            if constexpr (requires { Module::prepare(*module); }) {
                Module::prepare(*module);
            }
        }
    }
    void deinit() override { releaseModules(); }

    void setParameter(uint64_t address, float value, bool immediate) override
    {
        if constexpr (ParameterCount > 0) {
            if (address < ParameterCount) {
                // NaN has no place in a range and would reach the modules; ±inf clamps.
                if (!std::isnan(value)) {
                    ramps_[address].set(table_[address].clamp(value), immediate);
                }
            } else if (address == rampDurationAddress) {
                const int64_t samples = rampTime_.set(sampleRate, value);
                for (auto &ramp : ramps_) {
                    ramp.setDuration(samples);
                }
            }
        }
    }
    float getParameter(uint64_t address) override
    {
        if constexpr (ParameterCount > 0) {
            if (address < ParameterCount) {
                return ramps_[address].rampTarget();
            }
            if (address == rampDurationAddress) {
                return rampTime_.seconds(sampleRate, ramps_[0].duration());
            }
        }
        return 0.0f;
    }

    /// Control side: the length in samples of a parameter's ramps.
    int64_t rampDurationSamples(std::size_t index) const noexcept { return ramps_[index].duration(); }

    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override
    {
        // The recursive filters decay into denormals on silence.
        const DenormalGuard denormals;
        const bool started = isStarted.load(std::memory_order_relaxed);
        const uint32_t channelCount = std::min(uint32_t(modules_.size()), renderableChannels(*this));
        for (uint32_t i = 0; i < frameCount; ++i) {
            const uint32_t frame = bufferOffset + i;
            // `now` is the sample time of this segment's first frame.
            if ((frame & 7) == 0) {
                for (std::size_t k = 0; k < ParameterCount; ++k) {
                    values_[k] = ramps_[k].advanceTo(now + i);
                }
            }
            // Once the values rest, the rest of the cycle goes channel by channel in one run:
            // the later steps would change nothing and each channel's module is its own.
            if constexpr (requires(Record &r, const float *x, float *y) { Module::computeFrames(r, x, y, 1u); }) {
                if (std::ranges::all_of(ramps_, [](const auto &ramp) { return ramp.atRest(); })) {
                    for (uint32_t c = 0; c < channelCount; ++c) {
                        const float *in = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData) + frame;
                        float *out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + frame;
                        Module::apply(*modules_[c], values_.data());
                        if (started) {
                            Module::computeFrames(*modules_[c], in, out, frameCount - i);
                        } else if (in != out) {
                            std::copy_n(in, frameCount - i, out);
                        }
                    }
                    return;
                }
            }
            for (uint32_t c = 0; c < channelCount; ++c) {
                float *in = static_cast<float *>(inBufferListPtr->mBuffers[c].mData) + frame;
                float *out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + frame;
                Module::apply(*modules_[c], values_.data());
                if (started) {
                    Module::compute(sp, modules_[c], in, out);
                } else {
                    *out = *in;
                }
            }
        }
    }

  private:
    template <std::size_t... K>
    static std::array<SXRampedParameter<>, ParameterCount>
    makeRamps([[maybe_unused]] std::span<const SXParameterInfo, ParameterCount> parameters,
              std::index_sequence<K...>)
    {
        return {SXRampedParameter<>(float(parameters[K].defaultValue))...};
    }

    void releaseModules() noexcept
    {
        for (Record *&module : modules_) {
            Module::destroy(&module);
        }
        modules_.clear();
    }

    std::span<const SXParameterInfo, ParameterCount> table_;
    std::array<SXRampedParameter<>, ParameterCount> ramps_;
    /// The ramps' values as the modules take them.
    std::array<float, ParameterCount> values_{};
    SXRampTime rampTime_;
    /// One per channel, so that no two channels share a filter's state.
    std::vector<Record *> modules_;
};
