// The rhythm text parser, and walking what it accepts: a refused text must leave a record that
// outputs 0, an accepted one must yield events without hanging or reading outside its tree.

#include "Sonorix/DSP/ProportionalRhythm.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size); // zero-terminated copy
    sp_data *sp = nullptr;
    sp_create(&sp);
    sp_prop *prop = nullptr;
    sp_prop_create(&prop);
    const int accepted = sp_prop_init(sp, prop, text.c_str());
    prop->bpm = 1e9f; // an event on every sample: as many steps through the tree as can be
    for (int n = 0; n < 512; ++n) {
        float in = 0.0f, out = 0.0f;
        sp_prop_compute(sp, prop, &in, &out);
        if (out != 0.0f && (out != 1.0f || !accepted))
            std::abort();
        if (n % 97 == 96)
            sp_prop_reset(sp, prop);
    }
    sp_prop_destroy(&prop);
    sp_destroy(&sp);
    return 0;
}
