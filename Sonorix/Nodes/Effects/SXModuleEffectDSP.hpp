#pragma once

// Effect kernels over one DSP module kind, in the two layouts the effects use:
//
// - SXDualModuleDSP: two instances of a mono module, the first for channel 0, the second for
//   every other channel.
// - SXStereoModuleDSP: one instance of a stereo module on channels 0 and 1; a single channel
//   feeds both of its inputs and keeps its left output.
//
// A module kind describes its life cycle and how the ramped values reach it:
//
//     struct ClipModule {
//         using Record = sp_clip;
//         static constexpr auto create = sp_clip_create;
//         static constexpr auto destroy = sp_clip_destroy;
//         static int init(sp_data *sp, Record *m, float /*constant*/) { return sp_clip_init(sp, m); }
//         static constexpr auto compute = sp_clip_compute;
//         static void apply(Record &m, const float *values) noexcept { m.limit = values[0]; }
//     };
//
// `constant` is what the unit last handed over with initializeConstant (the module kind's
// `defaultConstant` until then); modules that fix something at init take it there.

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <new>

namespace sx::detail {

template <class Module> constexpr float moduleDefaultConstant() noexcept
{
    if constexpr (requires { Module::defaultConstant; }) {
        return Module::defaultConstant;
    } else {
        return 0.0f;
    }
}

/// A created and initialised module; throws std::bad_alloc when it cannot be made.
template <class Module> typename Module::Record *makeModule(sp_data *sp, float constant)
{
    typename Module::Record *module = nullptr;
    if (Module::create(&module) != SP_OK || module == nullptr) {
        throw std::bad_alloc();
    }
    Module::init(sp, module, constant);
    return module;
}

template <class Module> void releaseModule(typename Module::Record *&module) noexcept
{
    if (module != nullptr) {
        Module::destroy(&module);
        module = nullptr;
    }
}

/// The table's defaults, as the modules take them at init.
template <std::size_t N> std::array<float, N> defaults(const std::array<SXParameterInfo, N> &table) noexcept
{
    std::array<float, N> values{};
    for (std::size_t k = 0; k < N; ++k) {
        values[k] = float(table[k].defaultValue);
    }
    return values;
}

} // namespace sx::detail

template <class Derived, class Module, std::size_t N> class SXDualModuleDSP : public SXEffectDSP<Derived, N> {
    using Base = SXEffectDSP<Derived, N>;

  public:
    using Record = typename Module::Record;

    SXDualModuleDSP(const std::array<SXParameterInfo, N> &table, bool clamped) noexcept
        : Base(table, clamped), table_(table)
    {
    }
    ~SXDualModuleDSP() override { release(); }

    /// Control side: both modules anew, at the table's defaults; the ramps keep their state.
    void init(int32_t channelCount, double rate) override
    {
        Base::init(channelCount, rate);
        release();
        left_ = sx::detail::makeModule<Module>(this->sp, constant_);
        try {
            right_ = sx::detail::makeModule<Module>(this->sp, constant_);
        } catch (...) {
            release();
            throw;
        }
        const auto values = sx::detail::defaults(table_);
        Module::apply(*left_, values.data());
        Module::apply(*right_, values.data());
    }
    void deinit() override { release(); }
    /// Kept for the next init, which builds the modules with it.
    void initializeConstant(float value) override { constant_ = value; }
    float constant() const noexcept { return constant_; }

    void applyParameters() noexcept
    {
        if (left_ == nullptr) {
            return;
        }
        std::array<float, N> values;
        for (std::size_t k = 0; k < N; ++k) {
            values[k] = this->parameters[k];
        }
        Module::apply(*left_, values.data());
        Module::apply(*right_, values.data());
    }
    void processFrame(uint32_t frame) noexcept
    {
        for (uint32_t c = 0; c < this->cycleChannels; ++c) {
            float *in = this->input(c, frame);
            float *out = this->output(c, frame);
            if (left_ == nullptr) {
                *out = *in;
            } else {
                Module::compute(this->sp, c == 0 ? left_ : right_, in, out);
            }
        }
    }

    /// For tests: the module of channel 0 and of the others.
    const Record *leftModule() const noexcept { return left_; }
    const Record *rightModule() const noexcept { return right_; }

  protected:
    Record *left_ = nullptr;
    Record *right_ = nullptr;

  private:
    void release() noexcept
    {
        sx::detail::releaseModule<Module>(left_);
        sx::detail::releaseModule<Module>(right_);
    }

    const std::array<SXParameterInfo, N> &table_;
    float constant_ = sx::detail::moduleDefaultConstant<Module>();
};

template <class Derived, class Module, std::size_t N>
class SXStereoModuleDSP : public SXEffectDSP<Derived, N> {
    using Base = SXEffectDSP<Derived, N>;

  public:
    using Record = typename Module::Record;

    SXStereoModuleDSP(const std::array<SXParameterInfo, N> &table, bool clamped) noexcept
        : Base(table, clamped), table_(table)
    {
    }
    ~SXStereoModuleDSP() override { sx::detail::releaseModule<Module>(module_); }

    void init(int32_t channelCount, double rate) override
    {
        Base::init(channelCount, rate);
        sx::detail::releaseModule<Module>(module_);
        module_ = sx::detail::makeModule<Module>(this->sp, 0.0f);
        const auto values = sx::detail::defaults(table_);
        Module::apply(*module_, values.data());
    }
    void deinit() override { sx::detail::releaseModule<Module>(module_); }

    void applyParameters() noexcept
    {
        if (module_ == nullptr) {
            return;
        }
        std::array<float, N> values;
        for (std::size_t k = 0; k < N; ++k) {
            values[k] = this->parameters[k];
        }
        Module::apply(*module_, values.data());
    }
    /// Channels after the second are left as they are.
    void processFrame(uint32_t frame) noexcept
    {
        if (this->cycleChannels == 0) {
            return;
        }
        float *inLeft = this->input(0, frame);
        float *outLeft = this->output(0, frame);
        if (module_ == nullptr) {
            for (uint32_t c = 0; c < std::min(this->cycleChannels, 2u); ++c) {
                *this->output(c, frame) = *this->input(c, frame);
            }
            return;
        }
        if (this->cycleChannels == 1) {
            // The module needs both sides: the one channel feeds both, its right output is dropped.
            float in = *inLeft;
            float in2 = in;
            float dropped = 0.0f;
            Module::compute(this->sp, module_, &in, &in2, outLeft, &dropped);
            return;
        }
        Module::compute(this->sp, module_, inLeft, this->input(1, frame), outLeft, this->output(1, frame));
    }

    const Record *module() const noexcept { return module_; }

  protected:
    Record *module_ = nullptr;

  private:
    const std::array<SXParameterInfo, N> &table_;
};
