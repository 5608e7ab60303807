/*
 * Takes tables to and from audio files in both directions: building one from an open file or
 * straight from a URL, and writing one out as a .caf file. The fixture turns logging on after the
 * base set-up, because the failure tests read the captured log. Files carry points only, so type
 * and phase are expected back as sine and 0 whatever the written table had.
 */
#include "Sonorix/Internals/AudioFile/AudioFileFixture.hpp"

#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/SXTable.hpp"

#include <cmath>
#include <fstream>

namespace {

// A ramp with an odd value mixed in, so a shifted or rescaled copy shows.
std::vector<float> testPoints(std::size_t n, float scale)
{
    std::vector<float> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The ramp repeats every 97 points, which does not divide 2048; at scale 1 it runs from
        // -0.5 up to 96/97 - 0.5, about 0.49.
        points[i] = scale * (static_cast<float>(i % 97) / 97.0f - 0.5f);
    }
    return points;
}

class SXTableAudioFileTest : public AudioFileTest {
  protected:
    void SetUp() override
    {
        AudioFileTest::SetUp();
        SXSettings::setEnableLogging(true);
    }
};

} // namespace

TEST_F(SXTableAudioFileTest, TablesTakeTheFirstChannelOfAFile)
{
    const Channels stereo = {testPoints(2048, 1.0f), testPoints(2048, -0.25f)};
    const auto url = writeFile(temp() / "stereo.caf", stereo);

    auto file = openFile(url);
    const SXTable opened(*file);
    EXPECT_EQ(opened.type(), SXTableType::sine);
    EXPECT_EQ(opened.phase(), 0.0f);
    EXPECT_EQ(opened.content(), stereo[0]);

    const auto read = SXTable::fromAudioFile(url);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->content(), stereo[0]);
    EXPECT_EQ(read->type(), SXTableType::sine);
    EXPECT_EQ(read->phase(), 0.0f);
}

TEST_F(SXTableAudioFileTest, AWrittenTableReadsBackUnchanged)
{
    SXTable table(SXTableType::triangle, 0.3f, 1000);
    // This value lies off the triangle, so the comparison below fails if reading refills the table
    // instead of taking the stored points.
    table[7] = 0.123456789f;
    table.writeToAudioFile("wave");

    const auto url = temp() / "wave.caf";
    ASSERT_TRUE(std::filesystem::exists(url));
    auto file = openFile(url);
    EXPECT_EQ(channelCount(*file), 1u);
    EXPECT_EQ(samplesCount(*file), 1000);

    const auto read = SXTable::fromAudioFile(url);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->content(), table.content());
    EXPECT_EQ(read->type(), SXTableType::sine);
    EXPECT_EQ(read->phase(), 0.0f);
}

TEST_F(SXTableAudioFileTest, AnUnreadableFileGivesNoTableAndOneLogLine)
{
    const auto notAudio = temp() / "notes.caf";
    std::filesystem::create_directories(temp());
    std::ofstream(notAudio) << "not an audio file";
    for (const auto &url : {notAudio, temp() / "missing.caf"}) {
        // Cleared on each pass, so the count of 1 belongs to this URL alone.
        capture.clear();
        EXPECT_FALSE(SXTable::fromAudioFile(url));
        EXPECT_EQ(capture.messages().size(), 1u) << url;
    }
}

TEST_F(SXTableAudioFileTest, FilesWithoutFloatSamplesKeepTheSine)
{
    const auto url = writeFile(temp() / "short.caf", {testPoints(64, 1.0f)}, 44100.0, 16);
    // Opened as Int16, the file offers no float channels; the table still takes its length of 64
    // from the file but holds a plain sine.
    auto file = std::make_shared<SXAudioFile>(forReading, url, AVAudioCommonFormat::pcmFormatInt16, false);
    ASSERT_FALSE(file->floatChannelData());
    const SXTable table(*file);
    EXPECT_EQ(table.content(), SXTable(SXTableType::sine, 0.0f, 64).content());
}

TEST_F(SXTableAudioFileTest, AFailedWriteIsLoggedAndPassedOn)
{
    const SXTable table(SXTableType::square, 0.0f, 16);
    // Nothing here creates the folder "missing", so the write fails; the caller must receive the
    // error even though it is also logged.
    const NSError error = sxtest::thrownError([&] { table.writeToAudioFile("missing/wave"); });
    EXPECT_TRUE(isFileCreationError(error)) << error.description();
    EXPECT_TRUE(logged("cannot write to missing/wave"));
}
