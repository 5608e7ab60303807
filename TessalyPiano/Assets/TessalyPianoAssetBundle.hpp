#pragma once

#include "Platform/Foundation/Bundle.hpp"

#include <filesystem>
#include <memory>
#include <optional>

/// The bundle of samples and factory banks that lies beside the piano. Programs and tests
/// register it by its folder; the piano then finds it by its identifier.
namespace TessalyPianoAssetBundle {

inline constexpr const char *identifier = "com.tessaly.piano.assets";
inline constexpr const char *version = "1.0";
/// The information dictionary at the top of the bundle folder (an XML property list).
inline constexpr const char *infoDictionaryFile = "Info.plist";
/// The information dictionary's word for the piano layer's samples: "recorded" or "synthesised".
inline constexpr const char *pianoSamplesKey = "TessalyPianoSamples";
/// The attribution of recorded samples, at the top of a bundle that holds them.
inline constexpr const char *creditsFile = "Credits.txt";

/// Reads the folder's information dictionary and registers the folder as a bundle under its
/// "CFBundleIdentifier". Null, registering nothing, when the dictionary is missing or
/// unreadable or names another bundle than the piano's assets.
std::shared_ptr<Bundle> registerBundle(const std::filesystem::path &bundleFolder);

/// The folder the build writes the bundle to; none in a build without the bundle builder.
std::optional<std::filesystem::path> builtBundlePath();
/// registerBundle(builtBundlePath()); null when there is no built bundle.
std::shared_ptr<Bundle> registerBuiltBundle();

} // namespace TessalyPianoAssetBundle
