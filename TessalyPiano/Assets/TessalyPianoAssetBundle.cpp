/*
 * Reads a folder's information dictionary, checks that it names the piano's assets and only then
 * registers the folder as a bundle. The built bundle goes the same way, with a folder fixed at
 * compile time.
 */
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/PropertyListSerialization.hpp"

#include <cstdlib>
#include <string>

namespace TessalyPianoAssetBundle {

namespace {

std::optional<PropertyList::Dictionary> readInfoDictionary(const std::filesystem::path &file)
{
    // A file that raises an NSError and a property list whose top is not a dictionary both end in
    // no value.
    try {
        const auto list = PropertyListSerialization::propertyListFromFile(file.string());
        if (const auto *dictionary = list.dictionary()) {
            return *dictionary;
        }
    } catch (const NSError &) {
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<Bundle> registerBundle(const std::filesystem::path &bundleFolder)
{
    const auto info = readInfoDictionary(bundleFolder / infoDictionaryFile);
    if (!info) {
        return nullptr;
    }
    const auto *name = find(*info, "CFBundleIdentifier");
    // The order matters: a missing entry and one that is not a string are ruled out before the
    // text is compared.
    if (!name || !name->string() || *name->string() != identifier) {
        return nullptr;
    }
    auto bundle = std::make_shared<Bundle>(identifier, bundleFolder, *info);
    Bundle::registerBundle(bundle);
    return bundle;
}

std::optional<std::filesystem::path> builtBundlePath()
{
#ifdef TESSALY_BUILT_ASSET_BUNDLE
    // Whether the folder exists is not checked here; registerBundle finds out when it reads the
    // dictionary.
    return std::filesystem::path(TESSALY_BUILT_ASSET_BUNDLE);
#else
    return std::nullopt;
#endif
}

std::shared_ptr<Bundle> registerBuiltBundle()
{
    const auto path = builtBundlePath();
    return path ? registerBundle(*path) : nullptr;
}

} // namespace TessalyPianoAssetBundle
