#pragma once

// Registers the parameters of a module whose signal flow is generated code: its init
// declares each parameter in order, with the label and range a host may show, and the
// builder appends the parameter's address to the record's `args` and counts `arg_count`.
// The range is descriptive only; nothing clamps the values.

#include <cstdint>

namespace sp::detail {

class ParameterList {
  public:
    /// `args` has room for `capacity` pointers; `count` is set to 0 and grows per declaration.
    ParameterList(float **args, int32_t &count, int32_t capacity) noexcept
        : args_(args), count_(count), capacity_(capacity)
    {
        count_ = 0;
    }

    /// Declarations past the capacity are ignored rather than written past `args`.
    void declare(const char *label, float *address, float init, float min, float max, float step) noexcept
    {
        (void)label, (void)init, (void)min, (void)max, (void)step;
        if (count_ < capacity_)
            args_[count_++] = address;
    }

    /// A continuous control.
    void slider(const char *label, float *address, float init, float min, float max, float step) noexcept
    {
        declare(label, address, init, min, max, step);
    }
    /// An on/off control: 0 or 1.
    void checkBox(const char *label, float *address) noexcept
    {
        declare(label, address, 0.0f, 0.0f, 1.0f, 1.0f);
    }

  private:
    float **args_;
    int32_t &count_;
    int32_t capacity_;
};

} // namespace sp::detail
