#pragma once

#include <filesystem>
#include <optional>

namespace AssetBundle {

enum class Piano { recorded, synthesised };

/// Writes the whole asset bundle into the folder (created, or refilled when it exists): the
/// information dictionary, the two sampled layers with their maps, the noise layer and the
/// factory bank. The piano layer is the recorded grand when the sample cache holds its checked
/// packages (with its credits), else the synthesised piano. Throws std::runtime_error on any
/// failure.
Piano build(const std::filesystem::path &bundleFolder,
            const std::optional<std::filesystem::path> &sampleCache);

} // namespace AssetBundle
