/*
 * Tests what SXAudioFile reads and the helpers around it: the cached buffer, channel lists and
 * peak level, values derived from format and name, MIME types, base directories and temp cleaning.
 * Contents are read on first request and then kept, so the order of getters and setters matters in
 * the caching test. Failure takes several forms, among them a null buffer, an empty optional, a
 * thrown NSError and a log line, and the tests pin down which one applies where.
 */
#include "AudioFileFixture.hpp"

#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"

#include <cmath>
#include <fstream>

namespace {
// The channels differ only in sign, so swapped or still interleaved samples would fail the
// comparison.
const SXAudioFile::FloatChannelData stereoRamp = {{0.1f, 0.2f, 0.3f, 0.4f}, {-0.1f, -0.2f, -0.3f, -0.4f}};
}

TEST_F(AudioFileTest, FloatChannelDataIsDeinterleavedWhateverTheBufferLayout)
{
    const auto url = writeFile(scratch.path() / "s.caf", stereoRamp);
    EXPECT_EQ(openFile(url)->floatChannelData(), stereoRamp);
    // The same file with an interleaved float buffer; the lists must still come out one per
    // channel.
    SXAudioFile interleaved(forReading, url, AVAudioCommonFormat::pcmFormatFloat32, true);
    EXPECT_EQ(interleaved.floatChannelData(), stereoRamp);
    SXAudioFile integers(forReading, url, AVAudioCommonFormat::pcmFormatInt16, false);
    // Channel lists are given only for float buffers. With an Int16 processing format there are
    // none, although the buffer itself is read with its 4 frames.
    EXPECT_EQ(integers.floatChannelData(), std::nullopt);
    ASSERT_TRUE(integers.pcmBuffer());
    EXPECT_EQ(integers.pcmBuffer()->frameLength(), 4u);
}

TEST_F(AudioFileTest, ReadsTheFileOnceAndKeepsWhatItRead)
{
    auto file = openFile(writeFile(scratch.path() / "s.caf", stereoRamp));
    const auto buffer = file->pcmBuffer();
    EXPECT_EQ(file->framePosition(), 4) << "the whole file was read";
    // Getting the same pointer again shows that the second call is answered from what was kept and
    // not by another read.
    EXPECT_EQ(file->pcmBuffer(), buffer);
    EXPECT_EQ(file->floatChannelData(), stereoRamp);
    // Asked for before the buffer is replaced, so that both the lists and the level are already
    // cached by then.
    const float level = file->maxLevel();

    auto other = AVAudioPCMBuffer::make(file->processingFormat(), 1);
    file->setPCMBuffer(other);
    EXPECT_EQ(file->pcmBuffer(), other);
    EXPECT_EQ(file->floatChannelData(), stereoRamp) << "assigning a buffer keeps the cached lists";
    EXPECT_EQ(file->maxLevel(), level);
    file->setFloatChannelData(std::nullopt);
    // An assigned nullopt counts as a value: the getter returns it and does not build the lists
    // again.
    EXPECT_EQ(file->floatChannelData(), std::nullopt);
    file->setMaxLevel(-3.0f);
    EXPECT_EQ(file->maxLevel(), -3.0f);
}

TEST_F(AudioFileTest, MaxLevelIsThePeakInDecibelsOrTheSilenceMark)
{
    struct Case {
        const char *what;
        Channels channels;
        float level;
    };
    // The level is 20 * log10 of the highest magnitude in any channel: 0.5 gives -6.0206 and 1.0
    // gives 0. The cases without a signal expect 2^-126, the smallest normal float, and not the
    // minus infinity a logarithm of zero would give.
    const Case cases[] = {
        {"empty", {{}, {}}, std::ldexp(1.0f, -126)},
        {"zeros", {{0, 0, 0}, {0, 0, 0}}, std::ldexp(1.0f, -126)},
        {"a -0.5 peak", {{0.2f, -0.5f, 0.24f}, {0.1f, 0, 0}}, -6.0206f},
        {"full scale in the second channel", {{0.2f}, {1.0f}}, 0.0f},
    };
    for (const auto &c : cases) {
        auto file = openFile(writeFile(scratch.path() / "l.caf", c.channels));
        EXPECT_NEAR(file->maxLevel(), c.level, 1e-4) << c.what;
        if (c.level < -100.0f) {
            EXPECT_EQ(file->maxLevel(), SXAudioFile::silenceLevel) << c.what;
        }
    }
}

