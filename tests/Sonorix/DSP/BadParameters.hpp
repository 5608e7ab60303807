#pragma once

// Holds each of a module's parameters at a series of absurd values for a while, then puts
// it back, and checks that every output sample stays finite.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sxtest {

inline const std::vector<float> &absurdValues()
{
    static const std::vector<float> values{0.0f,
                                           -1.0f,
                                           1e9f,
                                           std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity()};
    return values;
}

struct Parameter {
    const char *name;
    float *address;
};

/// `step` computes one sample; each parameter holds each value for `hold` samples, then
/// its original value for as long again.
inline void expectFiniteUnderAbsurdParameters(const std::vector<Parameter> &parameters,
                                              const std::function<float()> &step, std::size_t hold)
{
    for (const Parameter &parameter : parameters) {
        const float original = *parameter.address;
        for (float value : absurdValues()) {
            SCOPED_TRACE(std::string(parameter.name) + " = " + std::to_string(value));
            std::size_t bad = 0;
            *parameter.address = value;
            for (std::size_t i = 0; i < hold; ++i)
                bad += !std::isfinite(step());
            *parameter.address = original;
            for (std::size_t i = 0; i < hold; ++i)
                bad += !std::isfinite(step());
            EXPECT_EQ(bad, 0u);
        }
    }
}

} // namespace sxtest
