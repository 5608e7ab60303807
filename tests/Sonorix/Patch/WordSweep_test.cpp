// Every built word over an empty stack, thirteen numbers and thirteen strings, through all
// four modes, inside and outside a sandbox: no crash, no bad access, no leak (the sanitizer
// build checks), and the interpreter ends clean.

#include "tests/Sonorix/Patch/PatchFixture.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PatchWordSweep, EveryBuiltWordSurvivesEveryStackInEveryMode)
{
    std::vector<std::string> words;
    {
        patchtest::Interpreter in;
        for (uint32_t i = 0; i < PATCH_WORD_COUNT; i++)
            if (in.pd()->patch.flist[i].fn)
                words.emplace_back(in.pd()->patch.flist[i].name);
    }
    ASSERT_GE(words.size(), 69u);
    std::string numbers, strings;
    for (int i = 0; i < 13; i++) {
        numbers += std::to_string(i - 3) + ".5 ";
        strings += "'/nonexistent/s" + std::to_string(i) + "' ";
    }
    for (const auto &word : words) {
        for (const std::string &prefix : {std::string(), numbers, strings}) {
            for (int sandbox : {0, 1}) {
                patchtest::Interpreter in;
                in.pd()->sandbox = sandbox;
                in.pd()->max_table_size = 4096;
                in.parse(prefix + word);
                in.init();
                for (int i = 0; i < 3; i++)
                    in.compute();
                in.messages();
                in.clean();
                EXPECT_EQ(in.stack().pos, 0) << word;
            }
        }
    }
}

} // namespace
