#include "DemoPiece.hpp"
#include "Sonorix/MIDI/MIDIFile/MIDIFileTestSupport.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyRender.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace TessalyRender;

namespace {

constexpr double kRate = 22050; // low, so that the tests render quickly

void writeBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Format 0 at 120 beats per minute (the default tempo): A4 for one beat, then C5 for one.
std::vector<std::uint8_t> twoNotes()
{
    const std::vector<std::uint8_t> track = {0x00, 0x90, 69, 100, 0x83, 0x60, 0x80, 69, 0,  0x00, 0x90,
                                             72,   100,  0x83, 0x60, 0x80, 72, 0,   0x00, 0xFF, 0x2F, 0x00};
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                      'M', 'T', 'r', 'k', 0, 0, 0, std::uint8_t(track.size())};
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

struct Channel {
    std::vector<float> left;
    double rate = 0;
};

/// The file's channel (0 left, 1 right).
Channel readChannel(const std::filesystem::path &path, int which)
{
    AVAudioFile file(AVAudioFile::ForReading(), path);
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), AVAudioFrameCount(file.length()));
    file.read(*buffer);
    Channel channel;
    channel.rate = file.processingFormat().sampleRate();
    const float *samples = buffer->floatChannelData()[which];
    channel.left.assign(samples, samples + buffer->frameLength());
    return channel;
}

Channel readLeft(const std::filesystem::path &path)
{
    return readChannel(path, 0);
}

/// Whether the built bundle's piano layer is the recorded grand.
bool recordedPiano()
{
    const auto bundle = TessalyPianoAssetBundle::registerBuiltBundle();
    const auto *value = bundle ? bundle->object(TessalyPianoAssetBundle::pianoSamplesKey) : nullptr;
    return value && value->string() && *value->string() == "recorded";
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// The last line of a program's messages, with its line end: where a failure and its fate are told.
std::string lastLine(const std::string &text)
{
    const auto end = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
    return end == std::string::npos ? text : text.substr(end + 1);
}

class TessalyRenderTest : public ::testing::Test {
  protected:
    void SetUp() override { FileManager::defaultManager().setContainerRoot(scratch.path() / "containers"); }
    void TearDown() override { FileManager::defaultManager().resetLocations(); }
    int runWith(std::vector<std::string> arguments)
    {
        out.str("");
        err.str("");
        return run(arguments, out, err, false);
    }
    std::filesystem::path at(const std::string &name) const { return scratch.path() / name; }

    sxtest::ScratchFolder scratch;
    std::ostringstream out, err;
};

TEST(TessalyRenderOptions, ReadsEveryOptionAndNamesTheOutputAfterTheInput)
{
    const Options given = parseOptions({"-i", "songs/waltz.mid", "-p", "Warm", "-r", "48000", "-b", "256", "-t",
                                        "1.5"});
    EXPECT_EQ(given.input, std::filesystem::path("songs/waltz.mid"));
    EXPECT_EQ(given.output, std::filesystem::path("waltz.wav")) << "in the current folder";
    EXPECT_EQ(given.preset, "Warm");
    EXPECT_EQ(given.sampleRate, 48000);
    EXPECT_EQ(given.bufferSize, 256u);
    EXPECT_EQ(given.tailSeconds, 1.5);
    EXPECT_FALSE(given.maxLength) << "no limit unless asked";
    EXPECT_EQ(parseOptions({"--max-length", "90"}).maxLength, 90.0);

    const Options none = parseOptions({});
    EXPECT_FALSE(none.input);
    EXPECT_EQ(none.output, std::filesystem::path("tessaly-demo.wav"));
    EXPECT_EQ(parseOptions({"piece.mid", "--output", "x.wav"}).output, std::filesystem::path("x.wav"));
    EXPECT_TRUE(parseOptions({"--help"}).help);
}

TEST(TessalyRenderOptions, RefusesWhatItCannotUse)
{
    const struct {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"--volume", "3"}, "unknown option --volume"},
        {{"-r"}, "-r needs a value"},
        {{"-r", "fast"}, "-r needs a number from 22050.0 to 192000.0"},
        {{"-b", "100000"}, "-b needs a number from 16.0 to 16384.0"},
        {{"-t", "-1"}, "-t needs a number"},
        {{"--max-length", "0"}, "--max-length needs a number from 0.1"},
        {{"a.mid", "b.mid"}, "more than one input file"},
        {{"-o", ""}, "--output needs a file name"},
    };
    for (const auto &c : cases) {
        try {
            parseOptions(c.arguments);
            ADD_FAILURE() << c.message;
        } catch (const RenderError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST_F(TessalyRenderTest, RendersAMIDIFileWithItsNotesAndTail)
{
    writeBytes(at("two.mid"), twoNotes());
    ASSERT_EQ(runWith({at("two.mid").string(), "-o", at("two.wav").string(), "-r", "22050", "-t", "0.5"}), 0)
        << err.str();
    EXPECT_NE(out.str().find("Wrote 1.5 seconds to " + at("two.wav").string()), std::string::npos) << out.str();
    const Channel rendered = readLeft(at("two.wav"));
    EXPECT_EQ(rendered.rate, kRate);
    ASSERT_EQ(rendered.left.size(), std::size_t(1.5 * kRate));
    const std::span<const float> samples(rendered.left);
    const auto first = samples.subspan(2000, 7000), second = samples.subspan(15000, 5000);
    EXPECT_GT(sxtest::rms(first), 0.005) << "the first note sounds";
    EXPECT_GT(sxtest::magnitudeAt(first, 440, kRate), 3 * sxtest::magnitudeAt(first, 523.25, kRate));
    EXPECT_GT(sxtest::magnitudeAt(second, 523.25, kRate), 3 * sxtest::magnitudeAt(second, 440, kRate));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(samples));
    EXPECT_LT(sxtest::peak(samples), 1.0);
}

TEST(TessalyRenderDemo, ThePieceIsAPedalledScoreOfAboutTwentySeconds)
{
    sxtest::ScratchFolder scratch;
    writeBytes(scratch.path() / "demo.mid", demoPieceMIDIFile());
    const Score score = readScore(scratch.path() / "demo.mid");
    EXPECT_GT(score.duration, 15.0);
    EXPECT_LT(score.duration, 30.0);
    int noteOns = 0, pedals = 0;
    for (const auto &message : score.messages) {
        noteOns += (message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] > 0;
        pedals += message.bytes[0] == 0xB0 && message.bytes[1] == 64;
        EXPECT_LE(message.bytes[1], 108);
        EXPECT_GE(message.bytes[1], 21);
    }
    EXPECT_GT(noteOns, 50);
    EXPECT_GT(pedals, 10);
}

TEST_F(TessalyRenderTest, WithoutArgumentsRendersTheDemoPiece)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "twenty seconds of the whole piano are rendered in the build without sanitizers";
#endif
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    const int status = runWith({"-r", "22050", "-t", "0"});
    std::filesystem::current_path(previous);
    ASSERT_EQ(status, 0) << err.str();
    const Channel rendered = readLeft(at("tessaly-demo.wav"));
    EXPECT_GT(double(rendered.left.size()) / kRate, 15.0) << "the whole piece";
    EXPECT_GT(sxtest::rms(rendered.left), 0.005);
    EXPECT_LT(sxtest::peak(rendered.left), 1.0);

    // Either bundle: no clipping, and the level of the factory presets, which were voiced on the
    // synthesised piano: over this piece they render from -33 to -13 dBFS (a decibel of margin).
    const Channel right = readChannel(at("tessaly-demo.wav"), 1);
    for (const auto *channel : {&rendered.left, &right.left}) {
        EXPECT_LT(sxtest::peak(*channel), 1.0);
        EXPECT_GT(sxtest::decibels(sxtest::rms(*channel)), -34.0);
        EXPECT_LT(sxtest::decibels(sxtest::rms(*channel)), -12.0);
    }
    // The recorded grand has a stereo image: identical channels give a side signal of exactly 0;
    // 40 dB below the mid signal is far above any rounding.
    if (recordedPiano()) {
        std::vector<float> mid(right.left.size()), side(right.left.size());
        for (std::size_t n = 0; n < mid.size(); ++n) {
            mid[n] = 0.5f * (rendered.left[n] + right.left[n]);
            side[n] = 0.5f * (rendered.left[n] - right.left[n]);
        }
        EXPECT_GT(sxtest::decibels(sxtest::rms(side)) - sxtest::decibels(sxtest::rms(mid)), -40.0);
    }
}

TEST_F(TessalyRenderTest, FailsClearlyWithANonZeroStatus)
{
    writeBytes(at("two.mid"), twoNotes());
    writeBytes(at("noise.mid"), {'R', 'I', 'F', 'F', 1, 2, 3, 4, 5, 6, 7, 8});
    auto cut = twoNotes();
    cut.resize(cut.size() - 6);
    writeBytes(at("cut.mid"), cut);
    std::filesystem::create_directory(at("folder.wav"));
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{at("missing.mid").string()}, "no MIDI file at " + at("missing.mid").string()},
        {{at("two.mid").string(), "-r", "22050", "-o", at("folder.wav").string()},
         "cannot write " + at("folder.wav").string() + ": it is a folder\n"},
        {{at("noise.mid").string()}, "is not a readable Standard MIDI File"},
        {{at("cut.mid").string()}, "is not a readable Standard MIDI File"},
        {{at("two.mid").string(), "-o", at("no/such/folder/x.wav").string()}, "cannot write"},
        {{at("two.mid").string(), "-r", "22050", "-o", at("p.wav").string(), "-p", "No Such Sound"},
         "no preset \"No Such Sound\""},
        {{"--frobnicate"}, "unknown option"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(runWith(c.arguments), 1) << c.message;
        EXPECT_EQ(err.str().rfind("tessaly-render: ", 0), 0u) << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty()) << out.str();
    }
    EXPECT_FALSE(std::filesystem::exists(at("missing.wav")));
    EXPECT_TRUE(std::filesystem::is_empty(at("folder.wav"))) << "nothing is written into a folder named as the output";
}

