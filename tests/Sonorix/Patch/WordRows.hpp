#pragma once

// A table of module words checked against their bare modules. Each row is a program over the
// registers the driver writes before every sample (0: a signal, 1: triggers, 2: the init-time
// argument, 3: a second signal, 4: a gate) and the same module driven directly alike. The word
// must leave 0.0 per output in create mode, print its text on a short stack, match the module
// sample for sample over 4,410 samples at 44.1 kHz, and ignore its init-time argument once the
// program is initialised.

#include "tests/Sonorix/Patch/PatchFixture.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace patchtest {

inline constexpr int rowFrames = 4410; // 0.1 s at 44.1 kHz
inline constexpr uint32_t rowSeed = 20261219;

inline float signal(int n) { return 0.5f * std::sin(0.03f * n) + 0.3f * std::sin(1.7f * n) + (n > 2000 ? 0.2f : 0.0f); }
inline float trigger(int n) { return n % 700 == 3 ? 1.0f : 0.0f; }
inline float signal2(int n) { return 0.4f * std::sin(0.011f * n) - 0.1f; }
inline float gate(int n) { return (n / 900) % 2 ? 0.0f : 1.0f; }

/// The value the driver gives register 2 after init: a word that read it again would change.
inline float changed(float initValue) { return initValue * 2.0f + 1.0f; }

/// A table made on the bare side as the program's setup makes it.
struct Table {
    Table(sp_data *sp, uint64_t size, const std::function<void(sp_data *, sp_ftbl *)> &fill)
    {
        sp_ftbl_create(sp, &ft, size);
        fill(sp, ft);
    }
    ~Table() { sp_ftbl_destroy(&ft); }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
    sp_ftbl *ft = nullptr;
};

inline void sine(sp_data *sp, sp_ftbl *ft) { sp_gen_sine(sp, ft); }

/// Drives a bare module: `init(record)` after the seed, `step(record, n, outputs)` per sample.
template <class R>
std::vector<float> drive(sp_data *sp, int (*create)(R **), int (*destroy)(R **), const std::function<void(R *)> &init,
                         const std::function<void(R *, int, float *)> &step, int outputs = 1)
{
    R *r = nullptr;
    create(&r);
    sp_srand(sp, rowSeed);
    init(r);
    std::vector<float> out;
    for (int n = 0; n < rowFrames; n++) {
        float o[2] = {};
        step(r, n, o);
        out.insert(out.end(), o, o + outputs);
    }
    destroy(&r);
    return out;
}

struct WordRow {
    const char *word;
    std::string setup;   // table words run before the program
    std::string program; // the word and its arguments
    int outputs;
    float initValue;     // register 2 at init
    std::string shortStack; // one argument too few
    std::string message;    // printed on the short stack
    std::function<std::vector<float>(sp_data *)> bare;
};

/// The word's outputs over the frames, after checking its create-mode stack.
inline std::vector<float> runWord(const WordRow &row)
{
    Interpreter in;
    sp_srand(in.pd()->sp, rowSeed);
    if (in.parse(row.setup + " " + row.program) != PATCH_OK) {
        ADD_FAILURE() << row.word << ": " << in.messages();
        return {};
    }
    EXPECT_EQ(in.numbers(), std::vector<float>(row.outputs, 0.0f)) << row.word;
    in.pd()->p[2] = row.initValue;
    sp_srand(in.pd()->sp, rowSeed);
    in.init();
    in.pd()->p[2] = changed(row.initValue);
    std::vector<float> out;
    for (int n = 0; n < rowFrames; n++) {
        auto *p = in.pd()->p;
        p[0] = signal(n), p[1] = trigger(n), p[3] = signal2(n), p[4] = gate(n);
        in.clearStack();
        in.compute();
        if (in.stack().pos != row.outputs) {
            ADD_FAILURE() << row.word << " left " << in.stack().pos << " entries";
            return {};
        }
        for (int i = 0; i < row.outputs; i++)
            out.push_back(in.stack().stack[i].fval);
    }
    return out;
}

inline void checkRows(const std::vector<WordRow> &rows)
{
    for (const auto &row : rows) {
        SCOPED_TRACE(row.word);
        const auto out = runWord(row);
        Interpreter bareSide;
        const auto expected = row.bare(bareSide.pd()->sp);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t i = 0; i < out.size(); i++)
            ASSERT_EQ(out[i], expected[i]) << "at " << i;
        // Not silence by accident: the comparison means something.
        EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; }));

        Interpreter shortSide;
        EXPECT_EQ(shortSide.parse(row.setup + " " + row.shortStack), PATCH_NOTOK);
        EXPECT_EQ(shortSide.messages(), row.message + row.word + " returned an error.\n");
    }
}

/// Initialises `in` and runs 256 compute passes, counting C and C++ allocations: there must be
/// none, and one finite number must be left.
inline void expectComputeAllocatesNothing(Interpreter &in)
{
    in.init();
    const auto seen = sxtest::allocationsDuring([&] {
        for (int i = 0; i < 256; i++) {
            in.clearStack();
            in.compute();
        }
    });
    EXPECT_EQ(seen.cpp, 0u);
    EXPECT_EQ(seen.c, 0u);
    EXPECT_EQ(in.stack().pos, 1);
    EXPECT_TRUE(std::isfinite(in.top()));
}

} // namespace patchtest
