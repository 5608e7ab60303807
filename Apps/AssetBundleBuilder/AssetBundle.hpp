#pragma once

#include <filesystem>

namespace AssetBundle {

/// Writes the whole asset bundle into the folder (created, or refilled when it exists): the
/// information dictionary, the two sampled layers with their maps, the action noises and the
/// factory bank. Throws std::runtime_error on any failure.
void build(const std::filesystem::path &bundleFolder);

} // namespace AssetBundle
