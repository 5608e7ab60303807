/*
 * Exercises the ways SXAudioFile makes or finds a file: empty from settings, from float lists,
 * silent, by name and from a PCM buffer. The float-list and buffer tests reopen the result by its
 * URL, so they check what reached the disk rather than the object that wrote it. Refusals are told
 * apart by their error, the file creation error or one in NSOSStatusErrorDomain, and in places by
 * the log. SXSettings supplies the engine's rate and channel count, so changing it affects the
 * files created afterwards.
 */
#include "AudioFileFixture.hpp"

#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"

#include "Platform/Foundation/UUID.hpp"

TEST_F(AudioFileTest, EmptyFilesAreNamedCafFilesWrittenInterleaved)
{
    auto settings = audioSettings(SXSettings::audioFormat());
    // The settings start out non-interleaved, so the interleaved check below proves that writeIn
    // changes the layout instead of copying it.
    ASSERT_EQ(settings.at(AVLinearPCMIsNonInterleaved), PropertyList(true));

    const auto unnamed = SXAudioFile::writeIn(BaseDirectory::temp, std::nullopt, settings);
    EXPECT_EQ(unnamed->url().extension(), ".caf");
    EXPECT_TRUE(UUID::fromString(unnamed->url().stem().string()));
    EXPECT_EQ(unnamed->url().parent_path(), temp());
    EXPECT_TRUE(unnamed->fileFormat().isInterleaved());

    EXPECT_EQ(SXAudioFile::writeIn(BaseDirectory::temp, "take1", settings)->url().filename(), "take1.caf");
    // An extension in the name is kept and .caf still goes after it, so "take1.wav" becomes
    // "take1.wav.caf".
    EXPECT_EQ(SXAudioFile::writeIn(BaseDirectory::documents, "take1.wav", settings)->url(),
              scratch.path() / "docs" / "take1.wav.caf");
}

TEST_F(AudioFileTest, EmptyFilesAreRefusedWithTheFileCreationError)
{
    auto settings = audioSettings(SXSettings::audioFormat());
    // Differs from the accepted settings only in depth and sample type, so the refusal has no
    // other cause.
    auto twelveBits = settings;
    twelveBits[AVLinearPCMBitDepthKey] = 12;
    twelveBits[AVLinearPCMIsFloatKey] = false;
    struct Case {
        const char *what;
        BaseDirectory base;
        const char *name;
        AVAudioSettings settings;
        const char *log; // null: nothing logged
    };
    const Case cases[] = {
        {"missing sub-folder", BaseDirectory::documents, "none/take", settings, nullptr},
        {"resources", BaseDirectory::resources, "take", settings, nullptr},
        {"settings the platform refuses", BaseDirectory::temp, "take", twelveBits,
         "Couldn't create an SXAudioFile "},
    };
    for (const auto &c : cases) {
        capture.clear();
        EXPECT_TRUE(isFileCreationError(sxtest::thrownError([&] {
            SXAudioFile::writeIn(c.base, c.name, c.settings);
        }))) << c.what;
        // Checks both directions: the first two cases must leave the log empty, the last must not.
        EXPECT_EQ(capture.messages().empty(), c.log == nullptr) << c.what;
        if (c.log) {
            EXPECT_TRUE(logged(c.log)) << c.what;
        }
    }
}

TEST_F(AudioFileTest, FloatListsBecomeAFileAtTheEngineRate)
{
    const Channels two = {{0.5f, -0.25f, 0.125f, 1.0f}, {0.0f, 0.75f, -1.0f, 0.1f}};
    const auto written = SXAudioFile::createFileFromFloats(two, BaseDirectory::temp, "t");
    EXPECT_EQ(written->url(), temp() / "t.caf");
    const auto file = openFile(written->url());
    EXPECT_EQ(samplesCount(*file), 4);
    EXPECT_EQ(channelCount(*file), 2u);
    EXPECT_EQ(sampleRate(*file), 44100.0);
    // Exact equality needs float storage: 1.0 lies just outside the range of signed integer
    // samples.
    EXPECT_EQ(file->floatChannelData(), two);

    // Must follow the checks above, which expect the 44100 rate.
    SXSettings::setSampleRate(48000.0);
    // The first list sets the frame count, here 2, so the 0.9 in the second list is dropped.
    const Channels three = {{0.1f, 0.2f}, {0.3f, 0.4f, 0.9f}, {0.5f, 0.6f}};
    const auto threeFile =
        openFile(SXAudioFile::createFileFromFloats(three, BaseDirectory::temp, "three")->url());
    EXPECT_EQ(channelCount(*threeFile), 3u);
    EXPECT_EQ(sampleRate(*threeFile), 48000.0);
    EXPECT_EQ(threeFile->floatChannelData(), (Channels{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}}))
        << "samples beyond the first list's length are left out";

    // No lists at all, or a later list shorter than the first (1 sample against 2), is refused
    // rather than padded.
    for (const Channels &bad : {Channels{}, Channels{{0.1f, 0.2f}, {0.3f}}}) {
        EXPECT_TRUE(isFileCreationError(sxtest::thrownError(
            [&] { SXAudioFile::createFileFromFloats(bad, BaseDirectory::temp, "bad"); })));
    }
}

