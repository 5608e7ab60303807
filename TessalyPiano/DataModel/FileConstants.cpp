/*
 * Resolves the folders that presets and samples live in, as text paths. The two accessors that
 * return references keep their first answer in a function-local static, while the other two ask
 * the platform again on each call.
 */
#include "TessalyPiano/DataModel/FileConstants.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileManager.hpp"

std::optional<std::string> FileConstants::currentContainerPath()
{
    const auto url = FileManager::defaultManager().containerURL(appGroupIdentifier);
    if (!url) {
        return std::nullopt;
    }
    return url->string();
}

const std::optional<std::string> &FileConstants::sharedContainerPath()
{
    static const std::optional<std::string> path = currentContainerPath();
    return path;
}

const std::optional<std::string> &FileConstants::samplerInstrumentsPath()
{
    // A missing bundle or folder is kept as well: once this has given nothing, later calls don't
    // look again.
    static const std::optional<std::string> path = []() -> std::optional<std::string> {
        const auto bundle = Bundle::withIdentifier(assetBundleIdentifier);
        const auto folder = bundle ? bundle->path("Sounds/Sampler Instruments") : std::nullopt;
        if (!folder) {
            return std::nullopt;
        }
        return folder->string();
    }();
    return path;
}

std::string FileConstants::shareDirectoryPath()
{
    return FileManager::defaultManager().documentsDirectory().string();
}
