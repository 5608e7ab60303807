/*
 * Gives audio file tests a world of their own: before each test the shared file manager, main
 * bundle and settings are pointed at a scratch folder or reset, and afterwards they are put back.
 * The helpers write a file, open it for reading and search the log captured during the test. A
 * derived fixture that overrides SetUp or TearDown must call the ones here, or it works on
 * whatever locations are set at the time.
 */
#pragma once

#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include "support/AudioFiles.hpp"
#include "support/TestSupport.hpp"
#include "support/ThrownError.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

// Temporary, documents and resource folders inside a scratch folder, the default engine
// format, and the log captured.
class AudioFileTest : public ::testing::Test {
  protected:
    using Channels = SXAudioFile::FloatChannelData;
    using BaseDirectory = SXAudioFile::BaseDirectory;

    void SetUp() override
    {
        SXSettings::resetToDefaults();
        FileManager::defaultManager().setTemporaryDirectory(scratch.path() / "tmp");
        FileManager::defaultManager().setDocumentsDirectory(scratch.path() / "docs");
        std::filesystem::create_directories(resources());
        Bundle::setMain(std::make_shared<Bundle>("io.sonorix.tests", resources()));
    }
    // Runs before the members are destroyed, so the shared locations stop pointing into the
    // scratch folder while it still exists.
    void TearDown() override
    {
        FileManager::defaultManager().resetLocations();
        Bundle::setMain(nullptr);
        SXSettings::resetToDefaults();
    }

    std::filesystem::path resources() const { return scratch.path() / "bundle"; }
    std::filesystem::path temp() const { return FileManager::defaultManager().temporaryDirectory(); }

    /// Writes the channels as a file of the given rate and sample type (bits; 32 is float).
    std::filesystem::path writeFile(const std::filesystem::path &url, const Channels &channels,
                                    double rate = 44100.0, int bits = 32) const
    {
        return sxtest::writeAudioFile(url, channels, rate, bits);
    }

    std::shared_ptr<SXAudioFile> openFile(const std::filesystem::path &url) const
    {
        return std::make_shared<SXAudioFile>(forReading, url);
    }

    // Finds the text anywhere in a message, among everything captured since the fixture was built,
    // SetUp included.
    bool logged(const std::string &text) const
    {
        for (const auto &message : capture.messages()) {
            if (message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // An error with any user info does not count, even if its domain and code match.
    static bool isFileCreationError(const NSError &error)
    {
        return error.domain() == NSURLErrorDomain && error.code() == -3000 && error.userInfo().empty();
    }

    sxtest::ScratchFolder scratch;
    LogCapture capture;
};