TEST_F(AudioFileTest, SilentFilesHoldZerosOfTheAskedLength)
{
    // Zero is a valid length; only a negative one is refused below.
    const auto none = SXAudioFile::silent(0, BaseDirectory::temp, "s0");
    EXPECT_EQ(samplesCount(*none), 0);
    EXPECT_EQ(channelCount(*none), SXSettings::channelCount());
    EXPECT_EQ(none->framePosition(), 0);

    const auto second = SXAudioFile::silent(44100, BaseDirectory::temp, "s1");
    EXPECT_EQ(samplesCount(*second), 44100);
    EXPECT_EQ(channelCount(*second), 2u);
    EXPECT_EQ(second->maxLevel(), SXAudioFile::silenceLevel);

    EXPECT_TRUE(isFileCreationError(
        sxtest::thrownError([&] { SXAudioFile::silent(-1, BaseDirectory::temp, "neg"); })));
    EXPECT_TRUE(logged("ERROR SXAudioFile: cannot create silent SXAUdioFile with negative samples count"));
    EXPECT_FALSE(std::filesystem::exists(temp() / "neg.caf"));
}

TEST_F(AudioFileTest, FilesAreFoundByNameAndMadeFromBuffers)
{
    writeFile(resources() / "kick.wav", {{0.5f, 0.25f}});
    EXPECT_EQ(SXAudioFile::readFileName("kick.wav", BaseDirectory::resources)->floatChannelData(),
              (Channels{{0.5f, 0.25f}}));
    EXPECT_TRUE(isFileCreationError(
        sxtest::thrownError([&] { SXAudioFile::readFileName("snare.wav", BaseDirectory::resources); })));
    // The same missing name gives a different error domain by base directory: a platform error
    // here, the file creation error for resources.
    EXPECT_EQ(
        sxtest::thrownError([&] { SXAudioFile::readFileName("snare.wav", BaseDirectory::temp); }).domain(),
        NSOSStatusErrorDomain);

    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 3000);
    buffer->setFrameLength(3000);
    // A negative peak in the second channel, so findPeak has to go by magnitude and look past the
    // first channel.
    buffer->floatChannelData()[1][2500] = -0.7f;
    const auto written = SXAudioFile::fromAVAudioPCMBuffer(*buffer, BaseDirectory::temp, "b");
    const auto file = openFile(written->url());
    EXPECT_EQ(samplesCount(*file), 3000);
    EXPECT_EQ(file->floatChannelData()->at(1)[2500], -0.7f);
    // The peak is at frame 2500 but the answer is frame 2048 in seconds, about 0.046: a coarser
    // position at or before the peak, not the exact sample.
    EXPECT_EQ(SXAudioFile::findPeak(*buffer), 2048.0 / 44100.0);
    // This buffer's frame length is never set, and its peak time is 0.
    EXPECT_EQ(SXAudioFile::findPeak(*AVAudioPCMBuffer::make(SXSettings::audioFormat(), 4)), 0.0);

    // One channel does not match the two of the engine format, and the platform's own error
    // reaches the caller after being logged.
    auto mono = AVAudioPCMBuffer::make(AVAudioFormat(44100.0, 1), 10);
    mono->setFrameLength(10);
    EXPECT_EQ(sxtest::thrownError([&] {
                  SXAudioFile::fromAVAudioPCMBuffer(*mono, BaseDirectory::temp, "m");
              }).domain(),
              NSOSStatusErrorDomain);
    EXPECT_TRUE(logged("ERROR SXAudioFile: cannot writeFromBuffer Error: "));
}
