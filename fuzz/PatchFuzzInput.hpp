#pragma once

// One outside program through the interpreter the way a host runs it: the first half parsed,
// initialised and computed, the second half recompiled over it and computed, then cleaned.
// Sandboxed, tables at most 4096 points, every message to /dev/null. Shared by the fuzz
// target and the test that replays the corpus and the regressions in every build.

#include "Sonorix/Patch/Patcher.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace patchfuzz {

inline void runInput(const uint8_t *data, std::size_t size)
{
    static std::FILE *sink = std::fopen("/dev/null", "w+");
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    auto pd = std::make_unique<patcher_data>();
    patcher_register(pd.get());
    patcher_init(pd.get());
    sp_data *sp = nullptr;
    sp_create(&sp);
    pd->sp = sp;
    pd->seed = 1;
    pd->sandbox = 1;
    pd->max_table_size = 4096;
    pd->log = sink;
    pd->input = sink;
    pd->patch.stack.messages = sink;
    patcher_parse_string(pd.get(), text.substr(0, size / 2));
    patcher_compute(pd.get(), PATCH_INIT);
    for (int i = 0; i < 64; i++)
        patcher_compute(pd.get(), PATCH_COMPUTE);
    patcher_recompile_string_v2(pd.get(), text.substr(size / 2), nullptr, nullptr);
    for (int i = 0; i < 64; i++)
        patcher_compute(pd.get(), PATCH_COMPUTE);
    patcher_clean(pd.get());
    sp_destroy(&sp);
}

} // namespace patchfuzz
