/*
 * Generates noise one sample at a time from a module owned by the kernel. The macro wraps each
 * module's C functions in a struct of static calls, and the kernel template works through that
 * struct alone. The kernel passes itself to its base, so the base can reach applyParameters and
 * computeSample without virtual calls. Both use module_ unchecked, so init must have succeeded
 * before they run.
 */
#pragma once

// The noise kernels: one module each (sp_noise, sp_pinknoise, sp_brown) and an amplitude
// 0 … 1, clamped. They sound from construction and after every init, without start; each
// init makes a fresh context, so each allocation begins the same sequence again.

#include "Sonorix/DSP/Noise.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

#include <array>
#include <memory>
#include <new>

inline constexpr std::array<SXParameterInfo, 1> SXNoiseParameters{{
    {"amplitude", "Amplitude", 0, 0.0, 1.0, 1.0, AudioUnitParameterUnit::Generic},
}};

/// `Module` names the module's quartet; `scalesOutput` multiplies its output by the amplitude
/// instead of writing the module's amplitude field.
template <class Module> class SXNoiseDSP : public SXGeneratorDSP<SXNoiseDSP<Module>, 1> {
    using Base = SXGeneratorDSP<SXNoiseDSP<Module>, 1>;

  public:
    enum Address : AUParameterAddress { amplitude = 0, rampDuration = 1 };

    SXNoiseDSP() : Base(SXNoiseParameters, true, false) {}
    // The qualified call fixes which deinit runs, since virtual dispatch no longer reaches derived
    // classes here.
    ~SXNoiseDSP() override { SXNoiseDSP::deinit(); }

    void init(int32_t channelCount, double rate) override
    {
        // Releases the module of an earlier init, whose pointer create would otherwise overwrite
        // and leak.
        deinit();
        Base::init(channelCount, rate);
        if (Module::create(&module_) != SP_OK || module_ == nullptr) {
            throw std::bad_alloc();
        }
        // Needs the context in sp, so the base's init has to come first.
        Module::init(this->sp, module_);
        // The discarded branch is not instantiated, so a module type without an amp field still
        // compiles.
        if constexpr (!Module::scalesOutput) {
            module_->amp = 1.0f;
        }
    }
    void deinit() override
    {
        if (module_ != nullptr) {
            Module::destroy(&module_);
            module_ = nullptr;
        }
    }

    void applyParameters() noexcept
    {
        if constexpr (!Module::scalesOutput) {
            module_->amp = this->parameters[amplitude];
        }
    }
    float computeSample() noexcept
    {
        float out = 0.0f;
        Module::compute(this->sp, module_, nullptr, &out);
        if constexpr (Module::scalesOutput) {
            // A module output of 0.5 at amplitude 0.2 leaves as 0.1.
            out *= this->parameters[amplitude];
        }
        return out;
    }

  private:
    typename Module::Type *module_ = nullptr;
};

// Token pasting builds the function names from the module's type name: sp_noise gives
// sp_noise_create, sp_noise_init and so on.
#define SX_NOISE_MODULE(Name, module, scales)                                                                \
    struct Name {                                                                                            \
        using Type = module;                                                                                 \
        static constexpr bool scalesOutput = scales;                                                         \
        static int create(Type **p) { return module##_create(p); }                                           \
        static int init(sp_data *sp, Type *p) { return module##_init(sp, p); }                               \
        static int compute(sp_data *sp, Type *p, float *in, float *out) noexcept                             \
        {                                                                                                    \
            return module##_compute(sp, p, in, out);                                                         \
        }                                                                                                    \
        static int destroy(Type **p) { return module##_destroy(p); }                                         \
    }
SX_NOISE_MODULE(SXWhiteNoiseModule, sp_noise, false);
SX_NOISE_MODULE(SXPinkNoiseModule, sp_pinknoise, false);
SX_NOISE_MODULE(SXBrownianNoiseModule, sp_brown, true);
#undef SX_NOISE_MODULE

class SXWhiteNoiseDSP final : public SXNoiseDSP<SXWhiteNoiseModule> {};
class SXPinkNoiseDSP final : public SXNoiseDSP<SXPinkNoiseModule> {};
class SXBrownianNoiseDSP final : public SXNoiseDSP<SXBrownianNoiseModule> {};

std::unique_ptr<SXDSPBase> createWhiteNoiseDSP(int32_t channelCount, double sampleRate);
std::unique_ptr<SXDSPBase> createPinkNoiseDSP(int32_t channelCount, double sampleRate);
std::unique_ptr<SXDSPBase> createBrownianNoiseDSP(int32_t channelCount, double sampleRate);
