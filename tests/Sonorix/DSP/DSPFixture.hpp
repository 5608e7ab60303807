#pragma once

// A context and the tables a test makes, released after it.

#include "Sonorix/DSP/FunctionTable.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace sxtest {

struct DSPFixture : ::testing::Test {
    sp_data *sp = nullptr;
    std::vector<sp_ftbl *> made;

    void SetUp() override { ASSERT_EQ(sp_create(&sp), 0); }
    void TearDown() override
    {
        for (sp_ftbl *&ft : made)
            sp_ftbl_destroy(&ft);
        sp_destroy(&sp);
    }
    /// A zeroed table owned by the fixture.
    sp_ftbl *table(uint64_t size)
    {
        sp_ftbl *ft = nullptr;
        EXPECT_EQ(sp_ftbl_create(sp, &ft, size), SP_OK);
        made.push_back(ft);
        return ft;
    }
    sp_ftbl *sine(uint64_t size = 4096)
    {
        sp_ftbl *ft = table(size);
        sp_gen_sine(sp, ft);
        return ft;
    }
    static std::vector<float> points(const sp_ftbl *ft) { return {ft->table, ft->table + ft->size}; }
    /// Runs a module's compute `count` times on a steady input.
    template <class Module, class Compute>
    std::vector<float> render(Module *m, Compute compute, size_t count, float input = 0.0f)
    {
        std::vector<float> out(count);
        for (float &s : out) {
            float in = input;
            compute(sp, m, &in, &s);
        }
        return out;
    }
};

} // namespace sxtest
