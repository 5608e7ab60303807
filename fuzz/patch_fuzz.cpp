// libFuzzer target: patch programs are text typed by users.

#include "fuzz/PatchFuzzInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    patchfuzz::runInput(data, size);
    return 0;
}
