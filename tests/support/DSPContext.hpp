#pragma once

// A DSP context at a given sample rate, destroyed with the object. Free of any test
// framework, so the benchmarks use it too.

#include "Sonorix/DSP/Base.hpp"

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

} // namespace sxsupport
