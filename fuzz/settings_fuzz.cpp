// The settings reader: "settings.json" may come from a hand or from another version. Whatever
// it reads must hold every ranged value inside its range, and the record it writes must read
// back to the same text.

#include "FuzzSupport.hpp"

#include "TessalyPiano/DataModel/AppSetting.hpp"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {
bool within(double x, double lo, double hi) { return x >= lo && x <= hi; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quiet();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    const AppSetting s(json);
    if (!within(double(s.midiChannel), 0, 15) || !within(double(s.bufferLengthRawValue), 5, 12) ||
        !within(s.pitchBendUpperSemitones, 0, 12) || !within(s.pitchBendLowerSemitones, 0, 12) ||
        !within(double(s.labelMode), 0, 2) || !within(double(s.octaveRange), 1, 4) ||
        !within(double(s.velocity), 1, 127) || !std::isfinite(s.presetsVersion)) {
        std::abort();
    }
    const std::string written = s.toJSON().dump();
    if (AppSetting(nlohmann::ordered_json::parse(written)).toJSON().dump() != written) {
        std::abort(); // the record's own file reads back otherwise
    }
    return 0;
}
