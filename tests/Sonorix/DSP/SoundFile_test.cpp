#include "Sonorix/DSP/SoundFile.hpp"

#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using sxtest::wavChunk;
using sxtest::wavFile;
using sxtest::wavNumber;

/// The body of a mono 16-bit PCM format at 44.1 kHz.
std::string formatBody(bool bigEndian = false)
{
    return wavNumber(1, 2, bigEndian) + wavNumber(1, 2, bigEndian) + wavNumber(44100, 4, bigEndian) +
           wavNumber(88200, 4, bigEndian) + wavNumber(2, 2, bigEndian) + wavNumber(16, 2, bigEndian);
}

const std::string kSound(8, '\x10'); // four frames

/// The file's bytes, read as a file is, counting the reads.
struct Bytes {
    std::string bytes;
    int reads = 0;
    sp::ReadAt reader()
    {
        return [this](std::uint64_t offset, unsigned char *out, std::size_t count) {
            ++reads;
            if (offset >= bytes.size()) {
                return std::size_t(0);
            }
            const std::size_t n = std::min<std::size_t>(count, bytes.size() - offset);
            std::memcpy(out, bytes.data() + offset, n);
            return n;
        };
    }
};

std::optional<std::variant<sp::WaveLayout, std::string>> walk(const std::string &bytes)
{
    Bytes file{bytes};
    return sp::walkWave(file.reader(), bytes.size());
}

} // namespace

