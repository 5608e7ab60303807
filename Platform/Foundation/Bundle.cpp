/*
 * Keeps the main bundle and a map of registered bundles behind one mutex, and resolves resource
 * names to files under a bundle's resource folder. Lookup by identifier tries the main bundle
 * before the map. Bundles are handed out as shared pointers, so one stays alive for its holder
 * after it is replaced or unregistered. File lookups use the bundle's own members and do not take
 * the mutex.
 */
#include "Platform/Foundation/Bundle.hpp"

#include <map>
#include <mutex>
#include <system_error>

namespace {

std::mutex bundlesMutex;
std::shared_ptr<Bundle> mainBundle;
std::map<std::string, std::shared_ptr<Bundle>> bundles;

// Called with the mutex held. If the link cannot be read, the current directory stands in for the
// program's folder.
std::shared_ptr<Bundle> defaultMainBundle()
{
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    auto folder = error ? std::filesystem::current_path(error) : program.parent_path();
    return std::make_shared<Bundle>("io.sonorix.main", folder);
}

// Purely lexical: `a/../b` is refused although it stays inside, while `a..b` passes because only a
// whole `..` element counts. Symbolic links are not resolved.
bool escapes(const std::filesystem::path &part)
{
    if (part.is_absolute()) {
        return true;
    }
    for (const auto &element : part) {
        if (element == "..") {
            return true;
        }
    }
    return false;
}

} // namespace

Bundle::Bundle(std::string identifier, std::filesystem::path bundlePath,
               PropertyList::Dictionary infoDictionary)
    : identifier_(std::move(identifier)), bundlePath_(std::move(bundlePath)), resourcePath_(bundlePath_),
      info_(std::move(infoDictionary))
{
}

std::shared_ptr<Bundle> Bundle::main()
{
    std::lock_guard guard(bundlesMutex);
    if (!mainBundle) {
        mainBundle = defaultMainBundle();
    }
    return mainBundle;
}

void Bundle::setMain(std::shared_ptr<Bundle> bundle)
{
    std::lock_guard guard(bundlesMutex);
    mainBundle = std::move(bundle);
}

std::shared_ptr<Bundle> Bundle::withIdentifier(const std::string &identifier)
{
    std::lock_guard guard(bundlesMutex);
    // Until `main` or `setMain` has stored a main bundle there is none to match; the default is
    // not created here.
    if (mainBundle && mainBundle->bundleIdentifier() == identifier) {
        return mainBundle;
    }
    auto it = bundles.find(identifier);
    return it == bundles.end() ? nullptr : it->second;
}

void Bundle::registerBundle(std::shared_ptr<Bundle> bundle)
{
    if (!bundle) {
        return;
    }
    std::lock_guard guard(bundlesMutex);
    // `std::move` is only a cast, so the identifier is read before the assignment empties the
    // pointer.
    bundles[bundle->bundleIdentifier()] = std::move(bundle);
}

void Bundle::unregisterBundle(const std::string &identifier)
{
    std::lock_guard guard(bundlesMutex);
    bundles.erase(identifier);
}

const PropertyList *Bundle::object(const std::string &infoDictionaryKey) const
{
    return find(info_, infoDictionaryKey);
}

std::optional<std::filesystem::path> Bundle::path(const std::string &resource, const std::string &type,
                                                  const std::string &subdirectory) const
{
    const std::string name = type.empty() ? resource : resource + "." + type;
    // An empty name would otherwise resolve to the folder itself.
    if (name.empty() || escapes(name) || escapes(subdirectory)) {
        return std::nullopt;
    }
    auto candidate = subdirectory.empty() ? resourcePath_ / name : resourcePath_ / subdirectory / name;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error)) {
        return std::nullopt;
    }
    return candidate;
}

std::vector<std::filesystem::path> Bundle::paths(const std::string &type,
                                                 const std::string &subdirectory) const
{
    std::vector<std::filesystem::path> found;
    if (escapes(subdirectory)) {
        return found;
    }
    const auto folder = subdirectory.empty() ? resourcePath_ : resourcePath_ / subdirectory;
    std::error_code error;
    // The error-code overloads end the loop instead of throwing, so a folder that fails part-way
    // yields what was found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // `extension()` includes the dot, so type `wav` is compared as `.wav`.
        if (it->is_regular_file(error) && it->path().extension() == "." + type) {
            found.push_back(it->path());
        }
    }
    return found;
}
