#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"

#include <pugixml.hpp>

#include <cstdlib>
#include <string>

namespace TessalyPianoAssetBundle {

namespace {

/// The top-level dictionary of a property list: texts, integers, reals and booleans.
std::optional<PropertyList::Dictionary> readInfoDictionary(const std::filesystem::path &file)
{
    pugi::xml_document document;
    if (!document.load_file(file.c_str())) {
        return std::nullopt;
    }
    const auto dict = document.child("plist").child("dict");
    if (!dict) {
        return std::nullopt;
    }
    PropertyList::Dictionary info;
    for (auto key = dict.child("key"); key; key = key.next_sibling("key")) {
        const auto value = key.next_sibling();
        const std::string kind = value.name();
        if (kind == "string") {
            info[key.text().get()] = std::string(value.text().get());
        } else if (kind == "integer") {
            info[key.text().get()] = static_cast<std::int64_t>(std::strtoll(value.text().get(), nullptr, 10));
        } else if (kind == "real") {
            info[key.text().get()] = std::strtod(value.text().get(), nullptr);
        } else if (kind == "true" || kind == "false") {
            info[key.text().get()] = kind == "true";
        }
    }
    return info;
}

} // namespace

std::shared_ptr<Bundle> registerBundle(const std::filesystem::path &bundleFolder)
{
    const auto info = readInfoDictionary(bundleFolder / infoDictionaryFile);
    if (!info) {
        return nullptr;
    }
    const auto *name = find(*info, "CFBundleIdentifier");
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
