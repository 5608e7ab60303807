#include "TessalyPiano/DataModel/PresetIdentity.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/UUID.hpp"

namespace PresetIdentity {

std::string newUUIDText()
{
    return UUID().uuidString();
}

std::string currentBundleVersion()
{
    // The extension's own bundle is the main bundle of the process that hosts it.
    if (const auto *version = Bundle::main()->object("CFBundleVersion"); version && version->string()) {
        return *version->string();
    }
    return "unknown version";
}

} // namespace PresetIdentity