TEST_F(AudioFileTest, AFailedReadGivesNoBufferAndIsLogged)
{
    const auto url = writeFile(scratch.path() / "cut.wav", {std::vector<float>(4000, 0.5f)}, 44100.0, 16);
    auto file = openFile(url);
    // Cut the file under the open object: its header promises frames that are gone.
    std::filesystem::resize_file(url, 200);

    EXPECT_EQ(file->pcmBuffer(), nullptr);
    EXPECT_TRUE(logged("Cannot readIntBuffer "));
    EXPECT_EQ(file->floatChannelData(), std::nullopt);
    // The level getter answers a failed read just as it answers silence, so the null buffer or the
    // log is needed to tell the two apart.
    EXPECT_EQ(file->maxLevel(), SXAudioFile::silenceLevel);
    const NSError error = sxtest::thrownError([&] { file->normalized(BaseDirectory::temp, "n", 0.0f); });
    EXPECT_EQ(error.domain(), NSOSStatusErrorDomain) << "the read error, not a silent result";
}

TEST_F(AudioFileTest, DerivedValuesComeFromTheFileAndItsName)
{
    std::filesystem::create_directories(scratch.path() / "Samples");
    const auto url = writeFile(scratch.path() / "Samples" / "Piano C4.aif", {std::vector<float>(22050, 0.0f)},
                               44100.0, 16);
    const auto file = openFile(url);
    EXPECT_EQ(samplesCount(*file), 22050);
    EXPECT_EQ(sampleRate(*file), 44100.0);
    EXPECT_EQ(channelCount(*file), 1u);
    // 22050 frames at 44100 per second.
    EXPECT_EQ(duration(*file), 0.5);
    EXPECT_FALSE(standard(*file));
    EXPECT_EQ(commonFormatString(*file), "PCMFormatInt16");
    EXPECT_EQ(fileName(*file), "Piano C4");
    EXPECT_EQ(fileNamePlusExtension(*file), "Piano C4.aif");
    EXPECT_EQ(fileExt(*file), "aif");
    EXPECT_EQ(directoryPath(*file), scratch.path() / "Samples");
    const std::string text = description(*file);
    // Leaves out the first line; what follows the first line break must be the format's own
    // description. Without a line break, npos + 1 wraps to 0 and the whole text would be compared.
    EXPECT_EQ(text.substr(text.find('\n') + 1), file->fileFormat().description());

    const auto floats = openFile(writeFile(scratch.path() / "f.caf", stereoRamp));
    EXPECT_EQ(commonFormatString(*floats), "PCMFormatFloat32");

    struct Name {
        const char *value;
        AVAudioCommonFormat format;
    };
    const Name names[] = {{"OtherFormat", AVAudioCommonFormat::otherFormat},
                          {"PCMFormatFloat32", AVAudioCommonFormat::pcmFormatFloat32},
                          {"PCMFormatFloat64", AVAudioCommonFormat::pcmFormatFloat64},
                          {"PCMFormatInt16", AVAudioCommonFormat::pcmFormatInt16},
                          {"PCMFormatInt32", AVAudioCommonFormat::pcmFormatInt32}};
    for (const auto &n : names) {
        EXPECT_EQ(describe(n.format), n.value);
    }
}

