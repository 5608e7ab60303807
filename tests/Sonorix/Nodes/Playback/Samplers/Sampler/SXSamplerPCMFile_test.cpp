// PCM sample files (WAV, AIFF) read by the kernel's loader as its WavPack files are: 16-bit
// values kept as integers, others as floats, only as far as a voice can read.

#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include "SamplerTestSupport.hpp"
#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sndfile.h>
#include <string>

using namespace samplertest;

namespace {

struct KernelDeleter {
    void operator()(void *kernel) const { delete static_cast<SXDSPBase *>(kernel); }
};

struct Loaded {
    std::unique_ptr<void, KernelDeleter> dsp{createSXSamplerDSP(2, 44100)};
    SXSamplerDSP &kernel() const { return *static_cast<SXSamplerDSP *>(static_cast<SXDSPBase *>(dsp.get())); }
    const SonorixCore::SampleBuffer *sample() const { return kernel().lookupSample(60, 100); }
};

Loaded load(const std::filesystem::path &path, double secondsRead = 0, bool looping = false, float loopEnd = 0)
{
    Loaded loaded;
    SXSampleFileDescriptor file{wholeKeyboard(60, 261.6f, looping, 0, loopEnd), path.c_str(), secondsRead};
    doSXSamplerLoadPCMFile(loaded.dsp.get(), &file);
    doSXSamplerBuildKeyMap(loaded.dsp.get());
    return loaded;
}

/// Interleaved 16-bit frames as a file of the format (a WAV file by default).
void writeWav16(const std::filesystem::path &path, const std::vector<short> &interleaved, int channels,
                int rate = 44100, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_write_short(file, interleaved.data(), sf_count_t(interleaved.size()));
    sf_close(file);
}

TEST(SXSamplerPCMFile, SixteenBitStereoIsKeptAsItsIntegersInTwoChannels)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "stereo.wav";
    std::vector<short> frames;
    for (int i = 0; i < 5000; ++i) {
        frames.push_back(short(i));      // left rises
        frames.push_back(short(-2 * i)); // right falls twice as fast
    }
    frames[1] = -32768;
    writeWav16(path, frames, 2);
    const Loaded loaded = load(path);
    const auto *sample = loaded.sample();
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->samples16);
    EXPECT_EQ(sample->channelCount, 2);
    EXPECT_EQ(sample->sampleCount, 5000);
    EXPECT_EQ(sample->sampleRate, 44100.0f);
    EXPECT_EQ(sample->frame(1, 0), -1.0f);
    for (int i : {1, 2, 4095, 4096, 4999}) {
        EXPECT_EQ(sample->frame(0, i), float(i) / 32768.0f) << i;
        EXPECT_EQ(sample->frame(1, i), float(-2 * i) / 32768.0f) << i;
    }
}

TEST(SXSamplerPCMFile, FloatFilesAreTakenAsTheyAre)
{
    sxtest::ScratchFolder folder;
    for (const char *name : {"float.wav", "float.aif"}) {
        SCOPED_TRACE(name);
        const auto path = folder.path() / name;
        writeAudioFile(path, {{0.75f, -0.125f, 1e-3f}}, 48000);
        const Loaded loaded = load(path);
        const auto *sample = loaded.sample();
        ASSERT_NE(sample, nullptr);
        EXPECT_FALSE(sample->samples16);
        EXPECT_EQ(sample->sampleRate, 48000.0f);
        EXPECT_EQ(sample->sampleCount, 3);
        EXPECT_EQ(sample->frame(0, 0), 0.75f);
        EXPECT_EQ(sample->frame(0, 1), -0.125f);
        EXPECT_EQ(sample->frame(0, 2), 1e-3f);
    }
}

