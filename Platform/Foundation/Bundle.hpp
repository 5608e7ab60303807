#pragma once

#include "Platform/Foundation/PropertyList.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A folder of resources with an identifier and an information dictionary. Bundles are found
/// by identifier once registered; the main bundle is the program's own.
class Bundle {
  public:
    Bundle(std::string identifier, std::filesystem::path bundlePath,
           PropertyList::Dictionary infoDictionary = {});

    /// By default the folder of the running program, with an empty information dictionary.
    static std::shared_ptr<Bundle> main();
    /// Replaces the main bundle (programs and tests); null restores the default.
    static void setMain(std::shared_ptr<Bundle> bundle);
    static std::shared_ptr<Bundle> withIdentifier(const std::string &identifier);
    /// Makes a bundle findable by its identifier, replacing one of the same identifier.
    static void registerBundle(std::shared_ptr<Bundle> bundle);
    static void unregisterBundle(const std::string &identifier);

    const std::string &bundleIdentifier() const { return identifier_; }
    const std::filesystem::path &bundlePath() const { return bundlePath_; }
    /// The folder resources are looked up in (the bundle folder unless set).
    const std::filesystem::path &resourcePath() const { return resourcePath_; }
    void setResourcePath(std::filesystem::path folder) { resourcePath_ = std::move(folder); }

    const PropertyList::Dictionary &infoDictionary() const { return info_; }
    const PropertyList *object(const std::string &infoDictionaryKey) const;

    /// The path of an existing resource "name.type" (or "name" when the type is empty) in the
    /// resource folder or a sub-folder of it; no value when missing or outside the bundle.
    std::optional<std::filesystem::path> path(const std::string &resource, const std::string &type = {},
                                              const std::string &subdirectory = {}) const;
    /// Every regular file "*.type" directly in the sub-folder of the resource folder, in no
    /// particular order; none when the folder is missing or outside the bundle.
    std::vector<std::filesystem::path> paths(const std::string &type,
                                             const std::string &subdirectory = {}) const;

  private:
    std::string identifier_;
    std::filesystem::path bundlePath_;
    std::filesystem::path resourcePath_;
    PropertyList::Dictionary info_;
};