// The render goes to a hidden file first, but what the user is told of is the output.
TEST_F(TessalyRenderTest, MessagesNameTheOutputAsTheUserNamedIt)
{
    writeBytes(at("two.mid"), twoNotes());
    std::filesystem::create_directory(at("out"));
    std::filesystem::create_directory(at("links"));
    std::filesystem::create_symlink("../out/x.mp3", at("links/l.wav"));
    const auto missing = at("no/such/folder/x.wav");
    const struct {
        std::filesystem::path output;
        std::string message;
    } cases[] = {
        {at("out/noext"),
         "tessaly-render: cannot write " + at("out/noext").string() + ": no audio container for noext\n"},
        {at("out/.wav"), "tessaly-render: cannot write " + at("out/.wav").string() + ": no audio container for .wav\n"},
        // The file the link names is written: its name chooses.
        {at("links/l.wav"), "tessaly-render: cannot write " + at("links/l.wav").string() + ": it links to " +
                                at("links/../out/x.mp3").string() + ": no audio container for x.mp3\n"},
        // Nothing was made, and nothing is told of it.
        {missing, "tessaly-render: cannot write " + missing.string() + ": cannot create " + missing.string() +
                      ": System error : " + std::strerror(ENOENT) + "\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(runWith({at("two.mid").string(), "-r", "22050", "-o", c.output.string()}), 1);
        EXPECT_EQ(err.str(), c.message);
        EXPECT_EQ(err.str().find("partial"), std::string::npos) << err.str();
    }
    EXPECT_TRUE(filesIn(at("out")).empty());
    EXPECT_EQ(filesIn(at("links")), std::vector<std::filesystem::path>{"l.wav"});
}

// The longest name a file system takes is the output's to use: the hidden file's name is no
// longer than the output's for a name this long.
TEST_F(TessalyRenderTest, WritesAnOutputWhoseNameIsNearTheFileSystemsLimit)
{
    writeBytes(at("two.mid"), twoNotes());
    std::filesystem::create_directory(at("out"));
    const std::string name = std::string(246, 'a') + ".wav";
    ASSERT_EQ(runWith({at("two.mid").string(), "-r", "22050", "-t", "0.5", "-o", at("out/" + name).string()}), 0)
        << err.str();
    EXPECT_EQ(readLeft(at("out/" + name)).left.size(), std::size_t(1.5 * kRate));
    EXPECT_EQ(filesIn(at("out")), std::vector<std::filesystem::path>{name});
}

TEST_F(TessalyRenderTest, HelpListsTheOptions)
{
    ASSERT_EQ(runWith({"-h"}), 0);
    for (const char *option :
         {"--input", "--output", "--preset", "--sample-rate", "--buffer-size", "--tail", "--max-length"}) {
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    }
    EXPECT_NE(out.str().find("The music ends at its last note-on, note-off or release of a pedal"), std::string::npos);
    EXPECT_NE(out.str().find("A render longer than 2 hours is not started unless --max-length is given"),
              std::string::npos);
    // What a stopped render leaves, for each way it writes.
    std::string help = out.str();
    std::replace(help.begin(), help.end(), '\n', ' ');
    EXPECT_NE(help.find("removes the unfinished file and leaves a file already at the output path as it was"),
              std::string::npos);
    EXPECT_NE(help.find("the render is written into the file itself: a render that fails or is stopped leaves it "
                        "empty, and a second render into it while one writes it is refused"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("a terminal, a pipe or another output that cannot seek is refused before anything is "
                        "written to it"),
              std::string::npos)
        << help;
    EXPECT_NE(
        help.find("where standard output or error is the output file itself (-o /dev/stdout > out.wav), "
                  "they go to the other, or nowhere if both are"),
        std::string::npos)
        << help;
}

// A note for one beat, then a text event two hours later (a damaged delta time looks so).
std::vector<std::uint8_t> noteThenLateMetaEvent()
{
    using namespace midifile;
    return join({header(0, 1, 480), track(join({event(0, {0x90, 69, 100}), event(480, {0x80, 69, 0}),
                                                 event(2 * 60 * 60 * 2 * 480, {0xFF, 0x01, 0x01, 'x'}),
                                                 event(0, {0xFF, 0x2F, 0x00})}))});
}

TEST_F(TessalyRenderTest, RendersToTheLastNotePlusTheTailNotToALateMetaEvent)
{
    writeBytes(at("late.mid"), noteThenLateMetaEvent());
    ASSERT_EQ(runWith({at("late.mid").string(), "-o", at("late.wav").string(), "-r", "22050", "-t", "0.5"}), 0)
        << err.str();
    EXPECT_EQ(readLeft(at("late.wav")).left.size(), std::size_t(kRate)) << "half a second of note, half of tail";
    EXPECT_NE(err.str().find("Rendering " + at("late.mid").string() + ": 0.5 s of music, 1 note,"),
              std::string::npos)
        << "the length line comes off a terminal too: " << err.str();
}

TEST_F(TessalyRenderTest, MaxLengthStopsTheOutputThere)
{
    writeBytes(at("two.mid"), twoNotes());
    ASSERT_EQ(runWith({at("two.mid").string(), "-o", at("short.wav").string(), "-r", "22050", "--max-length",
                       "0.2"}),
              0)
        << err.str();
    EXPECT_EQ(readLeft(at("short.wav")).left.size(), std::size_t(0.2 * kRate));
    EXPECT_NE(err.str().find("; stopping at 0.2 s (--max-length)"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("Wrote 0.2 seconds"), std::string::npos) << out.str();
}

// The file is written in batches of many render buffers: a buffer size that does not divide
// them, over several batches, loses and repeats no frame.
TEST_F(TessalyRenderTest, TheFileHoldsEveryBufferThePianoRendered)
{
    writeBytes(at("two.mid"), twoNotes());
    const std::vector<std::string> arguments = {at("two.mid").string(), "-o", at("two.wav").string(), "-r", "22050",
                                                "-b", "1000", "-t", "5"};
    ASSERT_EQ(runWith(arguments), 0) << err.str();
    const Channel left = readChannel(at("two.wav"), 0), right = readChannel(at("two.wav"), 1);

    const Options options = parseOptions(arguments);
    const Score score = readScore(at("two.mid"));
    const auto piano = makePiano(options, nullptr, &score.played);
    Player player(*piano, score, options);
    const auto frames = AUEventSampleTime(6 * kRate); // a second of music and the tail
    ASSERT_EQ(left.left.size(), std::size_t(frames));
    float largest = 0;
    while (player.sampleTime() < frames) {
        const AUEventSampleTime at = player.sampleTime();
        const AVAudioPCMBuffer &buffer = player.next(frames);
        for (AVAudioFrameCount i = 0; i < buffer.frameLength(); ++i) {
            const std::size_t n = std::size_t(at) + i;
            largest = std::max({largest, std::abs(buffer.floatChannelData()[0][i] - left.left[n]),
                                std::abs(buffer.floatChannelData()[1][i] - right.left[n])});
        }
    }
    EXPECT_LT(largest, 1.0f / (1 << 22)) << "at most a 24-bit step or so from the buffers";
}

TEST(TessalyRenderPlan, TheLengthLineAndTheWarningForLongMusic)
{
    const struct {
        RenderPlan plan;
        std::string text;
    } cases[] = {
        {{"two.mid", 1.0, 2, "", 22050, 1.5, false, 198524, false, {}},
         "Rendering two.mid: 1.0 s of music, 2 notes, the piano's own sound, 22050 Hz\n"},
        {{"waltz.mid", 165.6, 851, "Warm", 44100, 168.6, false, 0, false, {}},
         "Rendering waltz.mid: 2 min 46 s of music, 851 notes, preset \"Warm\", 44100 Hz\n"},
        {{"one.mid", 59.97, 1, "Warm", 48000, 10, true, 0, false, {}},
         "Rendering one.mid: 1 min 0 s of music, 1 note, preset \"Warm\", 48000 Hz; stopping at 10.0 s "
         "(--max-length)\n"},
        {{"damaged.mid", 50580, 851, "", 44100, 50583, false, 13'384'258'280, true, {}},
         "Rendering damaged.mid: 14 h 3 min of music, 851 notes, the piano's own sound, 44100 Hz\n"
         "tessaly-render: warning: damaged.mid is 14 h 3 min long; this writes 13.4 GB\n"},
        // Refused without --max-length: the refusal tells the size instead of a warning.
        {{"damaged.mid", 6'970'000, 851, "", 44100, 6'970'003, false, 1'844'940'793'280, false, {{165.6, 6'969'834}}},
         "Rendering damaged.mid: 1936 h 7 min of music (the notes before a 1936 h 4 min gap end at 2 min 46 s), 851 "
         "notes, "
         "the piano's own sound, 44100 Hz\n"},
        {{"gap.mid", 1000, 2, "", 22050, 1003, false, 0, false, {{1.0, 999}}},
         "Rendering gap.mid: 16 min 40 s of music (the notes before a 16 min 39 s gap end at 1.0 s), 2 notes, the "
         "piano's own sound, 22050 Hz\n"},
        // The gap is rounded as the music is, so it is never told as longer than the music.
        {{"gap.mid", 279'660, 2, "", 22050, 279'663, false, 0, false, {{19.5, 279'640.5}}},
         "Rendering gap.mid: 77 h 41 min of music (the notes before a 77 h 41 min gap end at 19.5 s), 2 notes, the "
         "piano's own sound, 22050 Hz\n"},
        {{"gap.mid", 3599.6, 2, "", 22050, 3602.6, false, 0, false, {{0.5, 3599.1}}},
         "Rendering gap.mid: 1 h 0 min of music (the notes before a 59 min 59 s gap end at 0.5 s), 2 notes, the "
         "piano's own sound, 22050 Hz\n"},
        {{"long.mid", 7300, 3, "", 22050, 60, true, 7'938'080, true, {}},
         "Rendering long.mid: 2 h 2 min of music, 3 notes, the piano's own sound, 22050 Hz; stopping at 1 min 0 s "
         "(--max-length)\n"
         "tessaly-render: warning: long.mid is 2 h 2 min long; this writes 7.9 MB\n"},
        {{"edge.mid", kLongMusicSeconds, 3, "", 22050, 7203, false, 0, false, {}},
         "Rendering edge.mid: 2 h 0 min of music, 3 notes, the piano's own sound, 22050 Hz\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(describePlan(c.plan), c.text);
    }
}

// Format 0 at 120 beats per minute: a note for one beat at each of the times given (seconds).
std::vector<std::uint8_t> notesAt(const std::vector<double> &seconds)
{
    using namespace midifile;
    Bytes events;
    double at = 0;
    for (const double start : seconds) {
        events = join({events, event(std::uint32_t(std::llround((start - at) * 960)), {0x90, 69, 100}),
                       event(480, {0x80, 69, 0})});
        at = start + 0.5;
    }
    return join({header(0, 1, 480), track(join({events, event(0, {0xFF, 0x2F, 0x00})}))});
}

// The decision is on the score's length, its music and tail: a long piece is rendered as it
// is, a longer one only when the user asks for a length.
TEST_F(TessalyRenderTest, ARenderPastTwoHoursStartsOnlyWithAMaxLength)
{
    const struct {
        std::vector<double> notes;
        std::vector<std::string> options;
        bool refused;
    } cases[] = {
        {{0, 90 * 60}, {}, false},
        {{0, 7200 - 3.5 - 0.01}, {}, false}, // the tail of 3 s ends just inside 2 hours
        {{0, 7200 - 3.5 + 0.01}, {}, true},
        {{0, 3 * 60 * 60}, {}, true},
        {{0, 3 * 60 * 60}, {"--max-length", "60"}, false},
        {{0, 3 * 60 * 60}, {"--max-length", "100000"}, false},
    };
    for (const auto &c : cases) {
        writeBytes(at("piece.mid"), notesAt(c.notes));
        std::vector<std::string> arguments = {at("piece.mid").string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Options options = parseOptions(arguments);
        const RenderPlan plan = planRender(readScore(at("piece.mid")), options, "");
        EXPECT_EQ(refusal(plan, std::nullopt).has_value(), c.refused) << c.notes.back() << " s";
    }
}

TEST_F(TessalyRenderTest, ANoteThreeHoursAfterTheOthersIsRefusedUnlessALengthIsGiven)
{
    std::filesystem::create_directory(at("out"));
    writeBytes(at("out/late.mid"), notesAt({0, 0.5, 3 * 60 * 60}));
    const std::vector<std::string> arguments = {at("out/late.mid").string(), "-o", at("out/late.wav").string(),
                                                "-r", "22050"};
    EXPECT_EQ(runWith(arguments), 1);
    EXPECT_NE(err.str().find("3 h 0 min of music (the notes before a 3 h 0 min gap end at 1.0 s)"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("tessaly-render: the render of " + at("out/late.mid").string() +
                             " would be 3 h 0 min long and write 1.4 GB: a MIDI file this long is most likely "
                             "damaged; to render it, or a part of it, give its length with --max-length SECONDS\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(filesIn(at("out")), std::vector<std::filesystem::path>{"late.mid"}) << "no file, not even a partial one";
    EXPECT_TRUE(out.str().empty()) << out.str();

    auto limited = arguments;
    limited.insert(limited.end(), {"--max-length", "60"});
    ASSERT_EQ(runWith(limited), 0) << err.str();
    EXPECT_EQ(readLeft(at("out/late.wav")).left.size(), std::size_t(60 * kRate));
    EXPECT_NE(err.str().find("; stopping at 1 min 0 s (--max-length)"), std::string::npos) << err.str();
}

// A note, then a second one (or the pedal) held until the track ends 15 minutes later: the
// music ends there, and no event lies between.
std::vector<std::uint8_t> heldToALateTrackEnd(bool pedal)
{
    using namespace midifile;
    const Bytes held = pedal ? join({event(0, {0xB0, 64, 127}), event(0, {0x90, 69, 100}), event(480, {0x80, 69, 0})})
                             : join({event(0, {0x90, 69, 100}), event(480, {0x80, 69, 0}), event(0, {0x90, 72, 100})});
    return join({header(0, 1, 480), track(join({held, event(15 * 60 * 2 * 480, {0xFF, 0x2F, 0x00})}))});
}

// The gap is named when it is longer than 10 minutes, wherever it lies inside the music, and
// the first one is named.
TEST(TessalyRenderPlan, TheLengthLineNamesTheEndOfTheNotesBeforeALongGap)
{
    sxtest::ScratchFolder scratch;
    const struct {
        std::vector<std::uint8_t> file;
        std::string text; // empty: no gap named
    } cases[] = {
        {notesAt({0, 15 * 60}), "15 min 1 s of music (the notes before a 15 min 0 s gap end at 0.5 s),"},
        {notesAt({0, 10, 20 * 60, 40 * 60}), "40 min 1 s of music (the notes before a 19 min 50 s gap end at 10.5 s),"},
        {notesAt({0, 9 * 60, 18 * 60}), ""},
        {notesAt({0, 10 * 60 + 0.4}), ""}, // 9 min 59.9 s from the first note's end
        {heldToALateTrackEnd(false), "15 min 1 s of music (the notes before a 15 min 0 s gap end at 0.5 s),"},
        {heldToALateTrackEnd(true), "15 min 1 s of music (the notes before a 15 min 0 s gap end at 0.5 s),"},
    };
    for (const auto &c : cases) {
        writeBytes(scratch.path() / "gap.mid", c.file);
        const std::string line =
            describePlan(planRender(readScore(scratch.path() / "gap.mid"), parseOptions({"gap.mid"}), ""));
        if (c.text.empty()) {
            EXPECT_EQ(line.find("gap"), line.find("gap.mid")) << line;
            EXPECT_EQ(line.find("the notes before"), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find(c.text), std::string::npos) << line;
        }
    }
}

// A disk is not filled to test this: the free space is given.
TEST_F(TessalyRenderTest, ARenderLargerThanTheFreeSpaceIsRefused)
{
    registerPiano();
    writeBytes(at("two.mid"), twoNotes());
    std::filesystem::create_directory(at("out"));
    const Options options = parseOptions({at("two.mid").string(), "-o", at("out/two.wav").string(), "-r", "22050",
                                          "-t", "0.5"});
    const std::uint64_t needed = planRender(readScore(at("two.mid")), options, "").outputBytes;
    EXPECT_EQ(needed, std::uint64_t(1.5 * kRate) * 6 + 112) << "24-bit stereo and the header";
    std::filesystem::path asked;
    const auto freeBytes = [&](std::uint64_t bytes) {
        return [&asked, bytes](const std::filesystem::path &folder) {
            asked = folder;
            return std::optional<std::uint64_t>(bytes);
        };
    };
    EXPECT_THROW(render(options, {}, {}, freeBytes(needed - 1)), RenderError) << "a byte too few";
    EXPECT_EQ(asked, at("out"));
    EXPECT_TRUE(filesIn(at("out")).empty());
    try {
        render(options, {}, {}, freeBytes(40'000));
        ADD_FAILURE() << "far too few";
    } catch (const RenderError &error) {
        EXPECT_STREQ(error.what(), "the render would write 198.6 kB, but the output's file system has 40.0 kB free");
    }
    EXPECT_TRUE(filesIn(at("out")).empty());

    EXPECT_EQ(render(options, {}, {}, freeBytes(needed)).seconds, 1.5);
    EXPECT_EQ(filesIn(at("out")), std::vector<std::filesystem::path>{"two.wav"});
    EXPECT_EQ(std::filesystem::file_size(at("out/two.wav")), needed);

    // Through a link, the space that counts is where the file it names goes.
    std::filesystem::create_directory(at("elsewhere"));
    std::filesystem::create_symlink(at("elsewhere/two.wav"), at("out/link.wav"));
    Options linked = options;
    linked.output = at("out/link.wav");
    EXPECT_THROW(render(linked, {}, {}, freeBytes(needed - 1)), RenderError);
    EXPECT_EQ(asked, at("elsewhere"));

    // The figure the program uses: the folder's file system, nothing for a missing folder.
    EXPECT_GT(freeSpace(scratch.path()).value_or(0), 0u);
    EXPECT_FALSE(freeSpace(at("no/such/folder")));
}

TEST_F(TessalyRenderTest, AFailedWriteEndsWithStatusOneAndLeavesNoFile)
{
    writeBytes(at("two.mid"), twoNotes());
    EXPECT_EQ(runWith({at("two.mid").string(), "-o", at("no/such/folder/x.wav").string(), "-r", "22050"}), 1);
    EXPECT_NE(err.str().find("tessaly-render: cannot write " + at("no/such/folder/x.wav").string()),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(std::filesystem::exists(at("no/such/folder/x.wav")));

    // A full disk, as a limit on file size: the render fails part-way through, or as the file
    // is made, inside its header.
    std::filesystem::create_directory(at("full"));
    const auto output = at("full/full.wav");
    for (const rlim_t largest : {rlim_t(64 * 1024) /* of the 1.5 s file's 198 kB */, rlim_t(50), rlim_t(0)}) {
        SCOPED_TRACE(largest);
        rlimit was{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = was;
        small.rlim_cur = largest;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int status = runWith({at("two.mid").string(), "-o", output.string(), "-r", "22050", "-t", "0.5"});
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(status, 1);
        // The file library's reason, without its full stop, then the fate.
        EXPECT_EQ(lastLine(err.str()), "tessaly-render: cannot write " + output.string() + ": " +
                                           (largest > 50 ? "writing failed" : "cannot create " + output.string()) +
                                           ": System error : " + std::strerror(EFBIG) +
                                           "; the unfinished file is removed\n");
        EXPECT_TRUE(filesIn(at("full")).empty()) << "nothing left, not even a hidden file";
        EXPECT_TRUE(out.str().empty()) << out.str();
    }
}

TEST_F(TessalyRenderTest, TheOutputIsWrittenAsRF64KeptPlainWAVUnder4GB)
{
    writeBytes(at("two.mid"), twoNotes());
    ASSERT_EQ(runWith({at("two.mid").string(), "-o", at("two.wav").string(), "-r", "22050", "-t", "0"}), 0)
        << err.str();
    std::ifstream file(at("two.wav"), std::ios::binary);
    char head[16] = {};
    file.read(head, sizeof head);
    EXPECT_EQ(std::string(head, 4), "RIFF") << "a small file stays plain WAV";
    EXPECT_EQ(std::string(head + 8, 4), "WAVE");
    // The RF64 writer keeps room for its 64-bit sizes in a JUNK chunk ahead of the format.
    EXPECT_EQ(std::string(head + 12, 4), "JUNK") << "written by the RF64 writer, ready to pass 4 GB";
    EXPECT_EQ(readLeft(at("two.wav")).left.size(), std::size_t(kRate));
}

// The built program in a child process, its standard error in a file.
struct ChildSetup {
    bool ignoresHangup = false;       ///< as nohup starts it
    std::optional<uid_t> user;        ///< runs as this user, and the group of the same number
    std::optional<rlim_t> largestFile; ///< a full disk, as a limit on file size
    int standardOutput = -1;           ///< where its standard output goes; else the null device
    int standardError = -1;            ///< where its standard error goes; else the file named for it
    int terminal = -1;                 ///< its controlling terminal, in a session of its own
    bool detached = false;             ///< in a session of its own, with no controlling terminal
};

// A child whose files are limited in size could not write its errors into a file: they go into a
// pipe, copied into the file named for them once the child has ended (they fit in the pipe).
std::map<pid_t, std::pair<int, std::filesystem::path>> gErrorPipes;

pid_t startProgram(const std::vector<std::string> &arguments, const std::filesystem::path &errors,
                   const ChildSetup &setup = {})
{
    const char *program = std::getenv("TESSALY_RENDER");
    if (!program || !*program) {
        ADD_FAILURE() << "TESSALY_RENDER names the built tessaly-render";
        return -1;
    }
    // Everything the child needs is made before the fork: after it, only calls safe there.
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int error = -1, pipeEnds[2] = {-1, -1};
    if (setup.largestFile && pipe2(pipeEnds, O_CLOEXEC) == 0) {
        error = pipeEnds[1];
    } else {
        error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    const pid_t child = fork();
    if (child == 0) {
        if (setup.ignoresHangup) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGHUP, &ignore, nullptr);
        }
        if (setup.largestFile) {
            // As `ulimit -f` leaves it: SIGXFSZ at its default, which ends a program that lets it,
            // whatever this test program does with it.
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            sigaction(SIGXFSZ, &standard, nullptr);
            sigset_t signals;
            sigemptyset(&signals);
            sigaddset(&signals, SIGXFSZ);
            sigprocmask(SIG_UNBLOCK, &signals, nullptr);
            const rlimit limit{*setup.largestFile, *setup.largestFile};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setup.terminal >= 0 && (setsid() < 0 || ioctl(setup.terminal, TIOCSCTTY, 0) != 0)) {
            _exit(125);
        }
        if (setup.detached && setsid() < 0) {
            _exit(125);
        }
        if (setup.user && (setgroups(0, nullptr) != 0 || setgid(*setup.user) != 0 || setuid(*setup.user) != 0)) {
            _exit(126);
        }
        dup2(setup.standardOutput >= 0 ? setup.standardOutput : null, STDOUT_FILENO);
        dup2(setup.standardError >= 0 ? setup.standardError : error, STDERR_FILENO);
        execv(program, argv.data());
        _exit(127);
    }
    close(null);
    close(error);
    if (pipeEnds[0] >= 0) {
        gErrorPipes[child] = {pipeEnds[0], errors};
    }
    EXPECT_GT(child, 0) << "fork failed";
    return child;
}

/// The child's wait status; none when it did not end within the time, and then it is killed.
std::optional<int> waitFor(pid_t child, std::chrono::seconds within = std::chrono::seconds(120))
{
    const auto end = std::chrono::steady_clock::now() + within;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (const auto piped = gErrorPipes.find(child); piped != gErrorPipes.end()) {
        std::ofstream copy(piped->second.second, std::ios::binary | std::ios::trunc);
        char bytes[4096];
        for (ssize_t count; (count = read(piped->second.first, bytes, sizeof bytes)) > 0;) {
            copy.write(bytes, count);
        }
        close(piped->second.first);
        gErrorPipes.erase(piped);
    }
    return status;
}

std::string textOf(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> hourOfNotes()
{
    std::vector<double> hour;
    for (double t = 0; t < 3600; t += 2) {
        hour.push_back(t);
    }
    return notesAt(hour);
}

/// The size of the file beside `output`, 0 when there is none.
std::uintmax_t sizeBeside(const std::filesystem::path &output)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(output.parent_path(), error)) {
        if (entry.path().filename() != output.filename()) {
            return entry.file_size(error);
        }
    }
    return 0;
}

/// Whether the file `size` measures has grown past `bytes` within half a minute, while the
/// child writing it runs.
bool writing(const std::function<std::uintmax_t()> &size, pid_t child, std::uintmax_t bytes)
{
    for (int i = 0; i < 30'000; ++i) {
        if (size() > bytes) {
            return true;
        }
        siginfo_t ended{};
        if (waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

/// Whether a file beside `output` has grown past `bytes` within half a minute.
bool writingBeside(const std::filesystem::path &output, pid_t child, std::uintmax_t bytes = 1000)
{
    return writing([&] { return sizeBeside(output); }, child, bytes);
}

/// Holds the child with SIGSTOP while `change` is made, then lets it go on: its wait status.
std::optional<int> waitForAfterHolding(pid_t child, const std::function<void()> &change)
{
    kill(child, SIGSTOP);
    change();
    kill(child, SIGCONT);
    return waitFor(child);
}

/// Whether `output` itself, written in place, has grown past `bytes` within half a minute.
bool writingInto(const std::filesystem::path &output, pid_t child, std::uintmax_t bytes = 1000)
{
    return writing(
        [&] {
            std::error_code error;
            const auto size = std::filesystem::file_size(output, error);
            return error ? 0 : size;
        },
        child, bytes);
}

// The program itself, in a child process, stopped by a signal part-way through an hour of
// music: nothing that looks finished is left, and a file already at the output path stays.
TEST_F(TessalyRenderTest, ASignalStopsTheRenderAndLeavesNoFileThatLooksFinished)
{
    writeBytes(at("hour.mid"), hourOfNotes());
    const std::string before = "a file the render must not touch";
    const struct {
        int signal;
        bool existing;
    } cases[] = {{SIGINT, false}, {SIGINT, true}, {SIGTERM, true}, {SIGHUP, false}};
    for (const auto &c : cases) {
        const auto folder = at("out-" + std::to_string(c.signal) + (c.existing ? "-existing" : ""));
        std::filesystem::create_directory(folder);
        const auto output = folder / "hour.wav";
        if (c.existing) {
            std::ofstream(output) << before;
        }
        const pid_t child = startProgram({at("hour.mid").string(), "-o", output.string()}, at("stderr.txt"));
        ASSERT_GT(child, 0);
        const bool started = writingBeside(output, child);
        kill(child, c.signal);
        // A signal that stops nothing lets the hour run to its end: it is not waited for.
        const auto status = waitFor(child);
        EXPECT_TRUE(started) << "the render began writing";
        ASSERT_TRUE(status) << "the program went on after the signal, and was killed";
        ASSERT_TRUE(WIFEXITED(*status)) << "ends by itself, cleaning up";
        ASSERT_EQ(WEXITSTATUS(*status), 128 + c.signal);
        const std::string text = textOf(at("stderr.txt"));
        EXPECT_NE(text.find("\ntessaly-render: the render was interrupted (" +
                            std::string(c.signal == SIGINT ? "SIGINT" : c.signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
                            "); the unfinished file is removed\n"),
                  std::string::npos)
            << text;
        if (c.existing) {
            EXPECT_EQ(filesIn(folder), std::vector<std::filesystem::path>{"hour.wav"}) << "no partial file left";
            ASSERT_EQ(std::filesystem::file_size(output), before.size()) << "the file at the output path was replaced";
            EXPECT_EQ(textOf(output), before);
        } else {
            EXPECT_TRUE(filesIn(folder).empty()) << "no file at the output path, nor a partial one";
        }
    }
}

// Under nohup the hangup stays ignored: the render goes on, and only the next signal stops it.
TEST_F(TessalyRenderTest, AHangupIgnoredAtTheStartStaysIgnored)
{
    writeBytes(at("hour.mid"), hourOfNotes());
    std::filesystem::create_directory(at("out"));
    const auto output = at("out/hour.wav");
    ChildSetup nohup;
    nohup.ignoresHangup = true;
    const pid_t child = startProgram({at("hour.mid").string(), "-o", output.string()}, at("stderr.txt"), nohup);
    ASSERT_GT(child, 0);
    const bool started = writingBeside(output, child);
    // The render goes on: the file takes more than one write (of a second and a half of sound)
    // after the hangup, which a handler would have stopped before its next write.
    const auto atHangup = sizeBeside(output);
    kill(child, SIGHUP);
    const bool wentOn = writingBeside(output, child, atHangup + 2 * 65536 * 6);
    kill(child, SIGTERM);
    const auto status = waitFor(child);
    EXPECT_TRUE(started) << "the render began writing";
    EXPECT_TRUE(wentOn) << "the render stopped at the hangup";
    ASSERT_TRUE(status) << "the program went on after SIGTERM, and was killed";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM) << "stopped by SIGTERM, not the ignored SIGHUP";
    EXPECT_NE(textOf(at("stderr.txt")).find("the render was interrupted (SIGTERM)"), std::string::npos)
        << textOf(at("stderr.txt"));
    EXPECT_TRUE(filesIn(at("out")).empty());
}

// The render is done when the name the user gave leads to it. A link pointed elsewhere while
// the render writes fails it, and the file the link led to is left as it was; the output's folder
// moved while the render writes fails it too, and the hidden file is removed where the folder
// went. Each render is held while its name moves, however fast it renders.
TEST_F(TessalyRenderTest, AnOutputWhoseNameMovesWhileTheRenderWritesFailsAndLeavesNoHiddenFile)
{
    namespace fs = std::filesystem;
    writeBytes(at("hour.mid"), hourOfNotes());
    for (const bool relinked : {true, false}) {
        SCOPED_TRACE(relinked ? "the link pointed elsewhere" : "the folder moved");
        const auto base = at(relinked ? "relinked" : "moved"), output = base / "d/out.wav";
        fs::create_directories(base / "d");
        auto beside = output;
        if (relinked) {
            fs::create_directories(base / "r");
            fs::create_directories(base / "r2");
            std::ofstream(base / "r/real.wav") << "old";
            std::ofstream(base / "r2/other.wav") << "other";
            fs::create_symlink("../r/real.wav", output);
            beside = base / "r/real.wav";
        }
        const pid_t child = startProgram({at("hour.mid").string(), "-r", "22050", "--max-length", "60", "-o",
                                          output.string()},
                                         at("stderr.txt"));
        ASSERT_GT(child, 0);
        const bool began = writingBeside(beside, child);
        const auto status = waitForAfterHolding(child, [&] {
            if (relinked) { // as `ln -sfn` does
                fs::create_symlink("../r2/other.wav", base / "d/new");
                fs::rename(base / "d/new", output);
            } else {
                fs::rename(base / "d", base / "d2");
            }
        });
        EXPECT_TRUE(began) << "the render began writing";
        ASSERT_TRUE(status && WIFEXITED(*status));
        const std::string errors = textOf(at("stderr.txt"));
        EXPECT_EQ(WEXITSTATUS(*status), 1) << errors;
        const std::string opening = "tessaly-render: cannot write " + output.string() + ": ";
        if (relinked) {
            EXPECT_EQ(lastLine(errors), opening + "its name no longer leads to " + (base / "d/../r/real.wav").string() +
                                            ", as it did when the render began; the unfinished file is removed\n");
            EXPECT_TRUE(textOf(base / "r/real.wav") == "old") << "the file the link led to is left as it was";
            EXPECT_TRUE(textOf(base / "r2/other.wav") == "other");
            EXPECT_EQ(filesIn(base / "r"), std::vector<fs::path>{"real.wav"});
            EXPECT_EQ(fs::read_symlink(output), "../r2/other.wav");
        } else {
            EXPECT_EQ(lastLine(errors), opening + "its folder was moved or removed while the render was written; the "
                                                  "unfinished file is removed\n");
            EXPECT_TRUE(filesIn(base / "d2").empty()) << "no hidden file left where the folder went";
        }
        EXPECT_TRUE(out.str().empty());
    }
}

// A link named as the output is written through, as opening the output by its name does: the
// link stays, and the file it names takes the render, or is made where it names none yet.
TEST_F(TessalyRenderTest, AnOutputThatIsALinkIsWrittenThrough)
{
    writeBytes(at("two.mid"), twoNotes());
    std::filesystem::create_directory(at("renders"));
    std::filesystem::create_directory(at("out"));
    std::ofstream(at("renders/take.wav")) << "old";
    for (const char *name : {"take.wav", "new.wav"}) {
        const auto link = at("out") / name;
        std::filesystem::create_symlink(std::filesystem::path("../renders") / name, link);
        ASSERT_EQ(runWith({at("two.mid").string(), "-r", "22050", "-t", "0.5", "-o", link.string()}), 0)
            << err.str();
        EXPECT_NE(out.str().find("to " + link.string()), std::string::npos) << out.str();
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << name;
        EXPECT_EQ(readLeft(at("renders") / name).left.size(), std::size_t(1.5 * kRate)) << name;
    }
    EXPECT_EQ(filesIn(at("renders")), (std::vector<std::filesystem::path>{"new.wav", "take.wav"}));
    EXPECT_EQ(filesIn(at("out")), (std::vector<std::filesystem::path>{"new.wav", "take.wav"}));
}

// An output named as a folder is, or linked to one or to a name no file can have, ends at once:
// status 1, a message naming the output as it was typed, nothing made, every link left as it was.
// The program runs in a child process so that one that never ends fails the test.
TEST_F(TessalyRenderTest, AnOddOutputNameEndsAtOnceWithAClearError)
{
    namespace fs = std::filesystem;
    writeBytes(at("two.mid"), twoNotes());
    fs::create_directory(at("sub"));
    std::ofstream(at("file.wav")) << "kept";
    ASSERT_EQ(mkfifo(at("pipe.wav").c_str(), 0644), 0);
    const struct {
        const char *link;
        const char *to;
    } links[] = {{"to-nosuch-folder.wav", "nosuch/"},
                 {"to-folder.wav", "sub"},
                 {"to-folder-slash.wav", "sub/"},
                 {"to-missing-folder.wav", "nosuch/x.wav"},
                 {"loop.wav", "loop.wav"},
                 {"to-file-slash.wav", "file.wav/"}};
    for (const auto &l : links) {
        fs::create_symlink(l.to, at(l.link));
    }
    // A folder another user may not search, for the program run as that user.
    const bool root = geteuid() == 0;
    constexpr uid_t other = 65534;
    fs::create_directory(at("locked"));
    fs::permissions(at("locked"), fs::perms(0700));
    fs::permissions(scratch.path(), fs::perms(0755));
    fs::permissions(at("two.mid"), fs::perms(0644));
    std::ofstream(at("stderr.txt")) << "";
    const auto before = filesIn(scratch.path());
    const std::string folderName = "names a folder, not a file";
    const std::string tooLong = std::strerror(ENAMETOOLONG);
    const struct {
        std::string output;
        std::string reason; ///< what follows "cannot write OUTPUT: "; empty: any reason
        bool asOther = false;
    } cases[] = {
        {at("x.wav").string() + "/", "it " + folderName},
        {at("nosuch").string() + "/", "it " + folderName},
        {at("sub/new.wav").string() + "/", "it " + folderName},
        {at("file.wav").string() + "/", "it " + folderName},
        {at("sub").string() + "/.", "it is a folder"},
        {at("nosuch").string() + "/..", "it " + folderName},
        {at("to-nosuch-folder.wav").string(), "it links to " + at("nosuch/").string() + ", which " + folderName},
        {at("to-file-slash.wav").string(), "it links to " + at("file.wav/").string() + ", which " + folderName},
        {at("to-folder.wav").string(), "it links to the folder " + at("sub").string()},
        {at("to-folder-slash.wav").string(), "it links to the folder " + at("sub/").string()},
        // Opening it would wait for a reader, and it cannot take back the header.
        {at("pipe.wav").string(), "it is a pipe, and the render is written only into a file or a device that can seek"},
        {at("to-missing-folder.wav").string(), ""},
        {at("loop.wav").string(), ""},
        // Names the system cannot look up.
        {at(std::string(300, 'a') + ".wav").string(), tooLong},
        {at(std::string(5000, 'b') + ".wav").string(), tooLong},
        {at("locked/x.wav").string(), std::strerror(EACCES), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output.substr(0, 300));
        if (c.asOther && !root) {
            continue; // another user is made as root
        }
        ChildSetup setup;
        if (c.asOther) {
            setup.user = other;
        }
        const pid_t child =
            startProgram({at("two.mid").string(), "-r", "22050", "-o", c.output}, at("stderr.txt"), setup);
        ASSERT_GT(child, 0);
        const auto status = waitFor(child, std::chrono::seconds(60));
        ASSERT_TRUE(status) << "the program did not end, and was killed";
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        const std::string errors = textOf(at("stderr.txt"));
        const std::string opening = "tessaly-render: cannot write " + c.output + ": ";
        if (c.reason.empty()) {
            EXPECT_EQ(errors.rfind(opening, 0), 0u) << errors.substr(0, 400);
            EXPECT_EQ(errors.find("; "), std::string::npos) << "nothing was made, and no fate is told: " << errors;
        } else {
            EXPECT_EQ(errors, opening + c.reason + "\n");
        }
        EXPECT_GT(errors.size(), opening.size() + 1) << "a reason follows";
        EXPECT_EQ(errors.find("filesystem error"), std::string::npos) << "the program's own words";
        EXPECT_EQ(errors.find("Rendering"), std::string::npos) << "refused before the render";
        EXPECT_EQ(errors.find("partial"), std::string::npos) << errors;
    }
    EXPECT_EQ(filesIn(scratch.path()), before) << "nothing made";
    EXPECT_TRUE(filesIn(at("sub")).empty());
    EXPECT_EQ(textOf(at("file.wav")), "kept");
    EXPECT_TRUE(fs::is_fifo(at("pipe.wav")));
    for (const auto &l : links) {
        EXPECT_EQ(fs::read_symlink(at(l.link)), fs::path(l.to)) << l.link;
    }
}

// A link's message names the link as the user gave it and the file it leads to, each once, as
// the file library's reason names it. The program runs with no controlling terminal, as from a
// service, where /dev/tty cannot be opened.
TEST_F(TessalyRenderTest, ALinksMessageNamesTheLinkAndWhereItLeads)
{
    namespace fs = std::filesystem;
    writeBytes(at("two.mid"), twoNotes());
    fs::create_directory(at("real"));
    const auto system = [](int reason) { return std::string(": System error : ") + std::strerror(reason); };
    const std::string missing = "cannot create " + at("nodir/out.wav").string() + system(ENOENT);
    const struct {
        const char *link;
        std::string to;
        std::optional<rlim_t> largestFile; ///< the file beside the output cannot be made
        std::string reason;                ///< what follows "cannot write LINK: "
    } cases[] = {
        {"my-out.wav", "nodir/out.wav", {}, missing},
        {"l-tty",
         "/dev/tty",
         {},
         "cannot create /dev/tty" + system(ENXIO) + "; " + at("l-tty").string() +
             " is a device, not a file, and is left as it is"},
        {"to-my-out.wav", "my-out.wav", {}, missing},
        {"out.wav", at("nodir/out.wav").string(), {}, missing},
        {"beside.wav", "real/beside.wav", 50,
         "cannot create " + at("real/beside.wav").string() + system(EFBIG) +
             "; the unfinished file is removed"},
    };
    for (const auto &c : cases) {
        fs::create_symlink(c.to, at(c.link));
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        ChildSetup setup;
        setup.detached = true;
        setup.largestFile = c.largestFile;
        const pid_t child = startProgram({at("two.mid").string(), "-r", "22050", "-o", at(c.link).string()},
                                         at("stderr.txt"), setup);
        ASSERT_GT(child, 0);
        const auto status = waitFor(child, std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(lastLine(textOf(at("stderr.txt"))),
                  "tessaly-render: cannot write " + at(c.link).string() + ": " + c.reason + "\n");
    }
    EXPECT_TRUE(filesIn(at("real")).empty());
    EXPECT_FALSE(fs::exists(at("nodir")));
}

// A device named as the output is written into as opening it does, never replaced by a file, and
// written as WAV whatever its name: a render is timed into the null device.
TEST_F(TessalyRenderTest, ADeviceAsTheOutputIsWrittenIntoAsWAVNotReplaced)
{
    namespace fs = std::filesystem;
    writeBytes(at("two.mid"), twoNotes());
    fs::create_symlink("/dev/null", at("lnull.wav"));
    fs::create_symlink("/dev/null", at("lnull"));
    std::vector<fs::path> outputs = {"/dev/null", at("lnull.wav"), at("lnull")};
    if (geteuid() == 0) { // a device is made as root
        for (const char *name : {"null.wav", "null.aif"}) {
            ASSERT_EQ(mknod(at(name).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "the null device";
            outputs.push_back(at(name));
        }
    }
    for (const auto &output : outputs) {
        SCOPED_TRACE(output);
        ASSERT_EQ(runWith({at("two.mid").string(), "-r", "22050", "-t", "0.5", "-o", output.string()}), 0)
            << err.str();
        EXPECT_EQ(out.str(), "Wrote 1.5 seconds to " + output.string() + "\n");
        EXPECT_TRUE(fs::is_character_file(output));
    }
    EXPECT_EQ(fs::read_symlink(at("lnull.wav")), "/dev/null");
    // A device that takes no bytes fails as the header is written, and is left as it is.
    EXPECT_EQ(runWith({at("two.mid").string(), "-r", "22050", "-t", "0.5", "-o", "/dev/full"}), 1);
    EXPECT_EQ(lastLine(err.str()), "tessaly-render: cannot write /dev/full: cannot create /dev/full: System error : " +
                                       std::string(std::strerror(ENOSPC)) +
                                       "; /dev/full is a device, not a file, and is left as it is\n");
    for (const auto &name : filesIn(scratch.path())) {
        EXPECT_EQ(name.string().find("partial"), std::string::npos) << "nothing left beside it";
    }
    EXPECT_FALSE(fs::exists("/dev/.partial-" + std::to_string(getpid()) + ".wav"));
}

// Under a limit on file size (`ulimit -f`, `prlimit --fsize`) the write past it fails as on a full
// disk, and the render removes its file and says so: SIGXFSZ, which such a limit leaves at its
// default, does not end it.
TEST_F(TessalyRenderTest, UnderAFileSizeLimitTheRenderFailsAndTellsRatherThanBeingKilled)
{
    writeBytes(at("two.mid"), twoNotes());
    std::filesystem::create_directory(at("full"));
    const auto output = at("full/full.wav");
    for (const rlim_t largest : {rlim_t(64 * 1024), rlim_t(50), rlim_t(0)}) {
        SCOPED_TRACE(largest);
        ChildSetup setup;
        setup.largestFile = largest;
        const pid_t child =
            startProgram({at("two.mid").string(), "-r", "22050", "-t", "0.5", "-o", output.string()}, at("stderr.txt"),
                         setup);
        ASSERT_GT(child, 0);
        const auto status = waitFor(child);
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        const std::string errors = textOf(at("stderr.txt"));
        EXPECT_EQ(WEXITSTATUS(*status), 1) << errors;
        EXPECT_EQ(lastLine(errors), "tessaly-render: cannot write " + output.string() + ": " +
                                        (largest > 50 ? "writing failed" : "cannot create " + output.string()) +
                                        ": System error : " + std::strerror(EFBIG) +
                                        "; the unfinished file is removed\n");
        EXPECT_TRUE(filesIn(at("full")).empty()) << "nothing left, not even a hidden file";
    }
}

// A terminal or a pipe cannot take back the header a WAV file's end completes: each is refused,
// naming the output as it was typed, before a byte is written to it.
TEST_F(TessalyRenderTest, AnOutputThatCannotSeekIsRefusedBeforeAnythingIsWrittenToIt)
{
    writeBytes(at("two.mid"), twoNotes());
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminalName = ptsname(master);
    const int terminal = open(terminalName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(fcntl(master, F_SETFL, O_NONBLOCK), 0);
    const std::string seeks = ", and the render is written only into a file or a device that can seek\n";
    const struct {
        const char *what;
        std::string output;
        bool controllingTerminal, pipedOutput;
        std::string message;
    } cases[] = {
        {"the terminal's name", terminalName, false, false,
         "tessaly-render: cannot write " + terminalName + ": it is a terminal" + seeks},
        {"the controlling terminal", "/dev/tty", true, false, "tessaly-render: cannot write /dev/tty: it is a terminal" + seeks},
        {"standard output into a pipe", "/dev/stdout", false, true,
         "tessaly-render: cannot write /dev/stdout: it is a pipe" + seeks},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int pipeEnds[2] = {-1, -1};
        ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        ChildSetup setup;
        setup.terminal = c.controllingTerminal ? terminal : -1;
        setup.standardOutput = c.pipedOutput ? pipeEnds[1] : -1;
        const pid_t child = startProgram({at("two.mid").string(), "-r", "22050", "-t", "0.5", "-o", c.output},
                                         at("stderr.txt"), setup);
        close(pipeEnds[1]);
        ASSERT_GT(child, 0);
        const auto status = waitFor(child, std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(textOf(at("stderr.txt")), c.message);
        char bytes[256];
        EXPECT_EQ(read(pipeEnds[0], bytes, sizeof bytes), 0) << "nothing written into the pipe";
        close(pipeEnds[0]);
        errno = 0;
        EXPECT_EQ(read(master, bytes, sizeof bytes), -1) << "nothing written onto the terminal";
        EXPECT_EQ(errno, EAGAIN);
    }
    close(terminal);
    close(master);
}

// Each render has a hidden file of its own: both finish, and the output is one whole render.
TEST_F(TessalyRenderTest, TwoRendersToOneOutputAtOnceBothFinish)
{
    std::vector<double> minute;
    for (double t = 0; t < 60; t += 2) {
        minute.push_back(t);
    }
    writeBytes(at("minute.mid"), notesAt(minute));
    std::filesystem::create_directory(at("out"));
    const std::vector<std::string> arguments = {at("minute.mid").string(), "-r", "22050", "-o",
                                                at("out/x.wav").string()};
    const pid_t first = startProgram(arguments, at("first.txt"));
    const pid_t second = startProgram(arguments, at("second.txt"));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const auto firstStatus = waitFor(first), secondStatus = waitFor(second);
    ASSERT_TRUE(firstStatus && secondStatus);
    EXPECT_EQ(*firstStatus, 0) << textOf(at("first.txt"));
    EXPECT_EQ(*secondStatus, 0) << textOf(at("second.txt"));
    EXPECT_EQ(filesIn(at("out")), std::vector<std::filesystem::path>{"x.wav"});
    EXPECT_EQ(readLeft(at("out/x.wav")).left.size(), std::size_t(61.5 * kRate)) << "the last note's end and the tail";
}

// Where the render goes, for each kind of place: a hidden file that then takes the output's
// name, or the output itself where the name cannot be taken (or the file not written, so that
// opening it refuses at once).
TEST(TessalyRenderOutput, TheRenderReplacesTheOutputOnlyWhereItCouldWriteIt)
{
    constexpr unsigned me = 1000, other = 1001, root = 0;
    const struct {
        OutputPlace place; // exists, writable, file owner, folder writable, sticky, folder owner, user
        bool beside;
        const char *what;
    } cases[] = {
        {{false, false, 0, true, false, me, me}, true, "a new file"},
        {{false, false, 0, true, true, root, me}, true, "a new file in a shared folder"},
        {{true, true, me, true, false, me, me}, true, "the user's own file"},
        {{true, true, other, true, false, other, me}, true, "another's file the user may write, in a writable folder"},
        {{true, true, me, true, true, root, me}, true, "the user's own file in a shared folder"},
        {{true, true, other, true, true, root, me}, false, "another's file in a shared folder"},
        {{true, true, other, true, true, me, me}, true, "another's file in the user's own shared folder"},
        {{true, true, other, true, true, other, root}, true, "root in a shared folder"},
        {{true, false, other, true, false, root, me}, false, "another's file the user may not write"},
        {{true, false, me, true, false, me, me}, false, "the user's own read-only file"},
        {{true, true, me, false, false, root, me}, false, "a writable file in a folder the user may not write"},
        {{false, false, 0, false, false, root, me}, false, "a new file in a folder the user may not write"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(writesBesideOutput(c.place), c.beside) << c.what;
    }
}

// Where a folder forbids replacing a file (another user's in a shared folder, the user's own in a
// folder the user may not write), the render goes into it as the program did before it wrote
// beside its output; a file the user may not write is not written at all. Such a file is
// emptied only by a render that starts, and left empty, and said to be, by one that fails or
// is stopped.
class TessalyRenderInPlaceTest : public TessalyRenderTest {
  protected:
    static constexpr uid_t user = 65534, other = 65533;

    void SetUp() override
    {
        TessalyRenderTest::SetUp();
        if (geteuid() != 0) {
            GTEST_SKIP() << "another user's files are made as root; the table above holds the decision";
        }
        std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755));
    }
    /// An input the test's user may read.
    std::filesystem::path input(const char *name, const std::vector<std::uint8_t> &bytes)
    {
        writeBytes(at(name), bytes);
        std::filesystem::permissions(at(name), std::filesystem::perms(0644));
        return at(name);
    }
    /// "old" at FOLDER/x.wav, with a second link FOLDER/link.wav, owned and modes as given.
    std::filesystem::path outputIn(const char *name, std::filesystem::perms folderMode, uid_t owner,
                                   std::filesystem::perms fileMode, const char *file = "x.wav")
    {
        const auto folder = at(name), output = folder / file;
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, folderMode);
        std::ofstream(output) << "old";
        std::filesystem::create_hard_link(output, folder / "link.wav");
        EXPECT_EQ(chown(output.c_str(), owner, owner), 0);
        std::filesystem::permissions(output, fileMode);
        return output;
    }
    pid_t start(const std::vector<std::string> &arguments, const std::filesystem::path &errors,
                std::optional<rlim_t> largestFile = {})
    {
        ChildSetup setup;
        setup.user = user;
        setup.largestFile = largestFile;
        return startProgram(arguments, errors, setup);
    }
    /// The same file as before, with its second link, and nothing beside it.
    static void expectTheSameFile(const std::filesystem::path &output, uid_t owner)
    {
        struct stat info {};
        ASSERT_EQ(stat(output.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, owner) << "the same file, not a new one";
        EXPECT_EQ(info.st_nlink, 2u) << "its hard link kept";
        EXPECT_EQ(filesIn(output.parent_path()), (std::vector<std::filesystem::path>{"link.wav", output.filename()}));
    }
};

TEST_F(TessalyRenderInPlaceTest, AFileItsFolderKeepsIsWrittenIntoOrRefusedNotReplaced)
{
    using std::filesystem::perms;
    input("two.mid", twoNotes());
    input("late.mid", notesAt({0, 0.5, 3 * 60 * 60}));
    input("hour.mid", hourOfNotes());
    enum Outcome { written, refused, kept, emptied, stopped };
    const struct {
        const char *folder;
        perms folderMode, fileMode;
        uid_t owner;
        const char *input;
        std::optional<rlim_t> largestFile;
        Outcome outcome;
    } cases[] = {
        {"shared", perms(01777), perms(0666), other, "two.mid", {}, written},
        {"open", perms(0777), perms(0444), other, "two.mid", {}, refused},
        {"shared-long", perms(01777), perms(0666), other, "late.mid", {}, kept}, // a 3-hour render is refused
        {"shared-full", perms(01777), perms(0666), other, "two.mid", 64 * 1024, emptied},
        {"closed-full", perms(0755), perms(0644), user, "two.mid", 64 * 1024, emptied},
        {"shared-full-header", perms(01777), perms(0666), other, "two.mid", 50, emptied}, // as the file is made
        {"closed-full-header", perms(0755), perms(0644), user, "two.mid", 50, emptied},
        {"closed-stopped", perms(0755), perms(0644), user, "hour.mid", {}, stopped},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const auto output = outputIn(c.folder, c.folderMode, c.owner, c.fileMode),
                   link = output.parent_path() / "link.wav";
        const pid_t child = start({at(c.input).string(), "-r", "22050", "-t", "0.5", "-o", output.string()},
                                  at("stderr.txt"), c.largestFile);
        ASSERT_GT(child, 0);
        bool began = true;
        if (c.outcome == stopped) {
            began = writingInto(output, child);
            kill(child, SIGTERM);
        }
        const auto status = waitFor(child);
        ASSERT_TRUE(status && WIFEXITED(*status));
        const std::string errors = textOf(at("stderr.txt"));
        expectTheSameFile(output, c.owner);
        EXPECT_EQ(WEXITSTATUS(*status), c.outcome == written ? 0 : c.outcome == stopped ? 128 + SIGTERM : 1) << errors;
        const std::string leftEmpty =
            output.string() + " was written in place, as its folder does not let it be replaced, and is left empty\n";
        switch (c.outcome) {
        case written:
            if (WEXITSTATUS(*status) == 0) {
                EXPECT_EQ(readLeft(link).left.size(), std::size_t(1.5 * kRate)) << "the render is in the file";
            }
            break;
        case refused:
            // Refused before the render, and the file not opened.
            EXPECT_EQ(errors, "tessaly-render: cannot write " + output.string() + ": cannot create " +
                                  output.string() + ": System error : " + std::strerror(EACCES) + "; " +
                                  output.string() + " is left as it was\n");
            EXPECT_EQ(textOf(output), "old");
            break;
        case kept:
            EXPECT_NE(errors.find("would be 3 h 0 min long"), std::string::npos) << errors;
            EXPECT_EQ(textOf(output), "old");
            break;
        case emptied:
            EXPECT_EQ(lastLine(errors), "tessaly-render: cannot write " + output.string() + ": " +
                                            (*c.largestFile > 50 ? "writing failed"
                                                                 : "cannot create " + output.string()) +
                                            ": System error : " + std::strerror(EFBIG) + "; " + leftEmpty);
            EXPECT_EQ(std::filesystem::file_size(output), 0u) << "nothing in it looks finished";
            break;
        case stopped:
            EXPECT_TRUE(began) << "the render began writing";
            EXPECT_NE(errors.find("\ntessaly-render: the render was interrupted (SIGTERM); " + leftEmpty),
                      std::string::npos)
                << errors;
            EXPECT_EQ(std::filesystem::file_size(output), 0u) << "nothing in it looks finished";
            break;
        }
    }
}

// A name that chooses no container is refused before the piano loads, as a new file's is, and
// the file written in place is left as it was.
TEST_F(TessalyRenderInPlaceTest, ANameThatChoosesNoContainerIsRefusedBeforeThePianoLoads)
{
    const auto two = input("two.mid", twoNotes());
    const auto output = outputIn("shared", std::filesystem::perms(01777), other, std::filesystem::perms(0666), "x.mp3");
    const pid_t child = start({two.string(), "-r", "22050", "-o", output.string()}, at("stderr.txt"));
    ASSERT_GT(child, 0);
    const auto status = waitFor(child);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(textOf(at("stderr.txt")), "tessaly-render: cannot write " + output.string() +
                                            ": no audio container for x.mp3\n");
    expectTheSameFile(output, other);
    EXPECT_EQ(textOf(output), "old");
}

// A render that says it wrote a file leaves it at the name it gives: where the folder is removed,
// or the file replaced, while it writes, it fails and says so, and leaves alone the file now there.
TEST_F(TessalyRenderInPlaceTest, ARenderWhoseFileIsTakenFromItsNameWhileItWritesFails)
{
    using std::filesystem::perms;
    const auto hour = input("hour.mid", hourOfNotes());
    enum Change { folderRemoved, fileReplaced, relinked };
    const struct {
        const char *folder;
        bool inPlace; ///< another user's file in a shared folder; else a new file, written beside
        Change change;
    } cases[] = {
        {"shared-removed", true, folderRemoved},
        {"shared-replaced", true, fileReplaced},
        {"own-removed", false, folderRemoved},
        {"shared-relinked", true, relinked}, // the output, a link to the file, pointed elsewhere
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const auto folder = at(c.folder), file = folder / "x.wav",
                   output = c.change == relinked ? folder / "l.wav" : file;
        if (c.inPlace) {
            outputIn(c.folder, perms(01777), other, perms(0666));
        } else {
            std::filesystem::create_directory(folder);
            std::filesystem::permissions(folder, perms(0777));
        }
        if (c.change == relinked) {
            std::filesystem::create_symlink("x.wav", output);
        }
        // Held while its file is taken, however fast it renders: a minute takes 20 writes.
        const pid_t child = start({hour.string(), "-r", "22050", "--max-length", "60", "-o", output.string()},
                                  at("stderr.txt"));
        ASSERT_GT(child, 0);
        const bool began = c.inPlace ? writingInto(file, child) : writingBeside(file, child);
        const auto status = waitForAfterHolding(child, [&] {
            if (c.change == folderRemoved) {
                std::filesystem::remove_all(folder);
            } else if (c.change == fileReplaced) {
                std::ofstream(folder / "new.wav") << "new";
                std::filesystem::rename(folder / "new.wav", output);
            } else { // as `ln -sfn` does
                std::ofstream(folder / "new.wav") << "new";
                std::filesystem::create_symlink("new.wav", folder / "l2.wav");
                std::filesystem::rename(folder / "l2.wav", output);
            }
        });
        EXPECT_TRUE(began) << "the render began writing";
        ASSERT_TRUE(status && WIFEXITED(*status));
        const std::string errors = textOf(at("stderr.txt"));
        EXPECT_EQ(WEXITSTATUS(*status), 1) << errors;
        // The render's file went with its folder, or its name: nothing is left to tell of. The file a
        // link led to is emptied, as a render into it that fails leaves it, and named.
        const std::string opening = "tessaly-render: cannot write " + output.string() + ": ";
        EXPECT_EQ(lastLine(errors),
                  c.change == relinked
                      ? opening + "its name no longer leads to " + file.string() + ", as it did when the render began; " +
                            file.string() + " was written in place, as its folder does not let it be replaced, and is "
                                            "left empty\n"
                  : c.inPlace ? opening + "its name no longer leads to the file the render wrote: its folder was "
                                          "removed, or the file moved or replaced, while it was written\n"
                              : opening + "its folder was moved or removed while the render was written\n");
        if (c.change == folderRemoved) {
            EXPECT_FALSE(std::filesystem::exists(folder));
        } else {
            EXPECT_EQ(textOf(output), "new") << "the file now at the name is left alone";
        }
        if (c.change == relinked) {
            EXPECT_EQ(std::filesystem::file_size(file), 0u) << "nothing in it looks finished";
        }
    }
}

// Two renders into one file written in place would mix: the second is refused before it starts,
// and the first writes the whole file and says so.
TEST_F(TessalyRenderInPlaceTest, ASecondRenderIntoAFileBeingWrittenInPlaceIsRefused)
{
    const auto hour = input("hour.mid", hourOfNotes()), two = input("two.mid", twoNotes());
    const auto output = outputIn("shared", std::filesystem::perms(01777), other, std::filesystem::perms(0666));
    constexpr double seconds = 300;
    const pid_t first = start({hour.string(), "-r", "22050", "--max-length", "300", "-o", output.string()},
                              at("first.txt"));
    ASSERT_GT(first, 0);
    // The first is held while the second tries, however fast it renders.
    const bool began = writingInto(output, first);
    kill(first, SIGSTOP);
    const pid_t second = start({two.string(), "-r", "22050", "-o", output.string()}, at("second.txt"));
    ASSERT_GT(second, 0);
    const auto secondStatus = waitFor(second);
    kill(first, SIGCONT);
    const auto firstStatus = waitFor(first);
    EXPECT_TRUE(began) << "the first render began writing";
    ASSERT_TRUE(firstStatus && secondStatus);
    const std::string refusal = textOf(at("second.txt"));
    EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 1) << refusal;
    EXPECT_EQ(refusal, "tessaly-render: cannot write " + output.string() +
                           ": another render is writing into it; it is left to that render\n");
    EXPECT_EQ(*firstStatus, 0) << textOf(at("first.txt"));
    expectTheSameFile(output, other);
    EXPECT_EQ(readLeft(output).left.size(), std::size_t(seconds * kRate)) << "the first render, whole";
}

// The program's words never go into its output: where a descriptor it would write them through
// leads to the output (-o /dev/stdout > out.wav), they go through the other, or nowhere. The file
// is the whole render, written in place or beside and renamed, and the file it replaced takes none;
// a render that fails, or is stopped by a signal, says what became of the file where it can be read.
TEST_F(TessalyRenderInPlaceTest, ItsWordsNeverGoIntoTheFileItWrites)
{
    using std::filesystem::perms;
    const auto two = input("two.mid", twoNotes()), hour = input("hour.mid", hourOfNotes());
    enum Into { standardOutput = 1, standardError = 2, both = 3 };
    const struct {
        const char *folder;
        bool inPlace;       ///< another user's file in a shared folder; else the user's own, written beside
        const char *output; ///< as named; empty: the file's own name
        Into into;          ///< the descriptors that lead to the output
        bool appending;     ///< opened as `>>` opens it; else as `>`
        bool full = false;  ///< the render fails part-way through, at a limit on file size
        bool stopped = false; ///< an hour's render, stopped by SIGTERM once it has begun writing
    } cases[] = {
        {"shared-out", true, "/dev/stdout", standardOutput, false},
        {"shared-err", true, "/dev/stderr", standardError, false},
        {"shared-out-appending", true, "/dev/stdout", standardOutput, true},
        {"shared-both", true, "", both, false},
        {"shared-err-full", true, "/dev/stderr", standardError, false, true},
        {"own-out", false, "/dev/stdout", standardOutput, false},
        {"own-err", false, "/dev/stderr", standardError, false},
        {"own-both", false, "", both, false},
        {"own-err-full", false, "/dev/stderr", standardError, false, true},
        {"shared-err-stopped", true, "/dev/stderr", standardError, false, false, true},
        {"shared-both-stopped", true, "", both, false, false, true},
        {"own-err-stopped", false, "/dev/stderr", standardError, false, false, true},
        {"own-both-stopped", false, "", both, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const auto output = c.inPlace ? outputIn(c.folder, perms(01777), other, perms(0666))
                                      : outputIn(c.folder, perms(0777), user, perms(0644));
        const int file = open(output.c_str(), O_WRONLY | O_CLOEXEC | (c.appending ? O_APPEND : O_TRUNC));
        const int words = open(at("words.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_GE(words, 0);
        ChildSetup setup;
        setup.user = user;
        setup.standardOutput = (c.into & standardOutput) != 0 ? file : words;
        setup.standardError = (c.into & standardError) != 0 ? file : words;
        if (c.full) {
            setup.largestFile = 64 * 1024; // of the 1.5 s file's 198 kB
        }
        const std::string named = *c.output ? c.output : output.string();
        const auto &played = c.stopped ? hour : two;
        const pid_t child =
            startProgram({played.string(), "-r", "22050", "-t", "0.5", "-o", named}, at("stderr.txt"), setup);
        close(file);
        close(words);
        ASSERT_GT(child, 0);
        if (c.stopped) {
            // The signal is sent only once the render writes its file (in place, or the hidden one
            // beside it), and an hour's render does not end by itself before it comes.
            const auto hiddenFileSize = [&] {
                std::error_code error;
                for (const auto &entry : std::filesystem::directory_iterator(output.parent_path(), error)) {
                    if (entry.path().filename() != output.filename() &&
                        entry.path().filename() != "link.wav") {
                        return entry.file_size(error);
                    }
                }
                return std::uintmax_t(0);
            };
            const bool began = c.inPlace ? writingInto(output, child) : writing(hiddenFileSize, child, 1000);
            EXPECT_TRUE(began) << "the render began writing";
            kill(child, SIGTERM);
        }
        const auto status = waitFor(child);
        ASSERT_TRUE(status && WIFEXITED(*status));
        const std::string told = textOf(at("words.txt"));
        EXPECT_EQ(WEXITSTATUS(*status), c.stopped ? 128 + SIGTERM : c.full ? 1 : 0) << told;
        if (c.into != both) {
            EXPECT_EQ(told.rfind("Rendering " + played.string() + ": ", 0), 0u) << told;
        }
        const std::string fate = c.inPlace
                                     ? named + " was written in place, as its folder does not let it be "
                                               "replaced, and is left empty\n"
                                     : "the unfinished file is removed\n";
        if (c.stopped) {
            if (c.into == both) {
                EXPECT_EQ(told, "");
            } else {
                EXPECT_EQ(lastLine(told), "tessaly-render: the render was interrupted (SIGTERM); " + fate)
                    << told;
            }
            EXPECT_EQ(textOf(output), "") << "emptied, or as the shell left it";
        } else if (c.full) {
            EXPECT_EQ(lastLine(told), "tessaly-render: cannot write " + named +
                                          ": writing failed: System error : " + std::strerror(EFBIG) + "; " +
                                          fate);
            EXPECT_EQ(textOf(output), "") << "emptied, or as the shell left it";
        } else if (c.into == both) {
            EXPECT_EQ(told, "");
        } else {
            EXPECT_EQ(lastLine(told), "Wrote 1.5 seconds to " + named + "\n");
        }
        if (!c.full && !c.stopped) {
            // A whole WAV, as long as its header says, and nothing after it.
            const std::string bytes = textOf(output);
            ASSERT_GE(bytes.size(), 8u);
            EXPECT_EQ(bytes.substr(0, 4), "RIFF");
            std::uint64_t riff = 0;
            for (int i = 3; i >= 0; --i) {
                riff = riff << 8 | std::uint8_t(bytes[std::size_t(4 + i)]);
            }
            EXPECT_EQ(bytes.size(), 8 + riff);
            EXPECT_NO_THROW(EXPECT_EQ(readLeft(output).left.size(), std::size_t(1.5 * kRate)));
        }
        if (c.inPlace) {
            expectTheSameFile(output, other);
        } else {
            EXPECT_EQ(textOf(output.parent_path() / "link.wav"), "") << "the file replaced takes no words";
            if (c.stopped) {
                EXPECT_EQ(filesIn(output.parent_path()),
                          (std::vector<std::filesystem::path>{"link.wav", "x.wav"}))
                    << "the hidden file is removed";
            }
        }
    }
}

} // namespace
