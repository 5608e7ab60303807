#pragma once

// Drives a one-in, one-out DSP module through its whole life cycle over its own context, and
// measures what it does to a sine.

#include "Sonorix/DSP/Base.hpp"
#include "support/DSPContext.hpp"
#include "support/TestSupport.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace sxtest {

/// A context at a given sample rate, destroyed with the object.
class Context : public sxsupport::DSPContext {
  public:
    explicit Context(int sampleRate = 44100) : DSPContext(sampleRate) {}
};

template <class Record, int (*Create)(Record **), int (*Init)(sp_data *, Record *),
          int (*Compute)(sp_data *, Record *, float *, float *), int (*Destroy)(Record **)>
class MonoModule {
  public:
    explicit MonoModule(int sampleRate = 44100) : context_(sampleRate)
    {
        Create(&record_);
        initResult_ = Init(context_.get(), record_);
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
    Context context_;
    Record *record_ = nullptr;
    int initResult_ = 0;
};

inline std::vector<float> sine(double frequency, double sampleRate, std::size_t count, float amplitude = 0.5f)
{
    std::vector<float> samples(count);
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = amplitude * static_cast<float>(std::sin(w * double(i)));
    }
    return samples;
}

/// Steady-state gain in decibels, measured after the first `settle` samples.
inline double gainDecibels(std::span<const float> input, std::span<const float> output, std::size_t settle)
{
    return decibels(rms(output.subspan(settle)) / rms(input.subspan(settle)));
}

} // namespace sxtest