// Where the walk finds a file's format and sound: by each chunk's size and pad byte, a byte off
// where a writer slipped, never inside another chunk; to the end of the file for a sound whose
// size tells nothing or claims more than the file holds.
TEST(WaveWalk, FindsTheFormatAndTheSoundAsATolerantReaderDoes)
{
    const std::string format = wavChunk("fmt ", formatBody());
    const std::string sound = wavChunk("data", kSound);
    const std::uint64_t header = 12 + format.size() + 8; // where the sound begins, in the plainest file
    const std::string ds64 = wavChunk("ds64", wavNumber(0, 8) + wavNumber(8, 8) + wavNumber(4, 8) +
                                                  wavNumber(1) + "JUNK" + wavNumber(10, 8));
    struct Case {
        const char *what;
        std::string bytes;
        std::uint64_t offset;
        std::uint64_t held;
        std::optional<std::uint64_t> claimed;
        sp::WaveForm form = sp::WaveForm::riff;
    };
    const std::string never = "data" + wavNumber(0) + kSound + kSound;
    const Case cases[] = {
        {"the plainest file", wavFile("RIFF", format + sound), header, 8, 8},
        {"big-endian",
         wavFile("RIFX", wavChunk("fmt ", formatBody(true), true) + wavChunk("data", kSound, true)), header,
         8, 8, sp::WaveForm::rifx},
        {"the format after the sound, past a LIST",
         wavFile("RIFF", sound + wavChunk("LIST", "INFOx") + format), 20, 8, 8},
        {"an odd chunk with no pad byte", wavFile("RIFF", format + "JUNK" + wavNumber(3) + "abc" + sound),
         header + 11, 8, 8},
        {"an odd chunk with no pad byte, then another",
         wavFile("RIFF", format + "JUNK" + wavNumber(3) + "abc" + wavChunk("bext", "12") + sound),
         header + 21, 8, 8},
        {"a pad byte counted twice",
         wavFile("RIFF", format + wavChunk("JUNK", "abc") + std::string(1, '\0') + sound), header + 13, 8, 8},
        {"a LIST whose entry runs past it",
         wavFile("RIFF", format + wavChunk("LIST", "INFOINAM" + wavNumber(0xFFFFFFF0)) + sound), header + 20,
         8, 8},
        {"a never-closed file", "RIFF" + wavNumber(8) + "WAVE" + format + never, header, 16, std::nullopt},
        // Its first bytes look like a chunk's name, but no such chunk fits in the file.
        {"a never-closed file whose sound begins like a chunk",
         "RIFF" + wavNumber(4 + format.size() + 8 + 1008) + "WAVE" + format + "data" + wavNumber(0) + "LIST" +
             wavNumber(0xFFFFFF00) + std::string(1000, '\x10'),
         header, 1008, std::nullopt},
        {"a streamed file",
         "RIFF" + wavNumber(0xFFFFFFFF) + "WAVE" + format + "data" + wavNumber(0xFFFFFFFF) + kSound, header,
         8, std::nullopt},
        {"a sound claiming more than the file", wavFile("RIFF", format + "data" + wavNumber(4096) + kSound),
         header, 8, 4096},
        // A closed file's empty sound is empty, whatever follows it; a never-closed one's runs on.
        {"a closed file: an empty sound, then a LIST",
         wavFile("RIFF",
                 format + "data" + wavNumber(0) + wavChunk("LIST", "INFOINAM" + wavNumber(4) + "take")),
         header, 0, 0},
        {"a closed RF64: ds64 claims no sound, a LIST follows",
         "RF64" + wavNumber(0xFFFFFFFF) + "WAVE" +
             wavChunk("ds64", wavNumber(4 + 36 + format.size() + 8 + 24, 8) + wavNumber(0, 8) +
                                  wavNumber(0, 8) + wavNumber(0)) +
             format + "data" + wavNumber(0xFFFFFFFF) + wavChunk("LIST", "INFOINAM" + wavNumber(4) + "take"),
         12 + 36 + format.size() + 8, 0, 0, sp::WaveForm::rf64},
        {"a never-closed file whose form's size is 0",
         "RIFF" + wavNumber(0) + "WAVE" + format + "data" + wavNumber(0) + wavChunk("LIST", "INFO"), header,
         12, std::nullopt},
        {"RF64: ds64 gives the sound's size and a JUNK's",
         "RF64" + wavNumber(0xFFFFFFFF) + "WAVE" + ds64 + "JUNK" + wavNumber(0xFFFFFFFF) +
             std::string(10, 'j') + format + "data" + wavNumber(0xFFFFFFFF) + kSound + "JUNK" + wavNumber(0),
         12 + ds64.size() + 18 + format.size() + 8, 8, 8, sp::WaveForm::rf64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto walked = walk(c.bytes);
        ASSERT_TRUE(walked);
        ASSERT_TRUE(std::holds_alternative<sp::WaveLayout>(*walked)) << std::get<std::string>(*walked);
        const auto &layout = std::get<sp::WaveLayout>(*walked);
        EXPECT_EQ(layout.form, c.form);
        EXPECT_EQ(layout.format, c.form == sp::WaveForm::rifx ? formatBody(true) : formatBody());
        EXPECT_EQ(layout.soundOffset, c.offset);
        EXPECT_EQ(layout.soundBytes, c.held);
        EXPECT_EQ(layout.claimedBytes, c.claimed);
    }
}

TEST(WaveWalk, SaysWhatIsMissingAndTakesNoOtherFileForAWave)
{
    const std::string format = wavChunk("fmt ", formatBody());
    const std::string sound = wavChunk("data", kSound);
    const struct {
        const char *what;
        std::string bytes;
        const char *fault;
    } cases[] = {
        {"no sound", wavFile("RIFF", format + wavChunk("LIST", "INFO")), "it has no sound chunk"},
        {"no format", wavFile("RIFF", wavChunk("fact", wavNumber(4)) + sound), "it has no format chunk"},
        {"the sound inside a LIST", wavFile("RIFF", format + wavChunk("LIST", "INFO" + sound)),
         "it has no sound chunk"},
        {"a chunk that steps into the sound",
         wavFile("RIFF", format + "JUNK" + wavNumber(12) + "abcd" + sound),
         "its chunks do not lead to its sound"},
        {"cut short before the sound", wavFile("RIFF", format + sound).substr(0, 12 + format.size() + 4),
         "it is cut short: it ends before its sound begins"},
        {"a chunk that runs past the end", wavFile("RIFF", format + "JUNK" + wavNumber(1000) + kSound),
         "it is cut short: it ends before its sound begins"},
        {"a format chunk of more than 64 KB",
         wavFile("RIFF", wavChunk("fmt ", std::string(65537, '\0')) + sound),
         "its format chunk is larger than 64 KB"},
    };
    for (const auto &c : cases) {
        const auto walked = walk(c.bytes);
        ASSERT_TRUE(walked) << c.what;
        ASSERT_TRUE(std::holds_alternative<std::string>(*walked)) << c.what;
        EXPECT_EQ(std::get<std::string>(*walked), c.fault) << c.what;
    }
    for (const std::string &other :
         {"FORM" + wavNumber(4, 4, true) + "AIFF", wavFile("RIFF", "AVI ").replace(8, 4, "AVI "),
          std::string("fLaC") + std::string(8, '\0'), std::string("RIFF")}) {
        EXPECT_FALSE(walk(other)) << other;
    }
}

// A file cut while it is walked holds fewer bytes than its size said: each read that comes back
// short ends the walk there, wherever it falls.
TEST(WaveWalk, AReadShorterThanTheFilePromisedIsCutShort)
{
    const std::string format = wavChunk("fmt ", formatBody());
    const std::string whole = wavFile("RIFF", format + wavChunk("data", std::string(44, '\x11')));
    std::string junk;
    for (int i = 0; i < 10'000; ++i) {
        junk += "JUNK" + wavNumber(0);
    }
    const struct {
        const char *what;
        std::string bytes;
        std::size_t read; ///< of them, what the reads find
    } cases[] = {
        {"JUNK first, cut after it",
         wavFile("RIFF", wavChunk("JUNK", "abcd") + format + wavChunk("data", std::string(44, '\x11'))), 24},
        {"fmt first, cut after it", whole, 12 + format.size()},
        {"a cut at a name", whole, 12 + format.size() + 2},
        {"a cut inside a block", wavFile("RIFF", format + junk + wavChunk("data", kSound)), 70'000},
        {"a cut inside the format", whole, 12 + 8 + 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file{c.bytes.substr(0, c.read)};
        const auto walked = sp::walkWave(file.reader(), c.bytes.size());
        ASSERT_TRUE(walked);
        ASSERT_TRUE(std::holds_alternative<std::string>(*walked));
        EXPECT_EQ(std::get<std::string>(*walked), "it is cut short: it ends before its sound begins");
    }
}

// A million empty chunks before the sound are walked a block at a time, not a read each.
TEST(WaveWalk, ReadsTheFileInLargeBlocks)
{
    std::string junk;
    for (int i = 0; i < 1'000'000; ++i) {
        junk += "JUNK" + wavNumber(0);
    }
    Bytes file{wavFile("RIFF", wavChunk("fmt ", formatBody()) + junk + wavChunk("data", kSound))};
    const auto walked = sp::walkWave(file.reader(), file.bytes.size());
    ASSERT_TRUE(walked && std::holds_alternative<sp::WaveLayout>(*walked));
    EXPECT_EQ(std::get<sp::WaveLayout>(*walked).soundOffset, file.bytes.size() - kSound.size());
    EXPECT_LT(file.reads, 200) << "8 MB of chunks";
}

// The file library reads the header written for it and the sound where it lies: frames, seeks
// and values as in the plain file, whatever else the outside file holds.
TEST(SoundFile, TheFileLibraryReadsTheSoundThroughAHeaderOfOurOwn)
{
    sxtest::ScratchFolder folder;
    std::string samples;
    for (int i = 0; i < 1000; ++i) {
        samples += wavNumber(std::uint16_t(i * 16), 2);
    }
    const auto path = folder.path() / "chunky.wav";
    sxtest::writeBytes(path,
                       wavFile("RIFF", wavChunk("JUNK", std::string(333, 'j')) + wavChunk("data", samples) +
                                           sxtest::wavsThatHangTheFileLibrary()[4].second.substr(12 + 24) +
                                           wavChunk("fmt ", formatBody())));
    SF_INFO info{};
    std::string error;
    const auto sound = sp::SoundFile::open(path.c_str(), info, error);
    ASSERT_TRUE(sound) << error;
    ASSERT_TRUE(sound->wave());
    EXPECT_EQ(info.frames, 1000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 44100);
    short values[4] = {};
    ASSERT_TRUE(sound->seek(998));
    EXPECT_EQ(sound->read(values, 4), 2);
    EXPECT_EQ(values[0], 998 * 16);
    EXPECT_EQ(values[1], 999 * 16);
    ASSERT_TRUE(sound->seek(0));
    EXPECT_EQ(sound->read(values, 2), 2);
    EXPECT_EQ(values[1], 16);

    // Another format goes to the library as it is; what is no sound file says why.
    const auto aiff = folder.path() / "sine.aiff";
    SF_INFO written{0, 8000, 1, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0, 0};
    SNDFILE *writer = sf_open(aiff.c_str(), SFM_WRITE, &written);
    sf_writef_short(writer, values, 2);
    sf_close(writer);
    EXPECT_TRUE(sp::SoundFile::open(aiff.c_str(), info, error)) << error;
    EXPECT_FALSE(sp::SoundFile::open((folder.path() / "absent.wav").c_str(), info, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(sp::SoundFile::open(folder.path().c_str(), info, error));
    EXPECT_EQ(error, "it is not a regular file");
}

// The library is never handed a short last block, which its NMS ADPCM decoder zero-fills past
// its buffer: the sound is padded with zeros to whole blocks, its count of frames the file's.
TEST(SoundFile, TheFileLibraryIsHandedWholeBlocks)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "nms.wav";
    sxtest::writeBytes(path, sxtest::filesClaimingMoreThanTheirBytes()[0].second);
    SF_INFO info{};
    std::string error;
    const auto sound = sp::SoundFile::open(path.c_str(), info, error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(info.frames, 160); // one block
    std::vector<float> samples(400);
    EXPECT_EQ(sf_readf_float(sound->get(), samples.data(), 400), 160);
    std::string log(8192, '\0');
    sf_command(sound->get(), SFC_GET_LOG_INFO, log.data(), int(log.size()));
    // Reading on past the last block finds nothing, which is no short block.
    for (std::size_t at = log.find("short read ("); at != std::string::npos; at = log.find("short read (", at + 1)) {
        EXPECT_EQ(log.compare(at, 14, "short read (0 "), 0) << log.c_str();
    }
}

// The virtual file the library reads through: a seek by any 64-bit value from any origin lands
// inside the bytes (at their end, where it would pass it) or fails and stays put; a read copies
// no more than lies between the position and the end.
TEST(VirtualFile, EveryOffsetLandsInsideTheBytesOrFails)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "bytes";
    sxtest::writeBytes(path, std::string(100, 'f'));
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    constexpr sf_count_t kLength = 8 + 100, kAt = 50; // a header of 8, then the file
    const sf_count_t kMin = std::numeric_limits<sf_count_t>::min(),
                     kMax = std::numeric_limits<sf_count_t>::max();
    const struct {
        sf_count_t offset;
        int whence;
        sf_count_t lands; ///< -1: fails
    } cases[] = {
        {kMin, SEEK_SET, -1},
        {kMin, SEEK_CUR, -1},
        {kMin, SEEK_END, -1},
        {kMax, SEEK_SET, kLength},
        {kMax, SEEK_CUR, kLength},
        {kMax, SEEK_END, kLength},
        {-1, SEEK_SET, -1},
        {-1, SEEK_CUR, kAt - 1},
        {-1, SEEK_END, kLength - 1},
        {kLength, SEEK_SET, kLength},
        {kLength, SEEK_CUR, kLength},
        {kLength, SEEK_END, kLength},
        {kLength + 1, SEEK_SET, kLength},
        {-kLength, SEEK_END, 0},
        {-kLength - 1, SEEK_END, -1},
        {-kAt, SEEK_CUR, 0},
        {-kAt - 1, SEEK_CUR, -1},
        {0, 7, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " from " + std::to_string(c.whence));
        sp::VirtualFile file(descriptor, "HEADER!!", 0, 100, 100);
        ASSERT_EQ(file.seek(kAt, SEEK_SET), kAt);
        EXPECT_EQ(file.seek(c.offset, c.whence), c.lands);
        const sf_count_t at = c.lands < 0 ? kAt : c.lands;
        EXPECT_EQ(file.tell(), at);
        std::string bytes(200, '?');
        EXPECT_EQ(file.read(bytes.data(), sf_count_t(bytes.size())), kLength - at);
        EXPECT_EQ(bytes.substr(std::size_t(kLength - at)),
                  std::string(std::size_t(200 - (kLength - at)), '?'));
        EXPECT_FALSE(file.cut());
    }
    ::close(descriptor);
}

// Past the file's own bytes the library reads the zeros that make a last block whole; a read
// that finds fewer bytes of the file than it held at open ends where they end, and nothing of the
// file is read from then on.
TEST(VirtualFile, AFileShorterThanItWasIsCut)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "bytes";
    sxtest::writeBytes(path, std::string(100, 'f'));
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    sp::VirtualFile file(descriptor, "H", 90, 10, 16);
    std::string bytes(40, '?');
    EXPECT_EQ(file.read(bytes.data(), 40), 17);
    EXPECT_EQ(bytes.substr(0, 17), "H" + std::string(10, 'f') + std::string(6, '\0'));
    std::filesystem::resize_file(path, 95);
    file.seek(0, SEEK_SET);
    EXPECT_EQ(file.read(bytes.data(), 40), 6);
    EXPECT_EQ(bytes.substr(0, 6), "H" + std::string(5, 'f'));
    EXPECT_TRUE(file.cut());
    EXPECT_EQ(file.read(bytes.data(), 40), 0) << "no zeros after the cut";
    file.seek(0, SEEK_SET);
    EXPECT_EQ(file.read(bytes.data(), 1), 1) << "the header is ours";
    EXPECT_EQ(file.read(bytes.data(), 2), 0);
    ::close(descriptor);
}

// A header may claim more frames than the sound's bytes can hold: the count is no more than
// they hold in the file's encoding, so no reader decodes nothing for long.
TEST(SoundFile, CountsNoMoreFramesThanTheEncodingCanHold)
{
    sxtest::ScratchFolder folder;
    const auto files = sxtest::filesClaimingMoreThanTheirBytes();
    const auto &[name, bytes] = files[1];
    SCOPED_TRACE(name);
    const auto path = folder.path() / "claims.wav";
    sxtest::writeBytes(path, bytes);
    SF_INFO info{};
    std::string error;
    const auto sound = sp::SoundFile::open(path.c_str(), info, error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_GSM610);
    EXPECT_LE(info.frames, sf_count_t(bytes.size() * 5 + 8192))
        << "GSM 6.10: 320 frames in 65 bytes, and a few blocks";
    EXPECT_GT(info.frames, 0);
}