TEST_F(AudioFileTest, MimeTypeFollowsTheExtensionInAnyCase)
{
    const auto source = writeFile(scratch.path() / "source.wav", stereoRamp);
    struct Case {
        const char *name;
        std::optional<std::string> type;
    };
    // An extension that has no type here, or no extension at all, gives nullopt and not an empty
    // string or a general type.
    const Case cases[] = {
        {"Take1.WAV", "audio/wav"}, {"x.caf", "audio/x-caf"},      {"x.aif", "audio/aiff"},
        {"x.aiff", "audio/aiff"},   {"x.aifc", "audio/aiff"},      {"x.m4r", "audio/x-m4r"},
        {"x.m4a", "audio/x-m4a"},   {"x.mp4", "audio/mp4"},        {"x.m2a", "audio/mpeg"},
        {"x.mp2", "audio/mpeg"},    {"x.aac", "audio/aac"},        {"x.mp3", "audio/mpeg3"},
        {"x.flac", std::nullopt},   {"noextension", std::nullopt},
    };
    for (const auto &c : cases) {
        // The content decides how a file is read, so one WAV file stands under every name.
        const auto url = scratch.path() / c.name;
        // copy_file throws if the target exists, so the names must differ from each other and from
        // source.wav, even where the file system ignores case.
        std::filesystem::copy_file(source, url);
        EXPECT_EQ(mimeType(*openFile(url)), c.type) << c.name;
    }
}

TEST_F(AudioFileTest, BaseDirectoriesResolveNamesOrRefuse)
{
    // The temp path already ends in a slash and takes the name directly, while the documents path
    // below needs one in between.
    EXPECT_EQ(create(BaseDirectory::temp, "a.caf", true), NSTemporaryDirectory() + "a.caf");
    EXPECT_EQ(NSTemporaryDirectory(), (scratch.path() / "tmp").string() + "/");
    EXPECT_EQ(create(BaseDirectory::documents, "sub/b.caf", false),
              (scratch.path() / "docs").string() + "/sub/b.caf");
    // A resource resolves only if it exists, so it is created first; its content plays no part.
    std::ofstream(resources() / "kick.wav") << "x";
    EXPECT_EQ(create(BaseDirectory::resources, "kick.wav", false), (resources() / "kick.wav").string());

    struct Refusal {
        const char *what;
        BaseDirectory base;
        const char *name;
        bool write;
    };
    // kick.wav exists by now, so the first refusal is due to the write flag alone. Refusals of
    // resources stay out of the log, and only the custom directory adds a line.
    const Refusal refusals[] = {
        {"a resource to write", BaseDirectory::resources, "kick.wav", true},
        {"a missing resource", BaseDirectory::resources, "snare.wav", false},
        {"a custom directory", BaseDirectory::custom, "a.caf", false},
    };
    for (const auto &r : refusals) {
        capture.clear();
        EXPECT_TRUE(isFileCreationError(sxtest::thrownError([&] { create(r.base, r.name, r.write); })))
            << r.what;
        const bool custom = r.base == BaseDirectory::custom;
        EXPECT_EQ(capture.messages().size(), custom ? 1u : 0u) << r.what;
        EXPECT_EQ(logged("SXAudioFile: custom directory not implemented"), custom) << r.what;
    }
}

TEST_F(AudioFileTest, CleaningTheTempDirectoryDeletesOnlyAudioFiles)
{
    // The single byte is no valid audio, so deletion goes by the name alone. "A.WAV" shows that
    // the case of the extension does not matter.
    for (const char *name : {"A.WAV", "b.caf", "c.aiff", "d.txt"}) {
        std::ofstream(temp() / name) << "x";
    }
    // A folder with an audio extension must survive, as only files are to be deleted.
    std::filesystem::create_directories(temp() / "folder.wav");
    cleanTempDirectory();
    EXPECT_FALSE(std::filesystem::exists(temp() / "A.WAV"));
    EXPECT_FALSE(std::filesystem::exists(temp() / "b.caf"));
    // .aiff is left alone, so cleaning covers fewer extensions than mimeType() knows.
    EXPECT_TRUE(std::filesystem::exists(temp() / "c.aiff"));
    EXPECT_TRUE(std::filesystem::exists(temp() / "d.txt"));
    EXPECT_TRUE(std::filesystem::exists(temp() / "folder.wav"));
    EXPECT_TRUE(logged("\"A.WAV\" deleted."));
    // The total counts what was really removed, leaving out the folder and the kept files.
    EXPECT_TRUE(logged(":2 files deleted"));
}
