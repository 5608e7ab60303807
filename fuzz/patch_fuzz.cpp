// The patch interpreter: program text typed by users, parsed, run, recompiled and torn down
// (the steps are shared with the test that replays the corpus, fuzz/PatchFuzzInput.hpp).

#include "fuzz/PatchFuzzInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    patchfuzz::runInput(data, size);
    return 0;
}
