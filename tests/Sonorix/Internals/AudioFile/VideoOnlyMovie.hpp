#pragma once

#include <filesystem>

/// Writes a QuickTime file with one small video frame and no sound.
void writeVideoOnlyMovie(const std::filesystem::path &url);