// 10,000 frames; a voice reaching 0.05 s (2,205 frames) reads whole stretches of 4,096. The
// seconds are the file's own: at 96 kHz 0.05 s is 4,800 frames, at 48 kHz 0.09 s is 4,320.
TEST(SXSamplerPCMFile, OnlyWhatAVoiceCanReachIsRead)
{
    sxtest::ScratchFolder folder;
    std::vector<short> frames(10000);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i] = short(i);
    }
    const struct {
        const char *what;
        double seconds;
        bool looping;
        float loopEnd;
        int frames;
        int rate = 44100;
    } cases[] = {
        {"the whole file", 0, false, 0, 10000},
        {"one stretch", 0.05, false, 0, 4096},
        {"two stretches", 0.1, false, 0, 8192},
        {"past the end", 1.0, false, 0, 10000},
        {"short of the loop's end", 0.05, true, 9000, 4096},
        {"a loop it can pass", 0.05, true, 3000, 10000},
        {"a loop end as a fraction", 0.05, true, 0.5f, 10000},
        {"two stretches at 96 kHz", 0.05, false, 0, 8192, 96000},
        {"two stretches at 48 kHz", 0.09, false, 0, 8192, 48000},
        {"one stretch at 48 kHz", 0.085, false, 0, 4096, 48000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = folder.path() / ("long " + std::to_string(c.rate) + ".wav");
        writeWav16(path, frames, 1, c.rate);
        const Loaded loaded = load(path, c.seconds, c.looping, c.loopEnd);
        const auto *sample = loaded.sample();
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->sampleCount, c.frames);
        EXPECT_EQ(sample->frame(0, c.frames - 1), float(c.frames - 1) / 32768.0f);
    }
}

TEST(SXSamplerPCMFile, FailedOpenIsReportedOnStandardOutputAndLoadsNothing)
{
    sxtest::ScratchFolder folder;
    const auto missing = folder.path() / "missing.wav";
    const auto garbage = folder.path() / "garbage.wav";
    std::ofstream(garbage) << "not a sample file";
    for (const auto &path : {missing, garbage}) {
        testing::internal::CaptureStdout();
        const Loaded loaded = load(path);
        const std::string text = testing::internal::GetCapturedStdout();
        const std::string opening = "Error loading " + path.string() + ": ";
        EXPECT_EQ(text.substr(0, opening.size()), opening) << text;
        EXPECT_GT(text.size(), opening.size() + 1) << "the file library's reason follows";
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(loaded.kernel().loadedSampleCount(), 0u);
    }
}

