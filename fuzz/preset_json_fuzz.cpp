// The bank and preset JSON readers: the lenient bank reader of factory and imported files,
// the strict readers of banks, presets and the automatic collection, and writing back what
// they accept.

#include "FuzzSupport.hpp"

#include "TessalyPiano/DataModel/PresetBank.hpp"
#include "TessalyPiano/DataModel/PresetCollection.hpp"
#include "TessalyPiano/DataModel/TessalyPianoPreset.hpp"

#include <string_view>

namespace {

template <class Read> void strictly(Read read)
{
    try {
        (void)PresetCoding::compactText(read().toJSON());
    } catch (const PresetDecodingError &) {
    } catch (const PresetEncodingError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quiet();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const auto bank = PresetBank::fromJSONData(text)) {
        try {
            (void)PresetCoding::compactText(bank->toJSON());
        } catch (const PresetEncodingError &) {
        }
    }
    const PresetJSON json = PresetJSON::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    strictly([&] { return PresetBank::fromJSON(json); });
    strictly([&] { return TessalyPianoPreset::fromJSON(json); });
    strictly([&] { return AutomaticPresetCollection::fromJSON(json); });
    (void)PresetCoding::json(PresetCoding::propertyList(json));
    return 0;
}
