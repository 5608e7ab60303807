/*
 * Guards the toolkit's process-wide state and supplies its raw waves as files. prepareRawWaves
 * makes a folder, has writeRawWaves fill it from the bytes carried in the library, and then sets
 * the toolkit's path to it.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkit.hpp"

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/FilePersistence.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXRawWaves.hpp"

#include <filesystem>
#include <string>

namespace SXToolkit {

std::mutex &lock()
{
    // A function-local static is built on first use, and the language makes that safe across
    // threads.
    static std::mutex mutex;
    return mutex;
}

void writeRawWaves(const std::filesystem::path &folder, std::span<const std::string_view> files)
{
    // Only the first name is looked up, so a folder holding just that file is not completed.
    if (files.empty() || FileManager::defaultManager().fileExists(folder / std::string(files.front()))) {
        return;
    }
    for (const std::string_view name : files) {
        const auto bytes = SXRawWaves::bytes(name);
        try {
            // The catch sits inside the loop, so one failed write does not stop the files after
            // it.
            Foundation::FilePersistence::save(
                std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), folder,
                std::string(name));
        } catch (const NSError &) {
        }
    }
}

void prepareRawWaves(std::span<const std::string_view> files)
{
    auto &manager = FileManager::defaultManager();
    const std::filesystem::path folder =
        manager.temporaryDirectory() / ProcessInfo::processInfo().globallyUniqueString();
    try {
        manager.createDirectory(folder, true);
        writeRawWaves(folder, files);
    } catch (const NSError &error) {
        NSLog("Failed to create temporary directory at path " + folder.string() + "/ with error " +
              error.description());
    }
    stk::Stk::setRawwavePath(folder.string());
}

} // namespace SXToolkit