// Whatever its name, a file is loaded only as the PCM WAV or AIFF it must be, and no header is
// believed beyond what the file can hold: a FLAC header claiming 8 (or 1) channels of 0x7FFFFF00
// frames in 42 bytes asked for 34 (or 4) GB. Each is a failed load with a message, as a file
// that does not open.
TEST(SXSamplerPCMFile, OnlyPCMWavOrAiffLoadsAndNoHeaderIsBelievedPastTheFile)
{
    sxtest::ScratchFolder folder;
    const std::vector<short> frames(64, 1000);
    const auto written = [&](const char *name, int format) {
        const auto path = folder.path() / name;
        writeWav16(path, frames, 1, 44100, format);
        return path;
    };
    const auto raw = [&](const char *name, const std::string &bytes) {
        const auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const struct {
        const char *what;
        std::filesystem::path path;
    } cases[] = {
        {"a FLAC header claiming 8 channels", raw("eight.wav", flacHeaderClaiming(8))},
        {"a FLAC header claiming one channel", raw("mono.wav", flacHeaderClaiming(1))},
        {"a whole FLAC file", written("flac.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_16)},
        {"a CAF file", written("caf.wav", SF_FORMAT_CAF | SF_FORMAT_PCM_16)},
        {"an AU file", written("au.aif", SF_FORMAT_AU | SF_FORMAT_PCM_16)},
        {"an A-law WAV", written("alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        std::optional<Loaded> loaded;
        EXPECT_NO_THROW(loaded.emplace(load(c.path)));
        const std::string text = testing::internal::GetCapturedStdout();
        const std::string opening = "Error loading " + c.path.string() + ": ";
        EXPECT_EQ(text.substr(0, opening.size()), opening) << text;
        EXPECT_GT(text.size(), opening.size() + 1) << "a reason follows";
        if (loaded) {
            EXPECT_EQ(loaded->kernel().loadedSampleCount(), 0u);
        }
    }
    // The containers it is for, in their other forms too.
    for (const auto &[name, format] : {std::pair{"wavex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
                                       std::pair{"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
                                       std::pair{"plain.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                                       std::pair{"thirty-two.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32}}) {
        SCOPED_TRACE(name);
        const Loaded loaded = load(written(name, format));
        ASSERT_NE(loaded.sample(), nullptr);
        EXPECT_EQ(loaded.sample()->sampleCount, 64);
        EXPECT_EQ(loaded.sample()->frame(0, 63), 1000.0f / 32768.0f);
    }
}

// The file library shrinks a file cut short to the frames it still holds, which would load as a
// shorter sample that plays as if whole, or as no sample at all where the cut is inside the sound
// chunk's header. A header that claims more sound than follows it, or a file that ends before its
// sound begins, marks a damaged file: refused in every container the loader takes, while a whole
// file with a chunk after its sound, or a streamed WAV that claims no length, still loads whole.
TEST(SXSamplerPCMFile, ASampleCutShortOfWhatItsHeaderClaimsIsRefused)
{
    sxtest::ScratchFolder folder;
    std::vector<short> frames(4000);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i] = short(i);
    }
    const auto bytesOf = [](const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto rewritten = [](const std::filesystem::path &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    };
    const auto expectCutShort = [](const std::filesystem::path &cut) {
        testing::internal::CaptureStdout();
        const Loaded loaded = load(cut);
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text.rfind("Error loading " + cut.string() + ": it is cut short", 0), 0u) << text;
        EXPECT_EQ(loaded.kernel().loadedSampleCount(), 0u);
    };
    const struct {
        const char *name;
        int format;
    } formats[] = {
        {"plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"wavex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
        {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"plain.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"rifx.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG},
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.name);
        const auto whole = folder.path() / f.name;
        writeWav16(whole, frames, 1, 44100, f.format);
        const std::string bytes = bytesOf(whole);
        const bool aiff = (f.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
        // The sound chunk's header: its name and size, and in AIFF an offset and a block size.
        const std::size_t sound = bytes.find(aiff ? "SSND" : "data"), soundHeader = aiff ? 16 : 8;
        ASSERT_NE(sound, std::string::npos);
        for (const std::size_t kept : {std::size_t(1000), bytes.size() - 1, sound, sound + 1,
                                       sound + soundHeader - 1, sound + soundHeader}) {
            SCOPED_TRACE(kept);
            expectCutShort(rewritten(folder.path() / ("cut " + std::string(f.name)), bytes.substr(0, kept)));
        }
        if (aiff) {
            // The offset to the sound, past the end of the file.
            std::string far = bytes;
            far.replace(sound + 8, 4, std::string("\x00\x10\x00\x00", 4));
            expectCutShort(rewritten(folder.path() / "far.aif", far));
        }
        // Some other chunk after the sound: the file is longer than its sound, which is whole.
        const auto longer = rewritten(
            folder.path() / ("longer " + std::string(f.name)),
            bytes + std::string((f.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF ? "ANNO" : "JUNK") +
                std::string("\0\0\0\4abcd", 8));
        const Loaded loaded = load(longer);
        ASSERT_NE(loaded.sample(), nullptr);
        EXPECT_EQ(loaded.sample()->sampleCount, 4000);
    }
    // A chunk of odd size before the sound takes a pad byte after it: the sound is found past it,
    // whole, and a file cut short after it is refused.
    std::string padded = bytesOf(folder.path() / "plain.wav");
    const auto dataChunk = padded.find("data");
    padded.insert(dataChunk, std::string("LIST\5\0\0\0INFOx\0", 14));
    padded.replace(4, 4, std::string{char((padded.size() - 8) & 0xFF), char((padded.size() - 8) >> 8), 0, 0});
    {
        const Loaded loaded = load(rewritten(folder.path() / "padded.wav", padded));
        ASSERT_NE(loaded.sample(), nullptr);
        EXPECT_EQ(loaded.sample()->sampleCount, 4000);
        EXPECT_EQ(loaded.sample()->frame(0, 3999), 3999.0f / 32768.0f);
    }
    for (const std::size_t kept : {padded.size() - 1, dataChunk + 14 + 4}) {
        SCOPED_TRACE(kept);
        expectCutShort(rewritten(folder.path() / "cut padded.wav", padded.substr(0, kept)));
    }
    // A streamed WAV: its data chunk's length is all ones, as the writer did not know it.
    std::string streamed = bytesOf(folder.path() / "plain.wav");
    const auto data = streamed.find("data");
    ASSERT_NE(data, std::string::npos);
    streamed.replace(data + 4, 4, std::string(4, '\xFF'));
    const Loaded loaded = load(rewritten(folder.path() / "streamed.wav", streamed));
    ASSERT_NE(loaded.sample(), nullptr);
    EXPECT_EQ(loaded.sample()->sampleCount, 4000);
}

/// The bytes with the form's size (RIFF, RIFX or FORM) made to cover them all, as a whole file's does.
std::string withFormSize(std::string bytes)
{
    const bool bigEndian = bytes.compare(0, 4, "RIFF") != 0;
    const auto size = std::uint32_t(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) {
        bytes[std::size_t(4 + i)] = char((size >> (8 * (bigEndian ? 3 - i : i))) & 0xFF);
    }
    return bytes;
}

// A whole file whose header is wrong is refused saying what is wrong with it, not as cut short:
// no sound, no sound chunk, or chunks whose sizes do not lead to it. What a tolerant reader takes
// loads whole: a sound whose size tells nothing runs to the end of the file (a recorder stopped
// before it wrote its header leaves the sound after it), an RF64's sound is as long as its ds64
// says, and a chunk that left out its pad byte is stepped over. No chunk but the format and the
// sound is looked inside.
TEST(SXSamplerPCMFile, AWholeSampleWithAWrongHeaderIsRefusedSayingWhatIsWrong)
{
    sxtest::ScratchFolder folder;
    std::vector<short> frames(4000);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i] = short(i);
    }
    const auto bytesOf = [&](const char *name, int format) {
        const auto path = folder.path() / name;
        writeWav16(path, frames, 1, 44100, format);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string wav = bytesOf("plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16),
                      rifx = bytesOf("rifx.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG),
                      aiff = bytesOf("plain.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16),
                      aifc = bytesOf("float.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT),
                      rf64 = bytesOf("rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    ASSERT_EQ(aifc.substr(8, 4), "AIFC");
    ASSERT_EQ(rf64.substr(12, 4), "ds64");
    const std::size_t data = wav.find("data");
    // The size of the first chunk (or form) named `id` put to `size` (in AIFF's SSND it counts the
    // offset and the block size).
    const auto soundClaiming = [](std::string bytes, const char *id, std::uint32_t size, bool bigEndian) {
        const std::size_t at = bytes.find(id);
        for (int i = 0; i < 4; ++i) {
            bytes[at + 4 + std::size_t(i)] = char((size >> (8 * (bigEndian ? 3 - i : i))) & 0xFF);
        }
        return bytes;
    };
    // As a writer leaves a WAV it never closed: the sizes it began with, the form's 8 and the data's 0.
    const auto neverClosed = [&](const std::string &bytes, const char *form, bool bigEndian) {
        return soundClaiming(soundClaiming(bytes, "data", 0, bigEndian), form, 8, bigEndian);
    };
    const std::string rf64DataClaimingNothing = soundClaiming(rf64, "data", 0, false);
    const std::string streamed = soundClaiming(wav, "RIFF", 0, false);
    // A streamed WAV (its form claiming no size) whose data chunk claims none either: not the
    // sizes a writer begins with, and the file library reads no sound from it.
    const auto streamedClaimingNothing = [&](const std::string &bytes, const char *form, bool bigEndian) {
        return soundClaiming(soundClaiming(bytes, "data", 0, bigEndian), form, 0, bigEndian);
    };
    const auto before = [&](const std::string &chunk) { return withFormSize(wav.substr(0, data) + chunk + wav.substr(data)); };
    // A closed file whose data chunk claims 0 bytes, a LIST after it: its sound is empty.
    const std::string list = sxtest::wavChunk("LIST", "INFOINAM" + sxtest::wavNumber(4) + "take");
    const std::string emptyThenList = withFormSize(soundClaiming(wav, "data", 0, false).substr(0, data + 8) + list);
    const std::size_t rf64Data = rf64.find("data");
    std::string rf64EmptyThenList = rf64DataClaimingNothing.substr(0, 28) + std::string(8, '\0') +
                                    rf64DataClaimingNothing.substr(36, rf64Data + 8 - 36) + list;
    rf64EmptyThenList.replace(20, 8, sxtest::wavNumber(rf64EmptyThenList.size() - 8, 8));
    // A LIST of one text whose size runs on over the sound chunk, to `short` bytes before the end.
    const auto listOverTheSound = [&](std::size_t shortOfTheEnd) {
        std::string bytes = before(std::string("LIST\0\0\0\0INFOINAM\4\0\0\0abcd", 24));
        const auto size = std::uint32_t(bytes.size() - data - 8 - shortOfTheEnd);
        bytes.replace(data + 4, 4, std::string{char(size & 0xFF), char((size >> 8) & 0xFF), 0, 0});
        return bytes;
    };
    const std::string noSound = "its header claims no sound", noChunk = "it has no sound chunk",
                      astray = "its chunks do not lead to its sound";
    const struct {
        const char *what;
        std::string bytes;
        std::string reason; ///< empty: the file loads whole
    } cases[] = {
        // A sound chunk that claims no bytes runs to the end of the file: none where the file ends there.
        {"a WAV whose data chunk claims 0 bytes", soundClaiming(wav, "data", 0, false), ""},
        {"a RIFX whose data chunk claims 0 bytes", soundClaiming(rifx, "data", 0, true), ""},
        {"a streamed WAV whose data chunk claims 0 bytes", streamedClaimingNothing(wav, "RIFF", false), ""},
        {"a streamed RIFX whose data chunk claims 0 bytes", streamedClaimingNothing(rifx, "RIFX", true), ""},
        {"a WAV that ends where its data chunk claiming 0 bytes begins",
         withFormSize(soundClaiming(wav, "data", 0, false).substr(0, data + 8)), noSound},
        {"a closed WAV whose data chunk claims 0 bytes, a LIST after it", emptyThenList, noSound},
        {"a closed RF64 whose ds64 claims no sound, a LIST after it", rf64EmptyThenList, noSound},
        {"an AIFF whose SSND claims only its offset and block size", soundClaiming(aiff, "SSND", 8, true), noSound},
        {"an AIFC whose SSND claims only its offset and block size", soundClaiming(aifc, "SSND", 8, true), noSound},
        {"an RF64 whose ds64 claims no sound",
         rf64DataClaimingNothing.substr(0, 28) + std::string(8, '\0') + rf64DataClaimingNothing.substr(36), ""},
        // What the file library reads whole loads: a WAV read to its end, an RF64's sound as long as
        // its ds64 says, an AIFF whose SSND is too short for its offset and block size (0 to 7 bytes)
        // read to its end.
        {"a WAV its writer never closed", neverClosed(wav, "RIFF", false), ""},
        {"a RIFX its writer never closed", neverClosed(rifx, "RIFX", true), ""},
        {"an RF64 whose data chunk claims 0 bytes, its ds64 the whole sound", rf64DataClaimingNothing, ""},
        {"an RF64 whose data chunk claims 0 bytes, cut short",
         rf64DataClaimingNothing.substr(0, rf64.size() - 1),
         "it is cut short: its header claims 8000 bytes of sound, the file holds 7999"},
        {"an AIFF whose SSND claims 0 bytes", soundClaiming(aiff, "SSND", 0, true), ""},
        {"an AIFF whose SSND claims 1 byte", soundClaiming(aiff, "SSND", 1, true), ""},
        {"an AIFF whose SSND claims 2 bytes", soundClaiming(aiff, "SSND", 2, true), ""},
        {"an AIFF whose SSND claims 3 bytes", soundClaiming(aiff, "SSND", 3, true), ""},
        {"an AIFF whose SSND claims 4 bytes, its offset alone", soundClaiming(aiff, "SSND", 4, true), ""},
        {"an AIFF whose SSND claims 5 bytes", soundClaiming(aiff, "SSND", 5, true), ""},
        {"an AIFF whose SSND claims 6 bytes", soundClaiming(aiff, "SSND", 6, true), ""},
        {"an AIFF whose SSND claims 7 bytes", soundClaiming(aiff, "SSND", 7, true), ""},
        // A streamed WAV's form claims no size: where it ends before its data chunk, it is cut short.
        {"a streamed WAV cut before its data chunk", streamed.substr(0, data),
         "it is cut short: it ends before its sound begins"},
        {"a streamed WAV cut inside its data chunk's header", streamed.substr(0, data + 4),
         "it is cut short: it ends before its sound begins"},
        {"a WAV with no data chunk", withFormSize(wav.substr(0, data)), noChunk},
        {"an AIFF with no SSND chunk", withFormSize(aiff.substr(0, aiff.find("SSND"))), noChunk},
        {"an odd chunk without its pad byte", before(std::string("LIST\5\0\0\0INFOx", 13)), ""},
        {"a JUNK chunk whose size runs over the data chunk", before(std::string("JUNK\x70\0\0\0abcd", 12)), astray},
        // No chunk but the format and the sound is looked inside.
        {"a LIST whose size covers the data chunk", listOverTheSound(0), noChunk},
        {"a LIST that covers the data chunk, but its end", listOverTheSound(100), astray},
        {"a LIST that covers the data chunk, cut short",
         listOverTheSound(0).substr(0, data + 24 + wav.size() - data - 1),
         "it is cut short: it ends before its sound begins"},
        {"a LIST after the sound whose entry claims gigabytes",
         withFormSize(wav + sxtest::wavsWithRunawayListEntries()[2].second.substr(12)), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = folder.path() / "damaged.wav";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        testing::internal::CaptureStdout();
        const Loaded loaded = load(path);
        const std::string text = testing::internal::GetCapturedStdout();
        if (c.reason.empty()) {
            EXPECT_EQ(text, "");
            EXPECT_NE(loaded.sample(), nullptr);
            if (loaded.sample()) {
                EXPECT_EQ(loaded.sample()->sampleCount, 4000);
                EXPECT_EQ(loaded.sample()->frame(0, 3999), 3999.0f / 32768.0f);
            }
        } else {
            EXPECT_EQ(text, "Error loading " + path.string() + ": " + c.reason + "\n");
            EXPECT_EQ(loaded.kernel().loadedSampleCount(), 0u);
        }
    }
}

// The file library's header parser never returns on these files: the loader refuses them at once,
// and loads a whole sound that the same chunks follow.
TEST(SXSamplerPCMFileDeathTest, AFileThatWouldHangTheFileLibraryIsAnsweredAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sxtest::ScratchFolder folder;
    const std::string format = sxtest::wavChunk("fmt ", sxtest::wavNumber(1, 2) + sxtest::wavNumber(1, 2) +
                                                            sxtest::wavNumber(44100) + sxtest::wavNumber(88200) +
                                                            sxtest::wavNumber(2, 2) + sxtest::wavNumber(16, 2));
    const std::string sound = sxtest::wavChunk("data", std::string(8, '\x10'));
    EXPECT_EXIT(
        {
            sxtest::endIfHung();
            std::string failed;
            const auto path = folder.path() / "damaged.wav";
            for (const auto &[name, bytes] : sxtest::wavsThatHangTheFileLibrary()) {
                sxtest::writeBytes(path, bytes);
                testing::internal::CaptureStdout();
                const Loaded loaded = load(path);
                const std::string text = testing::internal::GetCapturedStdout();
                if (loaded.kernel().loadedSampleCount() != 0 || text.find("sound") == std::string::npos) {
                    failed += name + ": \"" + text + "\"; ";
                }
                sxtest::writeBytes(path, sxtest::wavFile(bytes.substr(0, 4), format + sound + bytes.substr(12)));
                testing::internal::CaptureStdout();
                const Loaded whole = load(path);
                testing::internal::GetCapturedStdout();
                if (!whole.sample() || whole.sample()->sampleCount != 4) {
                    failed += "a whole sound before a " + name + "; ";
                }
            }
            std::fputs(failed.c_str(), stderr);
            std::exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace
