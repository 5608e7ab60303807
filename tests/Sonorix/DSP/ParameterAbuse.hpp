#pragma once

// Sets each public parameter of a module in turn to values no caller should send, runs noise
// through it, and sets it back: the output must stay finite throughout and the module must
// still sound afterwards (a NaN coefficient kept past the change would silence it).

#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace sxtest {

inline std::vector<float> noise(std::size_t count, uint32_t seed = 7)
{
    std::vector<float> samples(count);
    for (float &s : samples) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return samples;
}

inline const std::vector<float> &abusiveValues()
{
    static const std::vector<float> values = {0.0f,
                                              -1.0f,
                                              1e9f,
                                              std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity()};
    return values;
}

/// A parameter by name and the way to reach it in a module.
template <class Module> struct Parameter {
    const char *name;
    std::function<float &(Module &)> field;
};

/// `make` builds a fresh module for each (parameter, value) pair.
template <class Module>
void expectFiniteUnderAbuse(const char *module, const std::vector<Parameter<Module>> &parameters,
                            const std::function<std::unique_ptr<Module>()> &make, int rate = 44100)
{
    const auto before = noise(std::size_t(rate / 20), 1);
    const auto during = noise(std::size_t(rate / 2), 2);
    const auto after = noise(std::size_t(rate / 5), 3);
    for (const auto &parameter : parameters) {
        for (float bad : abusiveValues()) {
            SCOPED_TRACE(std::string(module) + "." + parameter.name + " = " + std::to_string(bad));
            auto m = make();
            float &field = parameter.field(*m);
            const float good = field;
            EXPECT_TRUE(allFiniteAndNormal(m->process(before)));
            field = bad;
            const auto wild = m->process(during);
            for (float y : wild)
                ASSERT_TRUE(std::isfinite(y));
            field = good;
            const auto back = m->process(after);
            for (float y : back)
                ASSERT_TRUE(std::isfinite(y));
            EXPECT_GT(rms(std::span<const float>(back).subspan(back.size() / 2)), 1e-6);
        }
    }
}

} // namespace sxtest
