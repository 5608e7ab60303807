// The fuzz target's seed corpus and every input that once made it fail, replayed through the
// same steps in every build (the sanitizer build catches what the fuzzer caught).

#include "fuzz/PatchFuzzInput.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(PatchFuzzReplay, CorpusAndRegressionsRunClean)
{
    int replayed = 0;
    for (const char *folder : {"corpus/patch", "regressions/patch"}) {
        const std::filesystem::path dir = std::filesystem::path(SX_FUZZ_DIR) / folder;
        if (!std::filesystem::exists(dir))
            continue;
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().string());
            patchfuzz::runInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
            replayed++;
        }
    }
    EXPECT_GT(replayed, 0); // the corpus is where the tree says
}

} // namespace
