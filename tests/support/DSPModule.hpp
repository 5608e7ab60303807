#pragma once

// A DSP context, and a one-in, one-out module driven through its whole life cycle over its
// own context. Free of any test framework, so the benchmarks use them too.

#include "Sonorix/DSP/Base.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace sxsupport {

class DSPContext {
  public:
    explicit DSPContext(int sampleRate)
    {
        sp_create(&sp_);
        sp_->sample_rate = sampleRate;
    }
    ~DSPContext() { sp_destroy(&sp_); }
    DSPContext(const DSPContext &) = delete;
    DSPContext &operator=(const DSPContext &) = delete;
    sp_data *get() const { return sp_; }

  private:
    sp_data *sp_ = nullptr;
};

/// `Init` may take arguments beyond the context and record (a loop time, a line size); the
/// constructor passes them on after the sample rate.
template <class Record, int (*Create)(Record **), auto Init,
          int (*Compute)(sp_data *, Record *, float *, float *), int (*Destroy)(Record **)>
class MonoModule {
  public:
    template <class... InitArgs>
    explicit MonoModule(int sampleRate = 44100, InitArgs... initArgs) : context_(sampleRate)
    {
        Create(&record_);
        initResult_ = Init(context_.get(), record_, initArgs...);
    }
    ~MonoModule() { Destroy(&record_); }
    MonoModule(const MonoModule &) = delete;
    MonoModule &operator=(const MonoModule &) = delete;

    Record *operator->() const { return record_; }
    Record *record() const { return record_; }
    sp_data *context() const { return context_.get(); }
    int initResult() const { return initResult_; }

    float operator()(float x)
    {
        float y = 0.0f;
        Compute(context_.get(), record_, &x, &y);
        return y;
    }

    std::vector<float> process(std::span<const float> input)
    {
        std::vector<float> output(input.size());
        for (std::size_t i = 0; i < input.size(); ++i) {
            output[i] = (*this)(input[i]);
        }
        return output;
    }

  private:
    DSPContext context_;
    Record *record_ = nullptr;
    int initResult_ = 0;
};

} // namespace sxsupport
