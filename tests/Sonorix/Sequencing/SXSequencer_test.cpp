// The framework's sequencer: notes in beats reach an instrument at the exact sample, rendered
// offline — the track's engine one cycle, then the instrument that cycle's next buffer frame
// by frame, so that each callback knows its sample.

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Sequencing/Sequencer/SXCallbackInstrument.hpp"
#include "Sonorix/Sequencing/Sequencer/SXSequencer.hpp"
#include "support/UnitRendering.hpp"
#include "tests/Sonorix/MIDI/MIDIFile/MIDIFileTestSupport.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"
#include "tests/support/TimedMIDIRecorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr AUAudioFrameCount N = 512;

struct Delivery {
    std::int64_t sample;
    int status, data1, data2;
    friend bool operator==(const Delivery &, const Delivery &) = default;
};

std::ostream &operator<<(std::ostream &os, const Delivery &d)
{
    return os << "(" << d.sample << ": " << d.status << " " << d.data1 << " " << d.data2 << ")";
}

struct Sequencing : sxtest::GraphFixture {
    Sequencing()
    {
        instrument->setCallback([this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
            received.push_back({frame, s, d1, d2});
        });
        track->setTarget(instrument);
        engine().allocateRenderResources();
        target().allocateRenderResources();
    }
    SXSequencerEngine &engine() { return *track->internalAU; }
    SXCallbackInstrumentAudioUnit &target() { return *instrument->internalAU; }

    /// Engine cycle k serves the next buffer, which the instrument then renders; the instrument
    /// counts its frames from the first buffer it renders, where a start from a stand plays.
    void render(int cycles)
    {
        for (int k = 0; k < cycles; ++k) {
            sxtest::renderCycle(engine(), N, double(cycle * N));
            ++cycle;
            for (AUAudioFrameCount i = 0; i < N; ++i) {
                frame = std::int64_t((cycle - 1) * N + i);
                sxtest::renderCycle(target(), 1, double(frame));
            }
        }
    }
    std::vector<Delivery> noteOns() const
    {
        std::vector<Delivery> ons;
        for (const auto &d : received) {
            if ((d.status & 0xF0) == 0x90) {
                ons.push_back(d);
            }
        }
        return ons;
    }

    std::shared_ptr<SXCallbackInstrument> instrument = SXCallbackInstrument::make();
    std::shared_ptr<SXSequencerTrack> track = SXSequencerTrack::make();
    std::vector<Delivery> received;
    std::int64_t cycle = 0;
    std::int64_t frame = 0;
};

TEST_F(Sequencing, TheTrackIsAnInstrumentUnitOfItsOwnWaitingForTheManager)
{
    ASSERT_NE(track->internalAU, nullptr);
    EXPECT_EQ(track->avAudioUnit()->audioComponentDescription(),
              (AudioComponentDescription{kAudioUnitType_MusicDevice, fourCharCode("sqcr"), fourCharCode("Snrx"), 2, 0}));
    EXPECT_EQ(track->avAudioUnit()->name(), "Local SXSequencerTrack");
    const auto waiting = SXManager::internalConnections();
    EXPECT_NE(std::find(waiting.begin(), waiting.end(), track), waiting.end());
    EXPECT_EQ(track->tempo(), 120.0);
    EXPECT_EQ(track->length(), 4.0);
    EXPECT_TRUE(track->loopEnabled());
    EXPECT_TRUE(engine().isSetUp());
}

TEST_F(Sequencing, ANoteLandsOnItsSamplesAndTheEngineStaysSilent)
{
    track->add(64, 100, 9, 0.5, 0.25); // the channel is not kept: channel 1
    track->playFromStart();
    const auto sound = sxtest::renderCycle(engine(), N, 0);
    EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](float s) { return s == 0.0f; }));
    cycle = 1;
    render(40);
    EXPECT_EQ(received, (std::vector<Delivery>{{11025, 0x90, 64, 100}, {16537, 0x80, 64, 100}}));
}

TEST_F(Sequencing, ABeatZeroNoteSoundsAfterAStartAndEveryPassOfTheLoop)
{
    track->add(60, 90, 0, 0.0, 0.5);
    track->playFromStart();
    render(3 * 88200 / int(N) + 2); // a 4-beat loop of 88,200 samples, three passes
    const std::int64_t L = 88200;
    // On the loop's first sample each pass, the first included.
    EXPECT_EQ(noteOns(),
              (std::vector<Delivery>{
                  {0, 0x90, 60, 90}, {L, 0x90, 60, 90}, {2 * L, 0x90, 60, 90}, {3 * L, 0x90, 60, 90}}));
}

TEST_F(Sequencing, EventsComeBeforeNoteOffsBeforeNoteOnsAndVelocityZeroOnlyEnds)
{
    track->add(62, 80, 0, 0.0, 1.0);                                            // ends at beat 1
    track->add(64, 80, 0, 1.0, 0.5);                                            // begins at beat 1
    track->add(SXMIDIStatus(SXMIDIStatusType::controllerChange, 2), 7, 99, 1.0); // an event at beat 1
    track->add(65, 0, 0, 2.0, 0.5);                                             // velocity 0
    track->playFromStart();
    render(90);
    const std::int64_t beat = 22050;
    EXPECT_EQ(received, (std::vector<Delivery>{{0, 0x90, 62, 80},
                                               {beat, 0xB2, 7, 99},
                                               {beat, 0x80, 62, 80},
                                               {beat, 0x90, 64, 80},
                                               {beat * 3 / 2, 0x80, 64, 80},
                                               {2 * beat, 0x80, 65, 0}}));
}

TEST_F(Sequencing, OnlyThreeByteChannelVoiceEventsAreAdded)
{
    track->add(SXMIDIEvent({0xC0, 0x05}, 0), 1.0);        // program change: two bytes
    track->add(SXMIDIEvent({0xF2, 0x01, 0x02}, 0), 1.0); // a system message
    track->add(SXMIDIEvent({0xE1, 0x00, 0x40}, 0), 1.0);
    track->playFromStart();
    render(50);
    EXPECT_EQ(received, (std::vector<Delivery>{{22050, 0xE1, 0x00, 0x40}}));
}

TEST_F(Sequencing, ATempoChangeKeepsTheBeat)
{
    track->seek(2.0);
    EXPECT_DOUBLE_EQ(track->currentPosition(), 2.0);
    track->setTempo(60.0);
    EXPECT_DOUBLE_EQ(track->currentPosition(), 2.0);
    track->play();
    render(1);
    // Beat 2 plays at the first frame of the buffer now heard.
    EXPECT_EQ(engine().kernel().positionInSamples.load(), 88200) << "beat 2 at 60 beats a minute";
}

TEST_F(Sequencing, PlayingAfterADelayWaitsThatManyBeats)
{
    track->add(60, 90, 0, 0.0, 0.25);
    track->playAfterDelay(2.0);
    EXPECT_EQ(engine().kernel().positionInSamples.load(), -44100);
    render(90);
    ASSERT_FALSE(noteOns().empty());
    EXPECT_EQ(noteOns().front(), (Delivery{44100, 0x90, 60, 90}));
}

TEST_F(Sequencing, AtTheEndWithoutLoopingPlaybackStopsAndSoundingNotesEnd)
{
    track->setLoopEnabled(false);
    track->setLength(1.0);
    track->add(60, 90, 0, 0.5, 4.0); // would end far beyond the end
    track->playFromStart();
    render(50);
    EXPECT_FALSE(track->isPlaying());
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (Delivery{11025, 0x90, 60, 90}));
    EXPECT_EQ(received[1].status, 0x80);
    EXPECT_LE(received[1].sample, 22050 + 2 * std::int64_t(N));
}

// In an engine the track's unit and the instrument render in the engine's order, one frame a
// cycle so that each callback knows its sample; either order gives the same samples.
struct SequencingInTheEngine : sxtest::GraphFixture {
    /// A track into an instrument that keeps what reaches it in `got`, in the engine in that order.
    std::shared_ptr<SXSequencerTrack> connect(bool trackFirst, std::vector<Delivery> &got)
    {
        auto instrument = SXCallbackInstrument::make();
        auto track = SXSequencerTrack::make();
        instrument->setCallback([&got](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
            got.push_back({engine()->manualRenderingSampleTime(), s, d1, d2});
        });
        track->setTarget(instrument);
        SXManager::setOutput(trackFirst ? SXMixer::make({track, instrument}) : SXMixer::make({instrument, track}));
        return track;
    }
    std::vector<Delivery> play(bool trackFirst)
    {
        std::vector<Delivery> got;
        const auto track = connect(trackFirst, got);
        track->add(64, 100, 0, 0.5, 0.25);
        startOffline(1);
        track->playFromStart();
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 1);
        for (int i = 0; i < 16600; ++i)
            EXPECT_EQ(engine()->renderOffline(1, *buffer), AVAudioEngineManualRenderingStatus::success);
        engine()->stop();
        return got;
    }
};

// Cycles of one frame: beat 0 plays at the first frame of the buffer after the cycle that starts.
TEST_F(SequencingInTheEngine, EitherRenderOrderGivesTheSameSamples)
{
    const std::vector<Delivery> expected{{1 + 11025, 0x90, 64, 100}, {1 + 16537, 0x80, 64, 100}};
    EXPECT_EQ(play(true), expected);
    EXPECT_EQ(play(false), expected);
}

TEST_F(Sequencing, ANoteEndingPastTheLoopEndsInTheNextPass)
{
    track->add(60, 90, 0, 3.5, 1.0); // ends at beat 4.5: beat 0.5 of the next pass
    track->playFromStart();
    render(88200 / int(N) + 40);
    EXPECT_EQ(received, (std::vector<Delivery>{{77175, 0x90, 60, 90}, {88200 + 11025, 0x80, 60, 90}}));
}

// A note of a file held across the loop end ends on it, to the sample, though the loop end
// (66,150) falls inside a buffer; so in every pass.
TEST_F(Sequencing, ANoteOnEventsNoteHeldPastTheLoopEndEndsOnItsSample)
{
    track->add(SXMIDIStatus(SXMIDIStatusType::noteOn, 0), 36, 100, 1.0);
    track->add(SXMIDIStatus(SXMIDIStatusType::noteOff, 0), 36, 0, 5.0);
    track->setLength(3);
    track->playFromStart();
    render(3 * 66150 / int(N) + 2);
    std::vector<std::int64_t> ends;
    for (const auto &d : received) {
        if (d.status == 0x80) {
            ends.push_back(d.sample);
        }
    }
    EXPECT_EQ(ends, (std::vector<std::int64_t>{66150, 2 * 66150, 3 * 66150}));
}

// A note's end is its position plus its duration, in the pass it started in, whatever the
// length and looping were when it was added.
struct WrapCase {
    const char *label;
    double lengthWhenAdded, length, position, duration;
    std::int64_t noteOff;
};

class NoteEnds : public Sequencing, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(NoteEnds, TheNoteOffComesAtTheNotesEnd)
{
    const auto &c = GetParam();
    track->setLength(c.lengthWhenAdded);
    track->add(60, 90, 0, c.position, c.duration);
    track->setLength(c.length);
    track->playFromStart();
    render(int(c.noteOff / N) + 4);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), (Delivery{std::int64_t(c.position * 22050), 0x90, 60, 90}));
    const auto off =
        std::find_if(received.begin(), received.end(), [](const Delivery &d) { return d.status == 0x80; });
    ASSERT_NE(off, received.end());
    EXPECT_EQ(*off, (Delivery{c.noteOff, 0x80, 60, 90}));
    EXPECT_EQ(received.end() - off, 1) << "nothing after the note-off";
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, NoteEnds,
    ::testing::Values(WrapCase{"PastTheLoopWhenAddedInsideItLater", 4, 16, 3.5, 1.0, 99225},
                      WrapCase{"InsideTheLoopWhenAddedPastItLater", 16, 4, 3.5, 1.0, 88200 + 11025},
                      WrapCase{"LongerThanTheLoopEndsInALaterPass", 4, 4, 1.0, 5.0, 88200 + 44100},
                      WrapCase{"AtTheLoopEndBeforeTheNextPass", 4, 4, 3.75, 0.25, 88200}),
    [](const auto &info) { return std::string(info.param.label); });

// Thirty-two eighth notes over 16 beats, whatever the order of notes, length and looping.
struct Arrangement {
    const char *label;
    void (*arrange)(SXSequencerTrack &, bool loop, const std::function<void()> &addNotes);
};

class EighthNotes : public Sequencing, public ::testing::WithParamInterface<std::tuple<Arrangement, bool>> {};

TEST_P(EighthNotes, EveryNoteEndsAtItsEndInEightSeconds)
{
    const auto &[arrangement, loop] = GetParam();
    arrangement.arrange(*track, loop, [this] {
        for (int i = 0; i < 32; ++i) {
            track->add(std::uint8_t(60 + i % 12), 100, 0, i * 0.5, 0.25);
        }
    });
    track->playFromStart();
    render(8 * 44100 / int(N) + 1);
    std::vector<Delivery> expected;
    for (int i = 0; i < 32; ++i) {
        const int key = 60 + i % 12;
        expected.push_back({i * 11025, 0x90, key, 100});
        expected.push_back({i * 11025 + 5512, 0x80, key, 100});
    }
    if (loop) {
        expected.push_back({16 * 22050, 0x90, 60, 100}); // the second pass begins
    }
    EXPECT_EQ(received, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, EighthNotes,
    ::testing::Combine(
        ::testing::Values(Arrangement{"NotesThenLengthThenLoop",
                                      [](SXSequencerTrack &t, bool loop, const std::function<void()> &add) {
                                          add();
                                          t.setLength(16);
                                          t.setLoopEnabled(loop);
                                      }},
                          Arrangement{"LoopThenNotesThenLength",
                                      [](SXSequencerTrack &t, bool loop, const std::function<void()> &add) {
                                          t.setLoopEnabled(loop);
                                          add();
                                          t.setLength(16);
                                      }},
                          Arrangement{"ShortLengthThenNotesThenLength",
                                      [](SXSequencerTrack &t, bool loop, const std::function<void()> &add) {
                                          t.setLength(2);
                                          t.setLoopEnabled(loop);
                                          add();
                                          t.setLength(16);
                                      }},
                          Arrangement{"LengthThenLoopThenNotes",
                                      [](SXSequencerTrack &t, bool loop, const std::function<void()> &add) {
                                          t.setLength(16);
                                          t.setLoopEnabled(loop);
                                          add();
                                      }}),
        ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).label) + (std::get<1>(info.param) ? "Looping" : "Once");
    });

// Forty notes 0.002 beats apart from beat 7.99, each its own key, and a tempo change in the
// middle of them, while playing or while stopped for a few cycles: each sounds once, those
// after the change at the new tempo, as many buffers later as it stood.
class ATempoChange : public Sequencing, public ::testing::WithParamInterface<std::tuple<double, int>> {};

TEST_P(ATempoChange, SoundsEveryNoteOnceAndTheRestAtTheNewTempo)
{
    const auto [tempo, stoppedCycles] = GetParam();
    const auto beatOf = [](int i) { return 7.99 + 0.002 * i; };
    track->setLength(16);
    for (int i = 0; i < 40; ++i) {
        track->add(std::uint8_t(40 + i), 100, 0, beatOf(i), 0.001);
    }
    track->playFromStart();
    render(345);
    // Served so far: up to the end of the buffer the instrument heard last, at 120 beats a minute.
    const std::int64_t servedEnd = cycle * N;
    if (stoppedCycles > 0) {
        track->stop();
    }
    track->setTempo(tempo);
    render(stoppedCycles);
    track->play();
    render(200);

    std::vector<int> ons(40), offs(40);
    for (const auto &d : received) {
        ASSERT_GE(d.data1, 40);
        ASSERT_LT(d.data1, 80);
        ++((d.status & 0xF0) == 0x90 ? ons : offs)[std::size_t(d.data1 - 40)];
    }
    std::vector<std::tuple<int, int, int>> notOnce; // key, note-ons, note-offs
    for (std::size_t i = 0; i < 40; ++i) {
        if (ons[i] != 1 || offs[i] != 1) {
            notOnce.emplace_back(40 + int(i), ons[i], offs[i]);
        }
    }
    EXPECT_EQ(notOnce, (std::vector<std::tuple<int, int, int>>{}));

    int after = 0;
    for (const auto &d : noteOns()) {
        const double beat = beatOf(d.data1 - 40);
        const double atOldTempo = beat * 22050;
        if (atOldTempo < double(servedEnd)) {
            EXPECT_EQ(d.sample, std::int64_t(atOldTempo)) << "key " << d.data1;
        } else {
            // The beats after the served end go by at the new tempo.
            const double expected = double(servedEnd + stoppedCycles * std::int64_t(N)) +
                                    (beat - double(servedEnd) / 22050) * 60 / tempo * 44100;
            EXPECT_NEAR(double(d.sample), expected, 1.0) << "key " << d.data1;
            ++after;
        }
    }
    EXPECT_GT(after, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, ATempoChange,
    ::testing::Combine(::testing::Values(60.0, 240.0, 119.0, 121.0), ::testing::Values(0, 3)),
    [](const auto &info) {
        return "To" + std::to_string(int(std::get<0>(info.param))) +
               (std::get<1>(info.param) > 0 ? "WhileStopped" : "WhilePlaying");
    });

// A hundred notes a quarter beat apart over a 25-beat loop, two passes, the engine rendered
// in cycles of changing sizes as hosts do. Each cycle sees only its own size: it serves up to
// twice that ahead, so a frame in a buffer larger than the engine foresaw sounds at the start
// of the next buffer; every other frame is exact, and every note sounds once a pass.
struct SizePattern {
    const char *label;
    AUAudioFrameCount (*size)(std::size_t cycle, std::mt19937 &random);
};

class RenderSizes : public Sequencing, public ::testing::WithParamInterface<SizePattern> {
  public:
    std::vector<std::int64_t> starts;
    std::vector<AUAudioFrameCount> sizes;

    /// The pattern's cycle sizes until `frames`, and a cycle or two more.
    void plan(std::int64_t frames)
    {
        std::mt19937 random(7);
        for (std::int64_t at = 0; at < frames + 2 * 4096;) {
            starts.push_back(at);
            sizes.push_back(GetParam().size(sizes.size(), random));
            at += sizes.back();
        }
    }
    /// Engine cycles `from` to `to` of the plan; after each, the instrument renders the buffer
    /// of the next cycle.
    void renderCycles(std::size_t from, std::size_t to)
    {
        for (std::size_t k = from; k < to && k + 1 < sizes.size(); ++k) {
            sxtest::renderCycle(engine(), sizes[k], double(starts[k]));
            for (AUAudioFrameCount i = 0; i < sizes[k + 1]; ++i) {
                frame = starts[k + 1] + i;
                sxtest::renderCycle(target(), 1, double(frame));
            }
        }
    }
    /// The frame at which an item due at `t` sounds: the first cycle serves beat 0 at the first
    /// frame of the buffer after it, and each cycle after it up to twice its size ahead.
    std::int64_t heard(std::int64_t t) const
    {
        const auto first = std::int64_t(sizes[0]);
        std::int64_t reach = 0;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            reach = std::max(reach, k == 0 ? first : starts[k] + 2 * std::int64_t(sizes[k]) - first);
            if (t < reach) {
                return std::max(t + first, starts[k] + std::int64_t(sizes[k]));
            }
        }
        return -1;
    }
};

TEST_P(RenderSizes, EveryNoteSoundsOnceAPassAtItsFrames)
{
    constexpr int count = 100;
    const std::int64_t L = 25 * 22050;
    track->setLength(25);
    for (int i = 0; i < count; ++i) {
        track->add(std::uint8_t(20 + i), 100, 0, 0.25 * i, 0.125);
    }
    track->playFromStart();
    plan(2 * L);
    renderCycles(0, sizes.size());

    std::vector<Delivery> expected;
    for (std::int64_t pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const auto on = pass * L + std::int64_t(0.25 * i * 22050);
            const auto off = pass * L + std::int64_t((0.25 * i + 0.125) * 22050);
            expected.push_back({heard(on), 0x90, 20 + i, 100});
            expected.push_back({heard(off), 0x80, 20 + i, 100});
        }
    }
    std::vector<Delivery> got;
    std::copy_if(received.begin(), received.end(), std::back_inserter(got),
                 [&](const Delivery &d) { return d.sample < 2 * L; });
    std::erase_if(expected, [&](const Delivery &d) { return d.sample >= 2 * L; });
    // Items of one frame come in the engine's order; compare them in the order of the notes.
    const auto byFrameThenNote = [](const Delivery &a, const Delivery &b) {
        return std::tie(a.sample, a.data1, a.status) < std::tie(b.sample, b.data1, b.status);
    };
    std::sort(expected.begin(), expected.end(), byFrameThenNote);
    std::sort(got.begin(), got.end(), byFrameThenNote);
    EXPECT_EQ(got, expected);
}

// Forty-five notes 0.002 beats apart around the end of what was served when the tempo is
// halved: each sounds once.
TEST_P(RenderSizes, ATempoChangeAmongThemSoundsEveryNoteOnce)
{
    constexpr int count = 45;
    plan(200000);
    const auto change = std::size_t(std::lower_bound(starts.begin(), starts.end(), 176400) - starts.begin());
    std::int64_t servedEnd = 0;
    for (std::size_t k = 0; k < change; ++k) {
        servedEnd = std::max(servedEnd, starts[k] + 2 * std::int64_t(sizes[k]));
    }
    track->setLength(16);
    for (int i = 0; i < count; ++i) {
        track->add(std::uint8_t(40 + i), 100, 0, double(servedEnd - 990) / 22050 + 0.002 * i, 0.001);
    }
    track->playFromStart();
    renderCycles(0, change);
    track->setTempo(60);
    renderCycles(change, sizes.size());

    std::vector<int> ons(count), offs(count);
    for (const auto &d : received) {
        ASSERT_GE(d.data1, 40);
        ASSERT_LT(d.data1, 40 + count);
        ++((d.status & 0xF0) == 0x90 ? ons : offs)[std::size_t(d.data1 - 40)];
    }
    EXPECT_EQ(ons, std::vector<int>(count, 1));
    EXPECT_EQ(offs, std::vector<int>(count, 1));
}

// A stop and a start among them, the stop right after the cycle that served a note-on: with
// no seek between, the start goes on from what was served, so every note sounds once.
TEST_P(RenderSizes, AStopAndAStartAmongThemSoundEveryNoteOnce)
{
    constexpr int count = 100;
    const std::int64_t L = 25 * 22050;
    track->setLength(25);
    track->setLoopEnabled(false); // one pass
    for (int i = 0; i < count; ++i) {
        track->add(std::uint8_t(20 + i), 100, 0, 0.25 * i, 0.125);
    }
    plan(L + 4 * 4096);
    // The first cycle past a third of the plan whose window holds a note-on.
    std::size_t stopAfter = 0;
    std::int64_t reach = 0;
    for (std::size_t k = 0; k < sizes.size() && stopAfter == 0; ++k) {
        const std::int64_t from = k == 0 ? 0 : reach;
        reach = std::max(reach, starts[k] + 2 * std::int64_t(sizes[k]));
        for (int i = 0; i < count && k >= sizes.size() / 3; ++i) {
            const auto on = std::int64_t(0.25 * i * 22050);
            if (on >= from && on < reach) {
                stopAfter = k;
            }
        }
    }
    ASSERT_GT(stopAfter, 0u);
    track->playFromStart();
    renderCycles(0, stopAfter + 1);
    track->stop();
    renderCycles(stopAfter + 1, stopAfter + 4);
    track->play();
    renderCycles(stopAfter + 4, sizes.size());

    std::vector<int> ons(count), offs(count);
    for (const auto &d : received) {
        ASSERT_GE(d.data1, 20);
        ASSERT_LT(d.data1, 20 + count);
        ++((d.status & 0xF0) == 0x90 ? ons : offs)[std::size_t(d.data1 - 20)];
    }
    std::vector<int> notOnce;
    for (int i = 0; i < count; ++i) {
        if (ons[std::size_t(i)] != 1 || offs[std::size_t(i)] != 1) {
            notOnce.push_back(i);
        }
    }
    EXPECT_EQ(notOnce, std::vector<int>{}) << "notes not sounding once, stopped after cycle " << stopAfter;
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, RenderSizes,
    ::testing::Values(
        SizePattern{"Constant512", [](std::size_t, std::mt19937 &) { return AUAudioFrameCount(512); }},
        SizePattern{"Alternating256And512",
                    [](std::size_t k, std::mt19937 &) { return AUAudioFrameCount(k % 2 ? 512 : 256); }},
        SizePattern{"Random1To4096",
                    [](std::size_t, std::mt19937 &r) { return AUAudioFrameCount(1 + r() % 4096); }},
        SizePattern{"FallingFrom4096To1",
                    [](std::size_t k, std::mt19937 &) { return AUAudioFrameCount(4096 >> (k % 13)); }}),
    [](const auto &info) { return std::string(info.param.label); });

// The loop length set while a note sounds moves the play position into the new loop. Where the
// place in the loop stays, the note still ends its duration after it began; where it wraps
// elsewhere, a jump, the note ends where what went out ends, as at a seek.
struct LengthChange {
    const char *label;
    double length, position, duration, newLength, changeAt;
    bool wraps = false;
};

class ALengthChangeWhileANoteSounds : public Sequencing,
                                      public ::testing::WithParamInterface<LengthChange> {};

TEST_P(ALengthChangeWhileANoteSounds, EndsItInPlaceOrAtTheJump)
{
    const auto &c = GetParam();
    track->setLength(c.length);
    track->add(60, 90, 0, c.position, c.duration);
    track->playFromStart();
    render(int(c.changeAt * 22050 / N) + 1);
    track->setLength(c.newLength);
    const std::int64_t wentOut = cycle * N;
    const auto on = std::int64_t(c.position * 22050);
    const auto off = c.wraps ? wentOut : std::int64_t((c.position + c.duration) * 22050);
    render(int(off / N) + 4 - int(cycle));
    EXPECT_EQ(received, (std::vector<Delivery>{{on, 0x90, 60, 90}, {off, 0x80, 60, 90}}));
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, ALengthChangeWhileANoteSounds,
    ::testing::Values(LengthChange{"Shorter", 8, 7.0, 0.5, 4, 7.2, true},
                      LengthChange{"LongerAfterTheNoteCrossedTheLoopEnd", 4, 3.0, 2.0, 8, 4.5, true},
                      LengthChange{"ShorterAfterTheNoteCrossedTheLoopEnd", 4, 3.0, 2.0, 2, 4.5}),
    [](const auto &info) { return std::string(info.param.label); });

// The loop end lies in the buffer served last at 120 beats a minute: at 60 the served end, a
// little past it, is more than a buffer into the next pass. A note across the loop end still
// ends on its beat, at the new tempo.
TEST_F(Sequencing, ASlowerTempoJustPastTheLoopEndKeepsTheEndOfANoteAcrossIt)
{
    track->add(60, 90, 0, 3.5, 1.0);
    track->playFromStart();
    const std::int64_t L = 88200;
    render(int(L / N) + 1); // the last window served runs past the loop end
    const std::int64_t servedEnd = cycle * N;
    ASSERT_GT(servedEnd, L);
    ASSERT_LT(servedEnd, L + std::int64_t(N));
    track->setTempo(60);
    render(60);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (Delivery{77175, 0x90, 60, 90}));
    const double off = double(servedEnd) + (4.5 - double(servedEnd) / 22050) * 44100;
    EXPECT_EQ(received[1].status, 0x80);
    EXPECT_NEAR(double(received[1].sample), off, 1.0);
}

// Notes shorter than the rest of their window end at their own frame, never before their start.
struct ShortNote {
    const char *label;
    double position, duration;
    int cycles;
    std::vector<std::pair<std::int64_t, std::int64_t>> onOff;
};

class AShortNote : public Sequencing, public ::testing::WithParamInterface<ShortNote> {};

TEST_P(AShortNote, EndsAtItsOwnFrame)
{
    const auto &c = GetParam();
    track->add(60, 90, 0, c.position, c.duration);
    track->playFromStart();
    render(c.cycles);
    std::vector<Delivery> expected;
    for (const auto &[on, off] : c.onOff) {
        expected.push_back({on, 0x90, 60, 90});
        expected.push_back({off, 0x80, 60, 90});
    }
    EXPECT_EQ(received, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, AShortNote,
    ::testing::Values(
        ShortNote{"InOneWindow", 1.0, 0.01, 60, {{22050, 22270}}},
        ShortNote{
            "InTheNextPassPastTheLoopEnd", 0.01, 0.01, 88200 / int(N) + 3, {{220, 441}, {88420, 88641}}},
        ShortNote{"WithADurationBelowZero", 1.0, -0.01, 60, {{22050, 22050}}}),
    [](const auto &info) { return std::string(info.param.label); });

// Stopped after `playCycles` cycles for `stoppedCycles`, then played again: the position waits
// while stopped, so what follows sounds that many buffers later. With no seek the start goes
// on from the window served last; after a seek it serves from the sought beat. What is added
// while stopped sounds once, at the start of the first buffer when the last window passed it.
// A stop and a start with no cycle between are a stop all the same.
struct StopAndStart {
    const char *label;
    int playCycles, stoppedCycles;
    void (*whileStopped)(SXSequencerTrack &);
    std::vector<Delivery> expected;
    bool stands = true; // false: edited while playing, with no stop
};

class AStopAndAStart : public Sequencing, public ::testing::WithParamInterface<StopAndStart> {};

TEST_P(AStopAndAStart, SoundsEveryNoteOnceFromWhereItStood)
{
    const auto &c = GetParam();
    track->add(60, 90, 0, 1.0, 0.5);          // 22050 to 33075
    track->add(62, 90, 0, 1.1640625, 0.0625); // 25667 to 27045
    track->playFromStart();
    render(c.playCycles);
    if (c.stands) {
        track->stop();
    }
    if (c.whileStopped) {
        c.whileStopped(*track);
    }
    render(c.stoppedCycles);
    if (c.stands) {
        track->play();
    }
    render(80);
    EXPECT_EQ(received, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, AStopAndAStart,
    ::testing::Values(
        // cycle 43 served 22050; both notes end a buffer late
        StopAndStart{"RightAfterANoteOn",
                     44,
                     1,
                     nullptr,
                     {{22050, 0x90, 60, 90},
                      {25667 + 512, 0x90, 62, 90},
                      {27045 + 512, 0x80, 62, 90},
                      {33075 + 512, 0x80, 60, 90}}},
        // cycle 50 served 25667 while the first note sounds
        StopAndStart{"WithANoteSounding",
                     51,
                     2,
                     nullptr,
                     {{22050, 0x90, 60, 90},
                      {25667, 0x90, 62, 90},
                      {27045 + 1024, 0x80, 62, 90},
                      {33075 + 1024, 0x80, 60, 90}}},
        // stopped with the first note sounding, sought back to beat 0.75 (sample 16537), which
        // the start serves as frame 62 × 512: the note sounding at the stop ends there, and
        // everything from the beat sought comes again
        StopAndStart{"AfterASeekBack",
                     61,
                     1,
                     [](SXSequencerTrack &t) { t.seek(0.75); },
                     {{22050, 0x90, 60, 90},
                      {25667, 0x90, 62, 90},
                      {27045, 0x80, 62, 90},
                      {62 * 512, 0x80, 60, 90},
                      {22050 + 62 * 512 - 16537, 0x90, 60, 90},
                      {25667 + 62 * 512 - 16537, 0x90, 62, 90},
                      {27045 + 62 * 512 - 16537, 0x80, 62, 90},
                      {33075 + 62 * 512 - 16537, 0x80, 60, 90}}},
        // sought to the first note's own beat, which the start serves at once, as frame 62 × 512,
        // after the note's note-off
        StopAndStart{"AfterASeekToANote",
                     61,
                     1,
                     [](SXSequencerTrack &t) { t.seek(1.0); },
                     {{22050, 0x90, 60, 90},
                      {25667, 0x90, 62, 90},
                      {27045, 0x80, 62, 90},
                      {62 * 512, 0x80, 60, 90},
                      {62 * 512, 0x90, 60, 90},
                      {25667 + 62 * 512 - 22050, 0x90, 62, 90},
                      {27045 + 62 * 512 - 22050, 0x80, 62, 90},
                      {33075 + 62 * 512 - 22050, 0x80, 60, 90}}},
        // cycle 43 served up to 22528: an event and a note added there at 22136, which that
        // window passed before they were there, come at the start of the first buffer (frame
        // 45 × 512); a note at 22997 comes on its own frame, a buffer late as the rest
        StopAndStart{"AddedInAndPastTheStretchServedLast",
                     44,
                     1,
                     [](SXSequencerTrack &t) {
                         t.add(SXMIDIStatus(SXMIDIStatusType::controllerChange, 0), 7, 99, 1.00390625);
                         t.add(64, 90, 0, 1.00390625, 0.0625); // to 23514
                         t.add(65, 90, 0, 1.04296875, 0.0625); // 22997 to 24375
                     },
                     {{22050, 0x90, 60, 90},
                      {45 * 512, 0xB0, 7, 99},
                      {45 * 512, 0x90, 64, 90},
                      {22997 + 512, 0x90, 65, 90},
                      {23514 + 512, 0x80, 64, 90},
                      {24375 + 512, 0x80, 65, 90},
                      {25667 + 512, 0x90, 62, 90},
                      {27045 + 512, 0x80, 62, 90},
                      {33075 + 512, 0x80, 60, 90}}},
        // the same note added before a change to 60 beats a minute: the served stretch is
        // twice as many samples at the new tempo, and the note still lies in it; from the
        // served end on, samples of the new tempo, less 22016, give the frames
        StopAndStart{"AddedInTheStretchServedLastThenASlowerTempo",
                     44,
                     1,
                     [](SXSequencerTrack &t) {
                         t.add(64, 90, 0, 1.00390625, 0.0625); // to 47028 at 60
                         t.setTempo(60);
                     },
                     {{22050, 0x90, 60, 90},
                      {45 * 512, 0x90, 64, 90},
                      {47028 - 22016, 0x80, 64, 90},
                      {51335 - 22016, 0x90, 62, 90},
                      {54091 - 22016, 0x80, 62, 90},
                      {66150 - 22016, 0x80, 60, 90}}},
        // both notes sounding and removed while stopped, the first added again behind the
        // position: both still end as they would have, and neither sounds again
        StopAndStart{"RemovedWhileSoundingAndAddedAgainBehind",
                     51,
                     2,
                     [](SXSequencerTrack &t) {
                         t.removeNote(1.0);
                         t.removeNote(1.1640625);
                         t.add(60, 90, 0, 1.0, 0.5);
                     },
                     {{22050, 0x90, 60, 90},
                      {25667, 0x90, 62, 90},
                      {27045 + 1024, 0x80, 62, 90},
                      {33075 + 1024, 0x80, 60, 90}}},
        // a stop and a start with no cycle between: the note added in the stretch served
        // last comes at the start of the first buffer, frame 44 × 512; nothing waited
        StopAndStart{"AddedInTheStretchServedWithNoCycleStopped",
                     44,
                     0,
                     [](SXSequencerTrack &t) { t.add(64, 90, 0, 1.00390625, 0.0625); },
                     {{22050, 0x90, 60, 90},
                      {44 * 512, 0x90, 64, 90},
                      {23514, 0x80, 64, 90},
                      {25667, 0x90, 62, 90},
                      {27045, 0x80, 62, 90},
                      {33075, 0x80, 60, 90}}},
        // the same with a seek to the first note's own beat: what went out ends at frame
        // 61 × 512, where the start serves it, and the rest at its distance from it
        StopAndStart{"AfterASeekToANoteWithNoCycleStopped",
                     61,
                     0,
                     [](SXSequencerTrack &t) { t.seek(1.0); },
                     {{22050, 0x90, 60, 90},
                      {25667, 0x90, 62, 90},
                      {27045, 0x80, 62, 90},
                      {61 * 512, 0x80, 60, 90},
                      {61 * 512, 0x90, 60, 90},
                      {25667 + 61 * 512 - 22050, 0x90, 62, 90},
                      {27045 + 61 * 512 - 22050, 0x80, 62, 90},
                      {33075 + 61 * 512 - 22050, 0x80, 60, 90}}},
        // never stopped: a note added while playing where the window already passed waits for
        // its next pass, as one taken down from a live performance has just sounded
        StopAndStart{
            "AddedInTheStretchServedWhilePlaying",
            44,
            0,
            [](SXSequencerTrack &t) { t.add(64, 90, 0, 1.00390625, 0.0625); },
            {{22050, 0x90, 60, 90}, {25667, 0x90, 62, 90}, {27045, 0x80, 62, 90}, {33075, 0x80, 60, 90}},
            false}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- stops among cycles of changing sizes ----

// Cycle sizes as hosts give them, and the cycles played before the stop: the stop comes where
// the buffers have just shrunk, so that a larger window before the last one served most of
// the stretch ahead.
struct SizeSequence {
    const char *label;
    AUAudioFrameCount (*size)(std::size_t cycle);
    std::vector<std::size_t> stops; // cycles played before the stop, a run each
};

template <AUAudioFrameCount largest = 2048> AUAudioFrameCount randomSize(std::size_t cycle)
{
    static const std::vector<AUAudioFrameCount> sizes = [] {
        std::mt19937 random(11);
        std::vector<AUAudioFrameCount> s(512);
        for (auto &n : s) {
            n = AUAudioFrameCount(64 + random() % (largest - 64 + 1));
        }
        return s;
    }();
    return sizes[cycle % sizes.size()];
}

const std::vector<SizeSequence> sizeSequences{
    {"Constant512", [](std::size_t) { return AUAudioFrameCount(512); }, {43}},
    {"2048Then256", [](std::size_t k) { return AUAudioFrameCount(k < 10 ? 2048 : 256); }, {11, 12}},
    {"4096Then64", [](std::size_t k) { return AUAudioFrameCount(k < 5 ? 4096 : 64); }, {6, 9}},
    {"Random64To2048", randomSize<>, {5, 8, 11, 14, 17, 20, 23, 26, 29, 32}},
};

// The same, and one whose stretch served ahead crosses the end of an eight-beat loop (176,400).
const std::vector<SizeSequence> sizeSequencesAndALoopEnd = [] {
    auto sequences = sizeSequences;
    sequences.push_back(
        {"2048Then256AcrossTheLoopEnd", [](std::size_t k) { return AUAudioFrameCount(k < 86 ? 2048 : 256); }, {87, 88}});
    return sequences;
}();

/// The engine in cycles of a sequence's sizes; after each, the instrument renders a buffer of
/// the same size. Cycles while stopped take sizes of their own, so that a run and its twin
/// without the stop play the same sizes.
struct ChangingSizes : Sequencing {
    AUAudioFrameCount (*size)(std::size_t) = nullptr;
    std::size_t played = 0;    // cycles of the sequence played
    std::int64_t at = 0;       // the host's sample time
    std::int64_t standing = 0; // the sequencer's frames played

    void cycle(AUAudioFrameCount n)
    {
        sxtest::renderCycle(engine(), n, double(at));
        frame = at + n;
        sxtest::renderCycle(target(), n, double(frame));
        at += n;
    }
    void play(std::size_t cycles)
    {
        for (std::size_t k = 0; k < cycles; ++k) {
            const AUAudioFrameCount n = size(played++);
            standing += n;
            cycle(n);
        }
    }
    void standStill(int cycles)
    {
        for (int k = 0; k < cycles; ++k) {
            cycle(300);
        }
    }
    /// What was sent: how often each status and data.
    std::map<std::tuple<int, int, int>, int> counts() const
    {
        std::map<std::tuple<int, int, int>, int> count;
        for (const auto &d : received) {
            ++count[{d.status, d.data1, d.data2}];
        }
        return count;
    }
    /// Where the sequence stands after `cycles`, and the end of what it served by then. Started
    /// from a stand, it plays its place at the first buffer's first frame: as if it stood a
    /// buffer before it.
    static std::pair<std::int64_t, std::int64_t> stretchAfter(AUAudioFrameCount (*size)(std::size_t),
                                                              std::size_t cycles)
    {
        std::int64_t standing = -std::int64_t(size(0)), reach = 0;
        for (std::size_t k = 0; k < cycles; ++k) {
            reach = std::max(reach, standing + 2 * std::int64_t(size(k)));
            standing += size(k);
        }
        return {standing, reach};
    }
};

// A dense track, as a loaded file and added notes give it: every 0.02 beats over eight beats a
// note, a controller event and a note made of a note-on and a note-off event. A stop, with an
// edit while stopped that leaves the track as it was (or changes the tempo, the length or the
// loop), sounds every status and data as often as the twin that plays the same sizes with no
// stop (and makes the same change at the same cycle).
struct TwinEdit {
    const char *label;
    void (*whileStopped)(SXSequencerTrack &);
    void (*inTwin)(SXSequencerTrack &);
    int stops = 1; // two: stopped again after one cycle of playing
};

void fillDensely(SXSequencerTrack &t, bool notes = true, bool events = true)
{
    for (int i = 0; i < 400; ++i) {
        const double beat = 0.02 * i;
        if (notes) {
            t.add(std::uint8_t(30 + i % 60), std::uint8_t(60 + i / 60), 0, beat, 0.03);
        }
        if (events) {
            t.add(SXMIDIStatus(SXMIDIStatusType::controllerChange, 0), std::uint8_t(i % 100),
                  std::uint8_t(i / 100), beat + 0.01);
            t.add(SXMIDIStatus(SXMIDIStatusType::noteOn, 1), std::uint8_t(100 + i % 20),
                  std::uint8_t(1 + i / 20), beat + 0.005);
            t.add(SXMIDIStatus(SXMIDIStatusType::noteOff, 1), std::uint8_t(100 + i % 20), 0, beat + 0.013);
        }
    }
}

void removeEachAndAddAgain(SXSequencerTrack &t)
{
    for (int i = 0; i < 400; ++i) {
        const double beat = 0.02 * i;
        t.removeNote(beat);
        t.add(std::uint8_t(30 + i % 60), std::uint8_t(60 + i / 60), 0, beat, 0.03);
        for (const auto &[status, data1, data2, at] :
             {std::tuple{SXMIDIStatus(SXMIDIStatusType::controllerChange, 0), i % 100, i / 100, beat + 0.01},
              std::tuple{SXMIDIStatus(SXMIDIStatusType::noteOn, 1), 100 + i % 20, 1 + i / 20, beat + 0.005},
              std::tuple{SXMIDIStatus(SXMIDIStatusType::noteOff, 1), 100 + i % 20, 0, beat + 0.013}}) {
            t.removeEvent(at);
            t.add(status, std::uint8_t(data1), std::uint8_t(data2), at);
        }
    }
}

class AStopBetweenSizes : public ChangingSizes,
                          public ::testing::WithParamInterface<std::tuple<SizeSequence, TwinEdit, int>> {
  public:
    std::map<std::tuple<int, int, int>, int> run(std::size_t stopAfter, bool stopping)
    {
        const auto &[sequence, edit, stoppedCycles] = GetParam();
        track->clear();
        track->setTempo(120);
        track->setLength(8);
        track->setLoopEnabled(true);
        fillDensely(*track);
        received.clear();
        size = sequence.size;
        played = 0;
        standing = 0;
        track->playFromStart();
        play(stopAfter);
        if (!stopping) {
            if (edit.inTwin) {
                edit.inTwin(*track);
            }
            play(std::size_t(edit.stops - 1) + 60);
        } else {
            track->stop();
            if (edit.whileStopped) {
                edit.whileStopped(*track);
            }
            standStill(stoppedCycles);
            track->play();
            for (int again = 1; again < edit.stops; ++again) {
                play(1);
                track->stop();
                standStill(stoppedCycles);
                track->play();
            }
            play(60);
        }
        track->stop();
        track->stopPlayingNotes();
        // Then the instrument takes all that was served, as far as a window's size past its
        // buffer: the note-offs of the stop come after the note-ons there.
        standStill(1 + 2048 / 300);
        return counts();
    }
};

TEST_P(AStopBetweenSizes, SoundsAsTheSameSizesPlayedWithoutIt)
{
    const auto &sequence = std::get<0>(GetParam());
    for (std::size_t stopAfter : sequence.stops) {
        const auto twin = run(stopAfter, false);
        const auto stopped = run(stopAfter, true);
        std::vector<std::string> differing;
        for (const auto &[key, times] : twin) {
            const auto found = stopped.find(key);
            const int got = found == stopped.end() ? 0 : found->second;
            if (got != times) {
                const auto &[status, data1, data2] = key;
                differing.push_back(std::to_string(status) + " " + std::to_string(data1) + " " +
                                    std::to_string(data2) + ": " + std::to_string(got) + " for " +
                                    std::to_string(times));
            }
        }
        for (const auto &[key, times] : stopped) {
            if (!twin.contains(key)) {
                differing.push_back("one the twin never sent, " + std::to_string(times) + " times");
            }
        }
        EXPECT_EQ(differing, std::vector<std::string>{}) << "stopped after cycle " << stopAfter;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, AStopBetweenSizes,
    ::testing::Combine(
        ::testing::ValuesIn(sizeSequencesAndALoopEnd),
        ::testing::Values(TwinEdit{"None", nullptr, nullptr},
                          TwinEdit{"EachRemovedAndAddedAgain", removeEachAndAddAgain, nullptr},
                          TwinEdit{"ClearedAndRebuiltEventsFirst",
                                   [](SXSequencerTrack &t) {
                                       t.clear();
                                       fillDensely(t, false, true);
                                       fillDensely(t, true, false);
                                   },
                                   nullptr},
                          TwinEdit{"ClearedAndRebuiltNotesFirst",
                                   [](SXSequencerTrack &t) {
                                       t.clear();
                                       fillDensely(t);
                                   },
                                   nullptr},
                          TwinEdit{"SlowerTempo", [](SXSequencerTrack &t) { t.setTempo(60); },
                                   [](SXSequencerTrack &t) { t.setTempo(60); }},
                          TwinEdit{"FasterTempo", [](SXSequencerTrack &t) { t.setTempo(190); },
                                   [](SXSequencerTrack &t) { t.setTempo(190); }},
                          TwinEdit{"ShorterLength", [](SXSequencerTrack &t) { t.setLength(6); },
                                   [](SXSequencerTrack &t) { t.setLength(6); }},
                          TwinEdit{"LoopOff", [](SXSequencerTrack &t) { t.setLoopEnabled(false); },
                                   [](SXSequencerTrack &t) { t.setLoopEnabled(false); }},
                          TwinEdit{"TwoStopsInARow", nullptr, nullptr, 2}),
        ::testing::Values(0, 2)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).label) + std::get<1>(info.param).label + "Stopped" +
               std::to_string(std::get<2>(info.param)) + "Cycles";
    });

// Forty notes and forty controller events 0.002 beats apart from five of them before where
// the track stands at the stop: the others lie in the stretch the windows served ahead, or
// past it. What was sent is not sent again, whatever edit rebuilt it while the track stood;
// what was not sent goes out once; what lies behind the position waits for the next pass.
enum Stretch { behind, servedLast, ahead };

struct StandingEdit {
    const char *label;
    void (*edit)(SXSequencerTrack &, const std::vector<double> &beats);
    // how often each first item sounds, and each item added beside it with velocity 101,
    // by where it lies
    std::array<int, 3> first, beside;
};

class AnEditWhileStopped : public ChangingSizes,
                           public ::testing::WithParamInterface<std::tuple<StandingEdit, int, SizeSequence>> {
  public:
    static void add(SXSequencerTrack &t, const std::vector<double> &beats, std::uint8_t velocity)
    {
        for (std::size_t i = 0; i < beats.size(); ++i) {
            t.add(std::uint8_t(40 + i), velocity, 0, beats[i], 0.001);
            t.add(SXMIDIStatus(SXMIDIStatusType::controllerChange, 0), std::uint8_t(i), velocity, beats[i]);
        }
    }
};

TEST_P(AnEditWhileStopped, SendsWhatTheWindowsServedAheadDidNotSendOnce)
{
    const auto &[c, stoppedCycles, sequence] = GetParam();
    size = sequence.size;
    const std::size_t stopAfter = sequence.stops.front();
    const auto [stands, served] = stretchAfter(sequence.size, stopAfter);
    std::vector<double> beats;
    for (int i = 0; i < 40; ++i) {
        beats.push_back(double(stands - 187) / 22050 + 0.002 * i);
    }
    add(*track, beats, 100);
    track->playFromStart();
    play(stopAfter);
    track->stop();
    c.edit(*track, beats);
    standStill(stoppedCycles);
    track->play();
    play(40); // not yet the next pass
    ASSERT_LT(standing, 88200);

    auto count = counts();
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const auto t = std::int64_t(beats[i] * 22050);
        const Stretch where = t < stands ? behind : t < served ? servedLast : ahead;
        for (const auto &[velocity, times] :
             {std::pair{100, c.first[where]}, std::pair{101, c.beside[where]}}) {
            const int key = 40 + int(i);
            EXPECT_EQ((count[{0x90, key, velocity}]), times) << "note " << key << " velocity " << velocity;
            EXPECT_EQ((count[{0x80, key, velocity}]), times) << "note " << key << " velocity " << velocity;
            EXPECT_EQ((count[{0xB0, int(i), velocity}]), times)
                << "controller " << i << " value " << velocity;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, AnEditWhileStopped,
    ::testing::Combine(
        ::testing::Values(StandingEdit{"None",
                                       [](SXSequencerTrack &, const std::vector<double> &) {},
                                       {1, 1, 1},
                                       {0, 0, 0}},
                          StandingEdit{"ClearedAndRebuilt",
                                       [](SXSequencerTrack &t, const std::vector<double> &beats) {
                                           t.clear();
                                           AnEditWhileStopped::add(t, beats, 100);
                                       },
                                       {1, 1, 1},
                                       {0, 0, 0}},
                          StandingEdit{"EachRemovedAndAddedAgain",
                                       [](SXSequencerTrack &t, const std::vector<double> &beats) {
                                           for (std::size_t i = 0; i < beats.size(); ++i) {
                                               t.removeNote(beats[i]);
                                               t.removeEvent(beats[i]);
                                               t.add(std::uint8_t(40 + i), 100, 0, beats[i], 0.001);
                                               t.add(SXMIDIStatus(SXMIDIStatusType::controllerChange, 0),
                                                     std::uint8_t(i), 100, beats[i]);
                                           }
                                       },
                                       {1, 1, 1},
                                       {0, 0, 0}},
                          StandingEdit{"EachRemoved",
                                       [](SXSequencerTrack &t, const std::vector<double> &beats) {
                                           for (double beat : beats) {
                                               t.removeNote(beat);
                                               t.removeEvent(beat);
                                           }
                                       },
                                       {1, 1, 0},
                                       {0, 0, 0}},
                          // two of each where the window sent one: the other goes out
                          StandingEdit{"EachAddedTwice",
                                       [](SXSequencerTrack &t, const std::vector<double> &beats) {
                                           AnEditWhileStopped::add(t, beats, 100);
                                       },
                                       {1, 2, 2},
                                       {0, 0, 0}},
                          StandingEdit{"OthersAddedAtTheSameBeats",
                                       [](SXSequencerTrack &t, const std::vector<double> &beats) {
                                           AnEditWhileStopped::add(t, beats, 101);
                                       },
                                       {1, 1, 1},
                                       {0, 1, 1}},
                          StandingEdit{"RebuiltWithOthers",
                                       [](SXSequencerTrack &t, const std::vector<double> &beats) {
                                           t.clear();
                                           AnEditWhileStopped::add(t, beats, 101);
                                       },
                                       {1, 1, 0},
                                       {0, 1, 1}}),
        ::testing::Values(0, 2), ::testing::ValuesIn(sizeSequences)),
    [](const auto &info) {
        return std::string(std::get<2>(info.param).label) + std::get<0>(info.param).label + "Stopped" +
               std::to_string(std::get<1>(info.param)) + "Cycles";
    });

// Stopped after 172 cycles: the last window served past the loop end (88,200) to 376 samples
// into the next pass. A note and an event added there while stopped come at the start of the
// first buffer; the note already served there, at 88,420, does not come again.
TEST_F(Sequencing, WhatIsAddedWhileStoppedPastTheLoopEndOfTheStretchServedLastSoundsOnce)
{
    track->add(60, 90, 0, 0.01, 0.0625); // 220 to 1598
    track->playFromStart();
    render(173);
    track->stop();
    track->add(64, 90, 0, 0.00390625, 0.0625); // 86 to 1464
    track->add(SXMIDIStatus(SXMIDIStatusType::controllerChange, 0), 7, 99, 0.00390625);
    render(1);
    track->play();
    render(10);
    const std::int64_t L = 88200;
    EXPECT_EQ(received, (std::vector<Delivery>{{220, 0x90, 60, 90},
                                               {1598, 0x80, 60, 90},
                                               {L + 220, 0x90, 60, 90},
                                               {174 * 512, 0xB0, 7, 99},
                                               {174 * 512, 0x90, 64, 90},
                                               {L + 1464 + 512, 0x80, 64, 90},
                                               {L + 1598 + 512, 0x80, 60, 90}}));
}

// A two-beat loop (44,100 samples): the note at beat 0.5 (11,025) sounds in the first pass, is
// removed while playing, and the track stops in the second pass after cycle 106, whose window
// (to 55,296) passed the note's beat with nothing there. Added again while stopped, it comes
// at the start of the first buffer: that window did not send it, though an earlier one did.
TEST_F(Sequencing, ANoteTheWindowBeforeTheStopDidNotSendComesThoughAnEarlierOneSentIt)
{
    track->setLength(2);
    track->add(60, 90, 0, 0.5, 0.0625); // 11025 to 12403
    track->playFromStart();
    render(40);
    track->removeNote(0.5);
    render(68);
    track->stop();
    track->add(60, 90, 0, 0.5, 0.0625);
    render(1);
    track->play();
    render(10);
    EXPECT_EQ(received, (std::vector<Delivery>{{11025, 0x90, 60, 90},
                                               {12403, 0x80, 60, 90},
                                               {109 * 512, 0x90, 60, 90},
                                               {44100 + 12403 + 512, 0x80, 60, 90}}));
}

// More events in one window than the engine once kept a record of: the render step still
// never allocates, through a stop and a start.
TEST(SequencerEngineKernel, AWindowOfMoreEventsThanItRecordsNeverAllocates)
{
    SXSequencerEngineDSPKernel kernel; // no target: the bookkeeping alone
    for (int i = 0; i < 1100; ++i) {
        kernel.addMIDIEvent(0xB0, std::uint8_t(i / 128), std::uint8_t(i % 128), 1.0);
    }
    kernel.seekTo(0);
    kernel.start();
    const auto cycles = [&](int count) {
        return sxtest::allocationsDuring([&] {
            for (int k = 0; k < count; ++k) {
                kernel.process(N, 0);
            }
        });
    };
    const auto playing = cycles(43); // cycle 42 serves beat 1
    kernel.stop();
    const auto stopped = cycles(1);
    kernel.start();
    const auto started = cycles(3);
    EXPECT_EQ(playing.cpp + stopped.cpp + started.cpp, 0u);
    EXPECT_EQ(playing.c + stopped.c + started.c, 0u);
}

// Notes a sample or three around where the track stands at the stop, at 22,016 after 44
// cycles, the tempo changed while stopped: all of them sounded before the stop, and the start
// sends none again, however the new tempo rounds their samples.
TEST_F(Sequencing, NotesAtTheStandSoundOnceWhateverTheTempoAfterTheStop)
{
    for (double tempo : {120.0, 60.0, 77.0, 90.0, 119.0, 121.0, 150.0, 190.0, 240.0}) {
        for (int at = -3; at <= 3; ++at) {
            received.clear();
            track->clear();
            track->setTempo(120);
            const double beat = (22016.0 + at) / 22050;
            track->add(60, 90, 0, beat, 0.01);
            track->playFromStart();
            render(44);
            track->stop();
            track->setTempo(tempo);
            render(1);
            track->play();
            render(20);
            EXPECT_EQ(noteOns().size(), 1u) << "at " << at << " tempo " << tempo;
            track->stop();
            track->stopPlayingNotes();
            render(1);
        }
    }
}

// 1,100 controller events at beat 1, more than the engine once kept a record of, served by
// cycle 42 (the target's queue takes 1,024 of them). Stopped after it, a note added at the
// same beat comes at the start, and none of the 1,100 comes again.
TEST_F(Sequencing, AfterADenseWindowANoteAddedWhileStoppedComesAndNoneTwice)
{
    for (int i = 0; i < 1100; ++i) {
        track->add(SXMIDIStatus(SXMIDIStatusType::controllerChange, 0), std::uint8_t(i % 128),
                   std::uint8_t(i / 128), 1.0);
    }
    track->playFromStart();
    render(44);
    track->stop();
    track->add(20, 127, 0, 1.0, 0.25);
    render(1);
    track->play();
    render(40);
    std::map<std::tuple<int, int, int>, int> count;
    for (const auto &d : received) {
        ++count[{d.status, d.data1, d.data2}];
    }
    int sounded = 0;
    for (int i = 0; i < 1100; ++i) {
        const int times = count[{0xB0, i % 128, i / 128}];
        ASSERT_LE(times, 1) << "controller " << i % 128 << " value " << i / 128;
        sounded += times;
    }
    EXPECT_GE(sounded, 1000);
    EXPECT_EQ((count[{0x90, 20, 127}]), 1);
    EXPECT_EQ((count[{0x80, 20, 127}]), 1);
}

// A seek while playing serves from the sought beat where what went out ends, the start of the
// next buffer: a note there sounds at once, one after it as much later as it lies, whenever the
// seek comes.
TEST_F(Sequencing, ASeekWhilePlayingSoundsTheNoteAtTheBeatSought)
{
    track->setLength(8);
    track->add(60, 90, 0, 6.0, 0.25); // 132300
    for (int playedFirst : {20, 37, 59}) {
        for (double sought : {6.0, 6.0 - 0.002, 6.0 - 0.008, 5.9}) {
            received.clear();
            track->playFromStart();
            render(playedFirst);
            track->seek(sought);
            const std::int64_t nextBuffer = cycle * N;
            render(20);
            const auto late = std::int64_t(6.0 * 22050) - std::int64_t(sought * 22050);
            EXPECT_EQ(noteOns(), (std::vector<Delivery>{{nextBuffer + late, 0x90, 60, 90}}))
                << "sought " << sought << " after " << playedFirst << " cycles";
            track->stop();
            track->stopPlayingNotes();
            render(1);
        }
    }
}

// Stopped after the window that sent the note at beat 1 (22,050), sought into the stretch it
// served ahead: the start serves from there, so the note comes again, once, tempo changed or
// not; the note at 1.1640625, not yet sent, comes once.
TEST_F(Sequencing, ASeekWhileStoppedIntoTheStretchServedSoundsItsNoteAgain)
{
    track->add(60, 90, 0, 1.0, 0.5);
    track->add(62, 90, 0, 1.1640625, 0.0625);
    const std::vector<std::pair<const char *, void (*)(SXSequencerTrack &)>> edits{
        {"seek", [](SXSequencerTrack &t) { t.seek(0.999); }},
        {"slower, then seek", [](SXSequencerTrack &t) { t.setTempo(60), t.seek(0.999); }},
        {"seek, then slower", [](SXSequencerTrack &t) { t.seek(0.999), t.setTempo(60); }},
        {"faster, then seek", [](SXSequencerTrack &t) { t.setTempo(200), t.seek(0.999); }},
    };
    for (const auto &[label, edit] : edits) {
        received.clear();
        track->setTempo(120);
        track->playFromStart();
        render(44);
        track->stop();
        edit(*track);
        render(1);
        track->play();
        render(40);
        std::map<std::pair<int, int>, int> count;
        for (const auto &d : received) {
            ++count[{d.status, d.data1}];
        }
        EXPECT_EQ((count[{0x90, 60}]), 2) << label;
        EXPECT_EQ((count[{0x90, 62}]), 1) << label;
        EXPECT_EQ((count[{0x80, 62}]), 1) << label;
        track->stop();
        track->stopPlayingNotes();
        render(1);
    }
}

// A note-on event the sequencer sent, whose note-off event can then never come, gets a
// note-off: the track cleared while stopped and another file's events added (as a load does),
// its note-off event removed while playing, or the end reached with the note-off past it. One
// whose note-off event went out, or that was ended so, gets none more.
struct HangingNote {
    const char *label;
    double on; // the note-on event's beat; its note-off event half a beat later
    void (*edit)(SXSequencerTrack &);
    bool whileStopped = true;
    bool editedAgain = false; // the same edit once more, while playing
};

class ANoteOnEvent : public Sequencing, public ::testing::WithParamInterface<HangingNote> {};

TEST_P(ANoteOnEvent, GetsItsNoteOffWhenItsOwnCanNoLongerCome)
{
    const auto &c = GetParam();
    track->add(SXMIDIStatus(SXMIDIStatusType::noteOn, 0), 60, 90, c.on);
    track->add(SXMIDIStatus(SXMIDIStatusType::noteOff, 0), 60, 0, c.on + 0.5);
    track->playFromStart();
    render(44); // served to 22528
    if (c.whileStopped) {
        track->stop();
    }
    c.edit(*track);
    render(c.whileStopped ? 1 : 0);
    track->play();
    render(60);
    if (c.editedAgain) {
        c.edit(*track);
        render(5);
    }
    int ons = 0, offs = 0;
    for (const auto &d : received) {
        if (d.data1 == 60) {
            ++(d.status == 0x90 && d.data2 > 0 ? ons : offs);
        }
    }
    EXPECT_EQ(ons, 1);
    EXPECT_EQ(offs, 1);
}

void loadAnother(SXSequencerTrack &t)
{
    t.clear();
    t.add(SXMIDIStatus(SXMIDIStatusType::noteOn, 0), 64, 90, 2.0);
    t.add(SXMIDIStatus(SXMIDIStatusType::noteOff, 0), 64, 0, 2.5);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencing, ANoteOnEvent,
    ::testing::Values(HangingNote{"EndedBeforeAndAnotherLoaded", 0.2, loadAnother},
                      HangingNote{"LongBehindAndAnotherLoaded", 0.6, loadAnother},
                      HangingNote{"AnotherLoadedTwice", 0.6, loadAnother, true, true},
                      HangingNote{"JustBehindAndAnotherLoaded", 0.99, loadAnother},
                      HangingNote{"AtTheStandAndAnotherLoaded", 22016.0 / 22050, loadAnother},
                      HangingNote{"ServedAheadAndAnotherLoaded", 1.0, loadAnother},
                      HangingNote{"LastServedAndAnotherLoaded", 22527.0 / 22050, loadAnother},
                      HangingNote{"ItsNoteOffRemovedWhilePlaying", 0.9,
                                  [](SXSequencerTrack &t) { t.removeEvent(1.4); }, false},
                      HangingNote{"AndTheEndBeforeItsNoteOff", 0.9,
                                  [](SXSequencerTrack &t) {
                                      t.setLoopEnabled(false);
                                      t.setLength(1.2);
                                  },
                                  false}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- every note the track begins ends ----

// What arrived, replayed per channel and key in the order it came (the instrument takes each
// buffer's events in time order): the keys sounding, each with the arrival that struck it,
// and each note-on that came while its key still sounded.
struct Keys {
    std::map<std::pair<int, int>, std::size_t> sounding;
    std::vector<std::string> struckAgain;

    explicit Keys(const std::vector<Delivery> &received)
    {
        for (std::size_t i = 0; i < received.size(); ++i) {
            const Delivery &d = received[i];
            const int type = d.status & 0xF0;
            if (type != 0x80 && type != 0x90) {
                continue;
            }
            const std::pair key{d.status & 0x0F, d.data1};
            if (type == 0x80 || d.data2 == 0) {
                sounding.erase(key);
                continue;
            }
            if (sounding.contains(key)) {
                struckAgain.push_back("channel " + std::to_string(key.first + 1) + " key " +
                                      std::to_string(key.second) + " in the buffer at " +
                                      std::to_string(d.sample));
            }
            sounding[key] = i;
        }
    }
    /// The keys still sounding that an arrival before `index` struck.
    std::vector<std::pair<int, int>> struckBefore(std::size_t index) const
    {
        std::vector<std::pair<int, int>> keys;
        for (const auto &[key, at] : sounding) {
            if (at < index) {
                keys.push_back(key);
            }
        }
        return keys;
    }
};

class EveryNote;

// A track and what is done with it, played in buffers of a sequence's sizes; then stopped and
// its notes stopped. By then nothing sounds, and no key was struck while it sounded (unless
// the track's own notes overlap on a key).
struct EndsCase {
    std::string label;
    std::function<void(EveryNote &)> run;
    bool overlapsOnAKey = false;
};

class EveryNote : public ChangingSizes,
                  public ::testing::WithParamInterface<std::tuple<SizeSequence, EndsCase>> {
  public:
    static constexpr double samplesPerBeat = 22050;
    AUAudioFrameCount last = 0; // the size of the last cycle played

    void play(std::size_t cycles)
    {
        for (std::size_t k = 0; k < cycles; ++k) {
            last = size(played);
            ChangingSizes::play(1);
        }
    }
    /// Where the track stands after the frames played: the first cycle serves its place a
    /// buffer ahead.
    std::int64_t stands() const { return standing - std::int64_t(size(0)); }
    /// Plays until the track stands at `beat`.
    void playTo(double beat)
    {
        while (double(stands()) < beat * samplesPerBeat) {
            play(1);
        }
    }
    void playFor(double beats) { playTo(double(stands()) / samplesPerBeat + beats); }
    /// Plays until the last window served past `beat` (a window reaches a buffer past where
    /// the track stands).
    void playUntilServedPast(double beat)
    {
        do {
            play(1);
        } while (double(stands() + last) <= beat * samplesPerBeat);
    }
    /// A note as a loaded file gives it: a note-on and a note-off event.
    void addEventNote(int channel, int key, double on, double off)
    {
        track->add(SXMIDIStatus(SXMIDIStatusType::noteOn, channel), std::uint8_t(key), 100, on);
        track->add(SXMIDIStatus(SXMIDIStatusType::noteOff, channel), std::uint8_t(key), 0, off);
    }
    int noteOnsOf(int key) const
    {
        return int(std::count_if(received.begin(), received.end(), [key](const Delivery &d) {
            return (d.status & 0xF0) == 0x90 && d.data1 == key && d.data2 > 0;
        }));
    }
    /// The first note-off of `key` (on channel 1) from arrival `from` on, or none.
    const Delivery *firstNoteOffOf(int key, std::size_t from) const
    {
        const auto off =
            std::find_if(received.begin() + std::ptrdiff_t(from), received.end(),
                         [key](const Delivery &d) { return d.status == 0x80 && d.data1 == key; });
        return off == received.end() ? nullptr : &*off;
    }
    /// After `mark`, the notes sounding before it have ended.
    void expectEndedSince(std::size_t mark, const std::string &what)
    {
        EXPECT_EQ(Keys(received).struckBefore(mark), (std::vector<std::pair<int, int>>{})) << what;
    }
};

TEST_P(EveryNote, EndsAndNoKeyIsStruckWhileItSounds)
{
    const auto &[sequence, c] = GetParam();
    size = sequence.size;
    c.run(*this);
    track->stop();
    track->stopPlayingNotes();
    // The instrument takes all that was served, as far as a window's size past its buffer: a
    // note-off goes out after its key's last note-on.
    standStill(1 + 4096 / 300);
    const Keys keys(received);
    EXPECT_EQ(keys.sounding, (std::map<std::pair<int, int>, std::size_t>{})) << "left sounding";
    if (!c.overlapsOnAKey) {
        EXPECT_EQ(keys.struckAgain, std::vector<std::string>{});
    }
}

const std::vector<SizeSequence> endsSizes{
    {"Constant64", [](std::size_t) { return AUAudioFrameCount(64); }, {}},
    {"Constant512", [](std::size_t) { return AUAudioFrameCount(512); }, {}},
    {"Constant1000", [](std::size_t) { return AUAudioFrameCount(1000); }, {}},
    // windows that end on every loop end: the next starts on it
    {"Constant1050", [](std::size_t) { return AUAudioFrameCount(1050); }, {}},
    {"Constant2048", [](std::size_t) { return AUAudioFrameCount(2048); }, {}},
    {"Constant4096", [](std::size_t) { return AUAudioFrameCount(4096); }, {}},
    {"Random64To4096", randomSize<4096>, {}},
    {"4096Then64", [](std::size_t k) { return AUAudioFrameCount(k < 20 ? 4096 : 64); }, {}},
};

/// A beat in hundredths, for a test's name.
std::string beatLabel(double beat)
{
    return std::to_string(std::lround(beat * 100));
}

std::vector<EndsCase> endsCases()
{
    std::vector<EndsCase> cases;
    // Eight notes over four beats and a bass note held from beat 1 to 5, looped over the first
    // three beats: the bass note ends at each loop end, and the notes at beats 3 and 3.5, on and
    // past the loop end, never sound, nor an added note on it.
    cases.push_back({"AFileLoopedOverASection", [](EveryNote &f) {
                         for (int i = 0; i < 8; ++i) {
                             f.addEventNote(0, 60 + i, 0.5 * i, 0.5 * i + 0.4);
                         }
                         f.addEventNote(0, 36, 1.0, 5.0);
                         f.track->add(70, 90, 0, 3.0, 0.25); // an added note on the loop end
                         f.track->setLength(3);
                         f.track->playFromStart();
                         f.playTo(60);
                         for (int key : {66, 67, 70}) {
                             EXPECT_EQ(f.noteOnsOf(key), 0) << "key " << key;
                         }
                         EXPECT_EQ(f.noteOnsOf(36), 20);
                     }});
    // Looped at its own length, its last note-off on the loop end: each note sounds once a pass.
    cases.push_back({"AFileLoopedAtItsLength", [](EveryNote &f) {
                         for (int i = 0; i < 8; ++i) {
                             f.addEventNote(0, 60 + i, 0.5 * i, 0.5 * i + 0.5);
                         }
                         f.track->playFromStart();
                         f.playTo(80);
                         for (int key = 61; key < 68; ++key) {
                             EXPECT_EQ(f.noteOnsOf(key), 20) << "key " << key;
                         }
                         // half a beat is longer than any buffer: no note ends where it began
                         for (std::size_t i = 0; i < f.received.size(); ++i) {
                             const Delivery &on = f.received[i];
                             if (on.status == 0x90) {
                                 const Delivery *off = f.firstNoteOffOf(on.data1, i);
                                 EXPECT_TRUE(off == nullptr || off->sample > on.sample) << "key " << on.data1;
                             }
                         }
                     }});
    // A note-on event's key sounding at the loop end, held past it by an added note: the added
    // note's own note-off ends it, in the next pass.
    cases.push_back({"ALoopEndBesideAnAddedNoteOnItsKey",
                     [](EveryNote &f) {
                         f.addEventNote(0, 60, 2.5, 3.5);
                         f.track->add(60, 90, 0, 2.8, 0.5);
                         f.track->setLength(3);
                         f.track->playFromStart();
                         f.playTo(3.5);
                         const auto added =
                             std::find_if(f.received.begin(), f.received.end(), [](const Delivery &d) {
                                 return d.status == 0x90 && d.data2 == 90;
                             });
                         ASSERT_NE(added, f.received.end());
                         const Delivery *off = f.firstNoteOffOf(60, std::size_t(added - f.received.begin()));
                         ASSERT_NE(off, nullptr);
                         EXPECT_EQ(off->data2, 90) << "the first note-off after the added note-on";
                     },
                     true});
    // The loop made shorter than a sounding note's note-off event, in the first pass, and in
    // a later one where the position wraps back before the note's start.
    for (double at : {2.2, 6.5}) {
        cases.push_back({"ALengthSetShorterAtBeat" + beatLabel(at) + "WhileANoteSounds", [at](EveryNote &f) {
                             f.addEventNote(0, 60, 2.0, 3.5);
                             f.track->playFromStart();
                             f.playTo(at);
                             f.track->setLength(3);
                             f.playFor(48);
                         }});
    }
    // A note's note-off event removed from a looping track, before, while and after it sounds.
    for (double at : {0.5, 1.5, 2.5, 3.5}) {
        for (bool stopped : {false, true}) {
            cases.push_back({std::string("ANoteOffEventRemoved") +
                                 (stopped ? "WhileStoppedAtBeat" : "AtBeat") + beatLabel(at),
                             [at, stopped](EveryNote &f) {
                                 f.addEventNote(1, 60, 1.0, 2.0);
                                 f.track->playFromStart();
                                 f.playTo(at);
                                 if (stopped) {
                                     f.track->stop();
                                 }
                                 f.track->removeEvent(2.0);
                                 if (stopped) {
                                     f.standStill(1);
                                     f.track->play();
                                 }
                                 f.playFor(16);
                             }});
        }
    }
    // A key's note-off before the loop end and its note-on at the next pass's start in one
    // window; stopped there, cleared and given other notes, as a load does.
    for (std::size_t after : {0u, 1u, 3u}) {
        cases.push_back({"TheLoopEndAndTheNextPassInOneWindowThenALoad" + std::to_string(after) + "CyclesOn",
                         [after](EveryNote &f) {
                             f.addEventNote(1, 60, 0.0, 0.5);
                             f.addEventNote(1, 60, 3.0, 3.99);
                             f.track->playFromStart();
                             f.playUntilServedPast(4.0);
                             f.play(after);
                             f.track->stop();
                             f.track->clear();
                             f.addEventNote(1, 64, 1.0, 1.5);
                             f.standStill(1);
                             f.track->play();
                             f.play(200);
                         }});
    }
    // A seek, playing or stopped, looping or not, while a note-on event's note and an added
    // note sound: they end where the stretch sought starts, at the end of what went out, at
    // most a buffer of 4,096 after the first cycle played after the seek.
    for (double to : {0.0, 0.5, 2.5, 6.0}) {
        for (bool looping : {true, false}) {
            for (bool stopped : {false, true}) {
                cases.push_back({std::string("ASeek") + (stopped ? "WhileStopped" : "") + "ToBeat" +
                                     beatLabel(to) + (looping ? "Looping" : ""),
                                 [to, looping, stopped](EveryNote &f) {
                                     f.addEventNote(0, 60, 1.0, 2.0);
                                     f.track->add(62, 90, 0, 1.0, 1.0);
                                     f.track->setLoopEnabled(looping);
                                     f.track->playFromStart();
                                     f.playTo(1.5);
                                     const std::size_t mark = f.received.size();
                                     if (stopped) {
                                         f.track->stop();
                                     }
                                     f.track->seek(to);
                                     if (stopped) {
                                         f.standStill(1);
                                         f.track->play();
                                     }
                                     f.play(1);
                                     f.playFor(4096 / EveryNote::samplesPerBeat);
                                     f.expectEndedSince(mark, "after the seek");
                                     f.playFor(12);
                                 }});
            }
        }
    }
    // stopPlayingNotes, playing or stopped, ends note-on events' notes on channels 1 and 6 and
    // an added note, each with one note-off; and so when two added notes and a note-on event
    // share a key.
    for (const auto &row : {std::pair{1.5, false}, std::pair{2.5, false}, std::pair{1.5, true}}) {
        const double at = row.first;
        const bool shared = row.second;
        for (bool stopped : {false, true}) {
            cases.push_back({std::string("StopPlayingNotes") + (stopped ? "WhileStopped" : "") + "AtBeat" +
                                 beatLabel(at) + (shared ? "OnASharedKey" : ""),
                             [at, stopped, shared](EveryNote &f) {
                                 f.addEventNote(0, 60, 0.5, 3.75);
                                 f.addEventNote(5, 61, 1.0, 3.75);
                                 f.track->add(shared ? 60 : 64, 90, 0, 0.75, 2.5);
                                 if (shared) {
                                     f.track->add(60, 91, 0, 0.8, 2.5);
                                 }
                                 f.track->playFromStart();
                                 f.playTo(at);
                                 const std::size_t mark = f.received.size();
                                 if (stopped) {
                                     f.track->stop();
                                 }
                                 f.track->stopPlayingNotes();
                                 if (stopped) {
                                     f.standStill(1);
                                 } else {
                                     f.play(1);
                                 }
                                 f.expectEndedSince(mark, "after stopPlayingNotes");
                                 std::map<std::pair<int, int>, int> offs;
                                 for (std::size_t i = mark; i < f.received.size(); ++i) {
                                     const Delivery &d = f.received[i];
                                     if ((d.status & 0xF0) == 0x80) {
                                         const int times = ++offs[{d.status & 0x0F, d.data1}];
                                         EXPECT_EQ(times, 1) << "note-offs of key " << d.data1;
                                     }
                                 }
                                 if (stopped) {
                                     f.track->play();
                                 }
                                 f.playFor(8);
                             },
                             shared});
        }
    }
    // A note-on event's note-off event removed while an added note holds its key: the added
    // note's own note-off ends the key, not the orphan's.
    for (double at : {0.93, 1.2, 1.6, 2.0}) {
        cases.push_back({"AnOrphanBesideAnAddedNoteOnItsKeyAtBeat" + beatLabel(at),
                         [at](EveryNote &f) {
                             f.addEventNote(0, 60, 0.5, 3.5);
                             f.track->add(60, 90, 0, 0.8, 3.0);
                             f.track->playFromStart();
                             f.playTo(at);
                             const std::size_t mark = f.received.size();
                             f.track->removeEvent(3.5);
                             f.playTo(3.9);
                             const Delivery *off = f.firstNoteOffOf(60, mark);
                             ASSERT_NE(off, nullptr);
                             EXPECT_EQ(off->data2, 90) << "the first note-off after the removal";
                         },
                         true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sequencing, EveryNote,
                         ::testing::Combine(::testing::ValuesIn(endsSizes), ::testing::ValuesIn(endsCases())),
                         [](const auto &info) {
                             return std::get<1>(info.param).label + "In" + std::get<0>(info.param).label;
                         });

// The loop set to one beat after any cycle of its first pass or of the beat after it, while a
// note-on event in the new loop sounds and its note-off event lies past the new end. Where the
// new end lies inside the stretch the windows already served, no window ends the note there:
// it ends at once, as at a wrap, and is not struck again while it sounds.
TEST_F(Sequencing, ALoopShortenedPastWhatWasServedStrikesNoKeyWhileItSounds)
{
    std::vector<float> scratch(2 * N);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    for (std::uint32_t c = 0; c < 2; ++c) {
        list.mBuffers[c] = {1, N * std::uint32_t(sizeof(float)), scratch.data() + c * N};
    }
    AudioTimeStamp stamp;
    stamp.mSampleTime = 0;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    for (const double tempo : {120.0, 150.0}) {
        const std::int64_t beat = std::int64_t(60 / tempo * 44100);
        for (const double on : {0.0, 0.25, 0.6, 0.95}) {
            for (const double off : {1.1, 1.5, 1.9}) {
                for (const double oldLength : {2.0, 3.0}) {
                    const int through = int((oldLength + 1) * double(beat)) / int(N) + 2;
                    for (int at = 1; at <= through; ++at) {
                        SXSequencerEngineDSPKernel kernel;
                        kernel.targetAU = &target();
                        kernel.setTempo(tempo);
                        kernel.length = oldLength;
                        kernel.addMIDIEvent(0x90, 69, 100, on);
                        kernel.addMIDIEvent(0x80, 69, 0, off);
                        kernel.seekTo(0);
                        kernel.start();
                        received.clear();
                        const auto cycles = [&](int count) {
                            for (int k = 0; k < count; ++k) {
                                kernel.process(N, 0);
                                AudioUnitRenderActionFlags flags = 0;
                                target().renderBlock()(&flags, &stamp, N, 0, &list, nullptr);
                            }
                        };
                        cycles(at);
                        kernel.length = 1.0;
                        // past the key's next strike in the new loop
                        cycles(int((beat + std::int64_t(on * double(beat)) - at * N % beat) / N) + 3);
                        kernel.stop();
                        kernel.stopPlayingNotes();
                        cycles(1);
                        const Keys keys(received);
                        EXPECT_TRUE(keys.struckAgain.empty() && keys.sounding.empty())
                            << "after " << at << " cycles at tempo " << tempo << ", length " << oldLength
                            << ", note-on at " << on << ", note-off at " << off << ": " << keys.struckAgain.size()
                            << " struck again, " << keys.sounding.size() << " left sounding";
                    }
                }
            }
        }
    }
}

// In an engine the instrument takes what a cycle of the track served in its next cycle, after
// the track's unit has rendered again or not. stopPlayingNotes right after a cycle that served
// note-ons (a note-on event's, and an added note's), with the track stopped or playing on, ends
// them all, in either render order.
TEST_F(SequencingInTheEngine, StopPlayingNotesEndsWhatTheLastCycleServed)
{
    for (bool trackFirst : {true, false}) {
        for (bool stopped : {true, false}) {
            for (int cycles : {21, 22}) { // 21 serves beat 0.5 (11025) to the instrument's next cycle
                std::vector<Delivery> got;
                const auto track = connect(trackFirst, got);
                track->add(SXMIDIStatus(SXMIDIStatusType::noteOn, 0), 64, 100, 0.5);
                track->add(SXMIDIStatus(SXMIDIStatusType::noteOff, 0), 64, 0, 0.75);
                track->add(66, 100, 0, 0.5, 0.25);
                startOffline(N);
                track->playFromStart();
                auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), N);
                const auto render = [&](int count) {
                    for (int i = 0; i < count; ++i) {
                        EXPECT_EQ(engine()->renderOffline(N, *buffer),
                                  AVAudioEngineManualRenderingStatus::success);
                    }
                };
                render(cycles);
                if (stopped) {
                    track->stop();
                }
                track->stopPlayingNotes();
                render(40);
                engine()->stop();
                const Keys keys(got);
                EXPECT_EQ(keys.sounding, (std::map<std::pair<int, int>, std::size_t>{}))
                    << (trackFirst ? "track first, " : "instrument first, ") << (stopped ? "stopped, " : "")
                    << cycles << " cycles";
            }
        }
    }
}

// stop() and stopPlayingNotes() from another thread inside an engine cycle, after the track has
// rendered it and before its instrument has: the note-ons the cycle before served into the
// instrument's buffer of this cycle end after they sound, so nothing sounds once the engine has
// rendered on. A note-on event's note and an added note at beat 0.5 (11,025), each ending much
// later, stopped inside the cycle at 10,752 and inside each cycle about it; and so in buffers of
// 4,096, inside the cycle at 8,192 and about it.
TEST_F(SequencingInTheEngine, AStopFromAnotherThreadInsideACycleLeavesNothingSounding)
{
    struct Handover {
        int cycle = 0;             // of the track's renders, the one to stop inside
        int rendered = 0;          // the track's renders so far
        std::atomic<int> phase{0}; // 1: inside the cycle, 2: the stop is done
    };
    const auto waitFor = [](const std::atomic<int> &phase, int value) {
        for (int i = 0; i < 10000 && phase.load(std::memory_order_acquire) < value; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return phase.load(std::memory_order_acquire) >= value;
    };
    for (const auto &[frames, stopCycle] : {std::pair{512u, 20}, std::pair{512u, 21}, std::pair{512u, 22},
                                           std::pair{4096u, 1}, std::pair{4096u, 2}, std::pair{4096u, 3}}) {
        std::vector<Delivery> got;
        const auto track = connect(true, got);
        track->add(SXMIDIStatus(SXMIDIStatusType::noteOn, 0), 64, 100, 0.5);
        track->add(SXMIDIStatus(SXMIDIStatusType::noteOff, 0), 64, 0, 3.0);
        track->add(66, 100, 0, 0.5, 2.5);
        static Handover *current = nullptr; // the notify takes a plain function
        Handover handover;
        handover.cycle = stopCycle;
        current = &handover;
        const AURenderCallback afterTheTrack = [](void *, AudioUnitRenderActionFlags *flags, const AudioTimeStamp *,
                                                  std::uint32_t, std::uint32_t, AudioBufferList *) -> OSStatus {
            if ((*flags & kAudioUnitRenderAction_PostRender) != 0 && current->rendered++ == current->cycle) {
                current->phase.store(1, std::memory_order_release);
                for (int i = 0; i < 10000 && current->phase.load(std::memory_order_acquire) < 2; ++i) {
                    std::this_thread::sleep_for(std::chrono::microseconds(500)); // offline: nothing waits on it
                }
            }
            return noErr;
        };
        ASSERT_EQ(AudioUnitAddRenderNotify(track->internalAU.get(), afterTheTrack, nullptr), noErr);
        startOffline(frames);
        track->playFromStart();
        bool stoppedInside = false;
        std::thread caller([&] {
            if (waitFor(handover.phase, 1)) {
                track->stop();
                track->stopPlayingNotes();
                stoppedInside = true;
            }
            handover.phase.store(2, std::memory_order_release);
        });
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), frames);
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(engine()->renderOffline(frames, *buffer), AVAudioEngineManualRenderingStatus::success);
        }
        caller.join();
        engine()->stop();
        AudioUnitRemoveRenderNotify(track->internalAU.get(), afterTheTrack, nullptr);
        current = nullptr;
        ASSERT_TRUE(stoppedInside) << "the engine never reached cycle " << stopCycle << " of " << frames;
        const Keys keys(got);
        EXPECT_EQ(keys.sounding, (std::map<std::pair<int, int>, std::size_t>{}))
            << "stopped inside cycle " << stopCycle << " of " << frames;
        EXPECT_EQ(keys.struckAgain, std::vector<std::string>{}) << "stopped inside cycle " << stopCycle << " of " << frames;
    }
}

// ---- endings after what was served, in buffers of any sizes ----

// The kernel alone into an instrument, as an engine renders them: each cycle of the kernel
// serves the buffer the instrument renders next, whatever its size. What arrives is kept with
// the frame it lands on, counted in the instrument's frames.
struct AnyBuffers : Sequencing {
    static constexpr AUAudioFrameCount kLargest = 4096;

    AnyBuffers() { restart(); }
    /// A fresh kernel at 120 beats a minute, a fresh instrument at frame 0, and nothing received.
    void restart()
    {
        recorder = std::make_unique<sxtest::TimedMIDIRecorder>(
            [this](std::int64_t frame, std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
                received.push_back({frame, s, d1, d2});
            });
        kernel = std::make_unique<SXSequencerEngineDSPKernel>();
        kernel->targetAU = recorder.get();
        received.clear();
        at = 0;
    }
    void startFromTheTop()
    {
        kernel->seekTo(0);
        kernel->start();
    }
    /// A kernel cycle of `frames`, then the instrument's next buffer, of `next` frames.
    void cycle(AUAudioFrameCount frames, AUAudioFrameCount next)
    {
        kernel->process(frames, 0);
        hear(next);
    }
    void hear(AUAudioFrameCount frames)
    {
        recorder->render(frames);
        at += frames;
    }
    /// stop(), stopPlayingNotes() and one more cycle of `frames`; then the instrument takes
    /// all that was served, however far past its buffer.
    void stopAll(AUAudioFrameCount frames)
    {
        kernel->stop();
        kernel->stopPlayingNotes();
        cycle(frames, kLargest);
        hear(kLargest);
    }
    /// The beat whose sample at 120 beats a minute is `t`, well inside that sample.
    static double beatOf(std::int64_t t) { return (double(t) + 0.05) / 22050; }
    /// A note on channel 1: an added note, or a note-on and a note-off event.
    void addNote(bool added, std::uint8_t key, std::uint8_t velocity, double beat, double duration)
    {
        if (added) {
            kernel->addMIDINote(key, velocity, beat, duration);
        } else {
            kernel->addMIDIEvent(0x90, key, velocity, beat);
            kernel->addMIDIEvent(0x80, key, 0, beat + duration);
        }
    }
    std::size_t noteOnsOf(int key) const
    {
        const auto ons = noteOns();
        return std::size_t(std::count_if(ons.begin(), ons.end(),
                                         [key](const Delivery &d) { return d.data1 == key && d.data2 > 0; }));
    }

    /// A note as it sounded: the frame of its note-on, and of the next ending of its key (-1
    /// for none).
    struct Sounded {
        int channel, key, velocity;
        std::int64_t on, off;
    };
    /// The notes struck at `from` or later, in the order they arrived.
    std::vector<Sounded> soundedFrom(std::int64_t from) const
    {
        std::vector<Sounded> notes;
        for (std::size_t i = 0; i < received.size(); ++i) {
            const Delivery &d = received[i];
            if ((d.status & 0xF0) != 0x90 || d.data2 == 0 || d.sample < from) {
                continue;
            }
            const auto ending = std::find_if(
                received.begin() + std::ptrdiff_t(i) + 1, received.end(), [&](const Delivery &e) {
                    return (e.status & 0x0F) == (d.status & 0x0F) && e.data1 == d.data1 &&
                           ((e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0));
                });
            notes.push_back({d.status & 0x0F, d.data1, d.data2, d.sample,
                             ending == received.end() ? -1 : ending->sample});
        }
        return notes;
    }

    /// No key struck while it sounds, and none left sounding.
    void expectEveryKeyStruckOnceAndEnded(const std::string &what) const
    {
        const Keys keys(received);
        EXPECT_EQ(keys.struckAgain, std::vector<std::string>{}) << what;
        EXPECT_EQ(keys.sounding, (std::map<std::pair<int, int>, std::size_t>{})) << what;
    }

    std::unique_ptr<sxtest::TimedMIDIRecorder> recorder;
    std::unique_ptr<SXSequencerEngineDSPKernel> kernel;
    std::int64_t at = 0;
};

struct Shrink {
    AUAudioFrameCount served, next; // the last playing cycle's size, and the next buffer's
};

// The host's buffer shrinks where the track stops: its last playing cycle served a note-on
// past the end of the next buffer, so that it still waits in the instrument's queue when the
// stop's note-off goes out. The note-off comes after it, and the key is silent once the
// instrument has taken both. So for a note-on event's note and an added note, each ending
// long after.
TEST_F(AnyBuffers, AStopWhereTheBufferShrinksLeavesNoKeySounding)
{
    for (const auto [served, next] : {Shrink{2630, 1489}, Shrink{4096, 64}}) {
        for (const bool added : {false, true}) {
            restart();
            kernel->length = 16;
            const double on = beatOf(5 * std::int64_t(served) - 100); // in the window of cycle 4
            if (added) {
                kernel->addMIDINote(67, 90, on, 8.0);
            } else {
                kernel->addMIDIEvent(0x90, 67, 90, on);
                kernel->addMIDIEvent(0x80, 67, 0, on + 8.0);
            }
            startFromTheTop();
            for (int k = 0; k < 5; ++k) {
                cycle(served, k < 4 ? served : next);
            }
            ASSERT_EQ(noteOnsOf(67), 0u) << "the note-on still waits";
            stopAll(next);
            EXPECT_EQ(noteOnsOf(67), 1u);
            EXPECT_EQ(Keys(received).sounding, (std::map<std::pair<int, int>, std::size_t>{}))
                << served << " then " << next << (added ? ", an added note" : ", a note-on event");
        }
    }
}

// stopPlayingNotes while the track plays on, right after the cycle that served a note-on
// event's note and an added note whose own ends lie four beats later: both end in the next
// cycles, after they arrived; so where the buffers shrink after that cycle.
TEST_F(AnyBuffers, StopPlayingNotesWhilePlayingEndsTheNotesTheLastCycleServed)
{
    for (const auto [served, next] : {Shrink{512, 512}, Shrink{4096, 64}}) {
        restart();
        kernel->length = 16;
        const double on = beatOf(5 * std::int64_t(served) - 100); // in the window of cycle 4
        kernel->addMIDIEvent(0x90, 60, 90, on);
        kernel->addMIDIEvent(0x80, 60, 0, on + 4.0);
        kernel->addMIDINote(62, 90, on, 4.0);
        startFromTheTop();
        for (int k = 0; k < 5; ++k) {
            cycle(served, k < 4 ? served : next);
        }
        kernel->stopPlayingNotes();
        for (AUAudioFrameCount heard = 0; heard < 2 * served; heard += next) {
            cycle(next, next);
        }
        EXPECT_EQ(noteOnsOf(60) + noteOnsOf(62), 2u);
        EXPECT_EQ(Keys(received).sounding, (std::map<std::pair<int, int>, std::size_t>{}))
            << served << " then " << next;
    }
}

// A three-beat loop (66,150 frames) in buffers of 4,096: the cycle whose window crosses the
// loop end serves the next pass's beat 0, a note-on event's and an added note's; then the loop
// becomes 7.5 beats, so that the track plays on past beat 3 in this pass. The notes served from
// past the old end end at once: the same keys' notes at beat 3.25, which the longer loop now
// plays, strike no sounding key.
TEST_F(AnyBuffers, ALoopLengthenedAfterAWindowServedPastItsEndStrikesNoKeyTwice)
{
    constexpr AUAudioFrameCount n = 4096;
    kernel->length = 3;
    kernel->addMIDIEvent(0x90, 63, 90, 0.0);
    kernel->addMIDIEvent(0x80, 63, 0, 0.5);
    kernel->addMIDIEvent(0x90, 63, 90, 3.25);
    kernel->addMIDIEvent(0x80, 63, 0, 3.75);
    kernel->addMIDINote(64, 90, 0.0, 1.0);
    kernel->addMIDINote(64, 90, 3.25, 0.5);
    startFromTheTop();
    const int crossing = 3 * 22050 / int(n); // serves [16 × 4,096, 17 × 4,096)
    for (int k = 0; k <= crossing; ++k) {
        cycle(n, n);
    }
    ASSERT_EQ(noteOnsOf(63) + noteOnsOf(64), 4u) << "both passes' beat 0";
    kernel->length = 7.5;
    for (int k = 0; k < 12; ++k) { // past beat 4.5
        cycle(n, n);
    }
    EXPECT_EQ(noteOnsOf(63) + noteOnsOf(64), 6u);
    stopAll(n);
    const Keys keys(received);
    EXPECT_EQ(keys.struckAgain, std::vector<std::string>{});
    EXPECT_EQ(keys.sounding, (std::map<std::pair<int, int>, std::size_t>{}));
}

// A tempo change right after the window that served, at the very end of its last frame, a
// note-on event's note and an added note: at the new tempo that frame and the first of the next
// window may round to one. Each note sounds once a pass, the tempo changed playing or stopped
// for a cycle; so where the buffers shrink at the change, which leaves the windows after it
// empty for a while, and where the stretch served ran past the loop end, into which a slower
// tempo moves the position.
struct TempoChangeCase {
    const char *label;
    AUAudioFrameCount before, after; // buffer sizes before the change and after it
    int cycles;                      // played before the change
    double length;                   // of the loop, in beats
    std::int64_t frame;              // of the notes, in the loop
    std::size_t passes;              // reached
};

TEST_F(AnyBuffers, ATempoChangeServesNoNoteAgain)
{
    const std::int64_t loop = 44244; // its end 300 frames before that of the window of cycle 85
    for (const auto &c : {TempoChangeCase{"in the loop", 512, 512, 44, 16, 45 * 512 - 1, 1},
                          TempoChangeCase{"where the buffers shrink", 4096, 64, 10, 16, 11 * 4096 - 1, 1},
                          TempoChangeCase{"past the loop end", 512, 512, 86, (double(loop) + 0.5) / 22050,
                                          87 * 512 - 1 - loop, 2}}) {
        const double on = (double(c.frame) + 0.99) / 22050;
        for (const double tempo : {60.0, 97.0, 139.0, 173.0, 201.0, 240.0}) {
            for (const bool stopped : {false, true}) {
                restart();
                kernel->length = c.length;
                kernel->addMIDIEvent(0x90, 67, 56, on);
                kernel->addMIDIEvent(0x80, 67, 0, on + 0.5);
                kernel->addMIDINote(69, 56, on, 0.5);
                startFromTheTop();
                for (int k = 0; k < c.cycles; ++k) {
                    cycle(c.before, k + 1 < c.cycles ? c.before : c.after);
                }
                if (stopped) {
                    kernel->stop();
                }
                kernel->setTempo(tempo);
                if (stopped) {
                    cycle(c.after, c.after);
                    kernel->start();
                }
                for (AUAudioFrameCount played = 0; played < 3 * c.before; played += c.after) {
                    cycle(c.after, c.after);
                }
                stopAll(c.after);
                EXPECT_EQ(Keys(received).struckAgain, std::vector<std::string>{})
                    << c.label << ", to " << tempo << (stopped ? " while stopped" : "");
                EXPECT_EQ(noteOnsOf(67) + noteOnsOf(69), 2 * c.passes)
                    << c.label << ", to " << tempo << (stopped ? " while stopped" : "");
            }
        }
    }
}

// A loop is a whole number of samples, a little shorter than its beats: where the stretch served
// ran past the loop end, a tempo change goes on from the beat served up to in the next pass as
// the samples count it. A loop of 1.25 beats at 834 beats a minute (3,965 samples, 0.83 short),
// a note added just behind the served end in the next pass, then 1 beat a minute, where one
// sample of before is 834: the note waits for its next pass, as the windows passed it.
TEST_F(AnyBuffers, ATempoChangePastTheLoopEndGoesOnFromTheSampleServed)
{
    for (const AUAudioFrameCount size : {512u, 1000u, 2048u}) {
        restart();
        kernel->length = 1.25;
        kernel->setTempo(834);
        const auto loop = std::int64_t(1.25 / 834 * 60 * 44100);
        startFromTheTop();
        cycle(size, size);
        while (kernel->positionInSamples.load() % loop + std::int64_t(size) <= loop) {
            cycle(size, size);
        }
        const std::int64_t servedEnd = kernel->positionInSamples.load() % loop + size - loop; // in the next pass
        kernel->addMIDINote(70, 90, (double(servedEnd) - 0.5) * 834 / 60 / 44100, 0.01);
        kernel->setTempo(1);
        for (int k = 0; k < 20; ++k) {
            cycle(size, size);
        }
        stopAll(size);
        EXPECT_EQ(noteOnsOf(70), 0u) << "buffers of " << size << ", served to sample " << servedEnd;
    }
}

// Where the windows after a tempo change have not yet served well past the beat served up to,
// another change still judges what lies about that beat by the first tempo: what the windows
// in between served there went out all the same. A note on the served end, buffers of a few
// frames, two tempo changes one cycle apart: it sounds once.
TEST_F(AnyBuffers, TwoTempoChangesAboutTheBeatServedStrikeItsNoteOnce)
{
    for (const AUAudioFrameCount size : {4u, 8u}) {
        for (const auto &[first, second] : {std::pair{121.0, 122.0}, {119.0, 117.0}}) {
            restart();
            kernel->length = 4;
            const std::int64_t on = 22048;
            kernel->addMIDINote(60, 90, beatOf(on), 0.1);
            startFromTheTop();
            while (kernel->positionInSamples.load() + std::int64_t(size) < on) {
                cycle(size, size);
            }
            kernel->setTempo(first);
            cycle(size, size);
            kernel->setTempo(second);
            for (int k = 0; k < 64; ++k) {
                cycle(size, size);
            }
            stopAll(size);
            EXPECT_EQ(Keys(received).struckAgain, std::vector<std::string>{});
            EXPECT_EQ(noteOnsOf(60), 1u) << "buffers of " << size << ", to " << first << " then " << second;
        }
    }
}

// Tempo changes in cycles that serve nothing (the buffers shrank under what went out) keep the
// beat served up to, not that beat cut to a sample of each tempo between: at 898 beats a minute
// a sample is 898 of 1 beat a minute, far past what a change judges by the old tempo. A note
// added just behind the served end, a fast tempo, then 1 beat a minute: it waits for its pass.
TEST_F(AnyBuffers, TempoChangesInCyclesThatServeNothingKeepTheBeatServed)
{
    for (int cycles = 1; cycles <= 8; ++cycles) {
        for (const double fast : {898.0, 997.0}) {
            for (const bool lengthBetween : {false, true}) { // in a cycle between, moving no place
                restart();
                kernel->length = 8;
                startFromTheTop();
                for (int k = 0; k < cycles; ++k) {
                    cycle(4096, k + 1 < cycles ? 4096 : 64);
                }
                const std::int64_t servedEnd = kernel->positionInSamples.load() + 4096;
                // Added behind the served end, it waits for its next pass.
                kernel->addMIDINote(70, 90, (double(servedEnd) - 0.2) / 22050, 0.01);
                kernel->setTempo(fast);
                cycle(64, 64);
                if (lengthBetween) {
                    kernel->length = 7;
                    cycle(64, 64);
                }
                kernel->setTempo(1);
                for (int k = 0; k < 200; ++k) {
                    cycle(64, 64);
                }
                stopAll(64);
                EXPECT_EQ(noteOnsOf(70), 0u) << cycles << " cycles served, then " << fast << " and 1"
                                             << (lengthBetween ? ", a length between" : "");
            }
        }
    }
}

// A tempo change goes on from the beat served up to, on the sample of the new tempo it lies on:
// served to a whole sample at 120 beats a minute, then set to a tempo that divides it into
// whole samples, the next note comes as many samples of the new tempo past the served end
// as the beats between them make, not one more for rounding.
TEST_F(AnyBuffers, ATempoChangeLandsTheBeatServedOnItsSampleOfTheNewTempo)
{
    for (const AUAudioFrameCount n : {64u, 512u, 4096u}) {
        for (const int slow : {1, 2, 3, 5}) {
            for (std::int64_t cycles = 2; cycles <= 40; ++cycles) {
                const std::int64_t servedEnd = cycles * n; // a start from the top plays place p at frame p
                if (servedEnd * 120 % slow != 0) {
                    continue;
                }
                restart();
                kernel->length = 8;
                const double beat = (double(servedEnd) + 0.55) / 22050;
                kernel->addMIDINote(70, 90, beat, 0.01);
                startFromTheTop();
                for (std::int64_t k = 0; k < cycles; ++k) {
                    cycle(n, n);
                }
                kernel->setTempo(slow);
                const auto due = std::int64_t(beat / slow * 60 * 44100) - servedEnd * 120 / slow + servedEnd;
                while (at < due + 4096) {
                    cycle(n, n);
                }
                const auto sounded = soundedFrom(0);
                ASSERT_EQ(sounded.size(), 1u);
                EXPECT_EQ(sounded[0].on, due)
                    << "buffers of " << n << ", " << cycles << " served, then " << slow;
            }
        }
    }
}

// A stop and a start after a tempo change in a cycle that served nothing owe only what the
// windows passed: not a note just before where a seek began, though the new tempo's samples
// put it on the sample the owed stretch starts at. A seek to beat 2 of a 1.75-beat loop at 114
// beats a minute lands a sample past the note on beat 0.25; that pass never plays it.
TEST_F(AnyBuffers, AStartAfterATempoChangeOwesNothingBeforeWhereTheWindowsBegan)
{
    for (int fast = 200; fast <= 400; ++fast) {
        restart();
        kernel->length = 1.75;
        kernel->setTempo(114);
        kernel->addMIDINote(82, 90, 0.25, 0.1);
        kernel->seekTo(2.0);
        kernel->start();
        cycle(25, 4096);
        cycle(4096, 85);
        kernel->setTempo(fast);
        cycle(85, 239); // serves nothing: what went out reaches far past it
        kernel->stop();
        kernel->start();
        const std::int64_t passEnds = at + std::int64_t(1.2 * 60 * 44100 / fast); // beat 1.75 of this pass
        while (at < passEnds) {
            cycle(239, 239);
        }
        EXPECT_EQ(noteOnsOf(82), 0u) << "at " << fast << " beats a minute";
    }
}

// The same where the start brings a tempo of its own, judged at the tempo the windows went
// out at: a seek to beat 4.5 of a 3.75-beat loop at 118 beats a minute lands a sample past the
// note on beat 0.75, which a second tempo's samples put less than a sample after where the
// windows began; the windows play at that tempo, and the track stops and starts at a third.
TEST_F(AnyBuffers, AStartAtANewTempoOwesNothingBeforeASeekFromAnotherTempo)
{
    for (int middle = 200; middle <= 400; ++middle) {
        restart();
        kernel->length = 3.75;
        kernel->setTempo(118);
        kernel->addMIDINote(87, 90, 0.75, 0.2);
        startFromTheTop();
        for (int k = 0; k < 27; ++k) {
            cycle(512, k < 26 ? 512 : 4086);
        }
        kernel->seekTo(4.5);
        kernel->start();
        cycle(4086, 2519);
        kernel->setTempo(middle);
        cycle(2519, 3911);
        kernel->setTempo(49);
        kernel->stop();
        cycle(3911, 512);
        for (int k = 0; k < 60; ++k) {
            cycle(512, 512);
        }
        const std::size_t before = noteOnsOf(87);
        kernel->start();
        const std::int64_t passEnds = at + std::int64_t(2.5 * 60 * 44100 / 49); // before beat 3.75
        while (at < passEnds) {
            cycle(512, 512);
        }
        EXPECT_EQ(noteOnsOf(87), before) << middle << " beats a minute between";
    }
}

// Served a sample past the loop end, the windows have ended the loop's note-on event notes and
// struck beat 0 of the next pass; a faster tempo may put that served end on the loop end's
// own sample. The loop end is not served again: the note on beat 0 keeps its length.
TEST_F(AnyBuffers, ATempoChangeJustPastTheLoopEndEndsNothingOfTheNextPass)
{
    const auto samples = [](double beat, double tempo) { return std::int64_t(beat / tempo * 60 * 44100); };
    constexpr double length = 1.75, slow = 287;
    const std::int64_t servedEnd = samples(length, slow) + 1;
    for (int fast = 300; fast <= 999; ++fast) {
        if (samples(double(servedEnd) * slow / (60 * 44100), fast) != samples(length, fast)) {
            continue; // the served end does not fall on the loop end's sample
        }
        restart();
        kernel->length = length;
        kernel->setTempo(slow);
        kernel->addMIDIEvent(0x90, 74, 90, 0.0);
        kernel->addMIDIEvent(0x80, 74, 0, 0.5);
        startFromTheTop();
        // Cycles of one size from the top serve as many frames as they take: to the sample past
        // the loop end, 16,135, in five.
        ASSERT_EQ(servedEnd % 5, 0);
        const auto n = AUAudioFrameCount(servedEnd / 5);
        for (int k = 0; k < 5; ++k) {
            cycle(n, k < 4 ? n : 64);
        }
        kernel->setTempo(fast);
        for (int k = 0; k < 200; ++k) {
            cycle(64, 64);
        }
        const auto sounded = soundedFrom(servedEnd - 1);
        ASSERT_FALSE(sounded.empty()) << fast;
        EXPECT_NEAR(double(sounded[0].off), double(servedEnd + samples(0.5, fast)), 1.0)
            << "at " << fast << " beats a minute";
    }
}

// A loop shorter than a buffer plays its note once a pass across a tempo change, though the
// beat served up to lies passes ahead of where the track stands: a one-beat loop at 844 beats
// a minute in buffers of 4,096, then a faster tempo. No two strikes lie further apart than the
// longer of the two loops, nor closer than the shorter.
TEST_F(AnyBuffers, EveryPassOfAShortLoopPlaysAcrossATempoChange)
{
    const auto samples = [](double beat, double tempo) { return std::int64_t(beat / tempo * 60 * 44100); };
    constexpr double slow = 844;
    for (const int fast : {850, 875, 900, 923, 950, 999}) {
        // Started from each third sample of the loop: where in it the buffers stand.
        for (std::int64_t from = 0; from < samples(1, slow); from += 3) {
            restart();
            kernel->length = 1;
            kernel->setTempo(slow);
            kernel->addMIDINote(70, 90, 1.0 / 6, 0.1);
            kernel->seekTo((double(from) + 0.5) * slow / (60 * 44100));
            kernel->start();
            for (int k = 0; k < 3; ++k) {
                cycle(4096, 4096);
            }
            kernel->setTempo(fast);
            for (int k = 0; k < 8; ++k) {
                cycle(4096, 4096);
            }
            const auto sounded = soundedFrom(0);
            for (std::size_t i = 1; i < sounded.size(); ++i) {
                const std::int64_t gap = sounded[i].on - sounded[i - 1].on;
                ASSERT_TRUE(gap >= samples(1, fast) - 2 && gap <= samples(1, slow) + 2)
                    << fast << " beats a minute from sample " << from << ": strikes at " << sounded[i - 1].on
                    << " and " << sounded[i].on;
            }
        }
    }
}

// The same in a start's delay, where the beat served up to lies before beat 0: the part of a
// sample it lies before the sample of a fast tempo is kept as well, so the delay left keeps
// its beats. Sought to beat -0.5, served 8,192 frames of it at 120, then changed in a cycle
// that serves nothing: beat 0 comes as many beats on as were left.
TEST_F(AnyBuffers, TempoChangesInAStartsDelayKeepTheBeatsLeft)
{
    for (const double fast : {898.0, 997.0}) {
        for (const double slow : {1.0, 20.0}) {
            restart();
            kernel->length = 8;
            kernel->addMIDINote(70, 90, 0.0, 0.01);
            kernel->seekTo(-0.5);
            kernel->start();
            cycle(4096, 4096);
            cycle(4096, 64);
            kernel->setTempo(fast);
            cycle(64, 64);
            kernel->setTempo(slow);
            const double left = 0.5 - 8192.0 / 22050; // beats
            const auto due = std::int64_t(left * 60 * 44100 / slow) + 8192;
            while (at < due + 4096) {
                cycle(64, 64);
            }
            stopAll(64);
            const auto sounded = soundedFrom(0);
            ASSERT_EQ(sounded.size(), 1u) << fast << " then " << slow;
            EXPECT_NEAR(double(sounded[0].on), double(due), 1.0) << fast << " then " << slow;
        }
    }
}

// A seek while a note sounds, and an edit from another thread held (in its first allocation)
// over the cycle that sees the seek: that cycle sends nothing, and the note ends in the first
// cycle after the edit, before anything from the beat sought.
TEST_F(AnyBuffers, ASeekWhoseCycleFindsAnEditUnderWayEndsTheNotesOnceItIsDone)
{
    constexpr AUAudioFrameCount n = 512;
    kernel->length = 8;
    kernel->addMIDIEvent(0x90, 60, 90, 1.0);
    kernel->addMIDIEvent(0x80, 60, 0, 5.0);
    startFromTheTop();
    for (int k = 0; k < 70; ++k) { // past beat 1.5
        cycle(n, n);
    }
    ASSERT_EQ(noteOnsOf(60), 1u);
    const std::size_t mark = received.size();
    {
        sxtest::AllocationHold hold;
        std::thread edit([&] {
            hold.armHere();
            kernel->addMIDINote(72, 90, 7.0, 0.5); // the first note: its room is allocated
        });
        const bool held = hold.waitUntilHeld();
        if (held) {
            kernel->seekTo(0.5);
            cycle(n, n);
        }
        hold.release();
        edit.join();
        ASSERT_TRUE(held) << "the edit never allocated";
    }
    EXPECT_EQ(received.size(), mark) << "the cycle under the edit sent nothing";
    cycle(n, n);
    EXPECT_EQ(Keys(received).struckBefore(mark), (std::vector<std::pair<int, int>>{}));
}

// A track that does not loop, shortened while playing to an end inside the stretch already
// served: its note ends where it ends with that length set from the start, at the end, not a
// buffer before it.
TEST_F(AnyBuffers, ATrackThatDoesNotLoopShortenedInsideTheServedStretchEndsItsNotesAtTheEnd)
{
    for (const AUAudioFrameCount n : {512u, 4096u}) {
        const int before = 100 * 512 / int(n);                       // cycles played before the change
        const double end = beatOf(std::int64_t(before) * n + n / 2); // inside the stretch served
        std::vector<std::int64_t> ends;
        for (const bool shortened : {false, true}) {
            restart();
            const std::int64_t from = at;
            kernel->loopEnabled = false;
            kernel->length = shortened ? 8.0 : end;
            kernel->addMIDIEvent(0x90, 60, 90, 1.0);
            kernel->addMIDIEvent(0x80, 60, 0, 6.0);
            startFromTheTop();
            for (int k = 0; k < before; ++k) {
                cycle(n, n);
            }
            kernel->length = end;
            for (int k = 0; k < 4; ++k) {
                cycle(n, n);
            }
            EXPECT_FALSE(kernel->started.load()) << "at the end";
            const auto off = std::find_if(received.begin(), received.end(), [](const Delivery &d) {
                return d.status == 0x80 && d.data1 == 60;
            });
            ASSERT_NE(off, received.end());
            ends.push_back(off->sample - from);
        }
        EXPECT_EQ(ends[1], ends[0]) << "buffers of " << n;
    }
}

// A note that went out past the new end of a track that does not loop ends at the next
// buffer's first frame, the earliest it can, however soon its own end comes: an added note as
// well as a note-on event's. It was struck half a buffer past where the track stands.
TEST_F(AnyBuffers, ANoteStruckPastTheNewEndOfATrackThatDoesNotLoopEndsAtOnce)
{
    for (const AUAudioFrameCount n : {512u, 4096u}) {
        for (const bool added : {true, false}) {
            // Its end, in buffers past its note-on: in the next window, or later.
            for (const double ownEnd : {0.75, 4.0}) {
                restart();
                kernel->loopEnabled = false;
                kernel->length = 8.0;
                const std::int64_t struck = 10 * std::int64_t(n) + n / 2;
                addNote(added, 60, 90, beatOf(struck), beatOf(std::int64_t(ownEnd * n)));
                startFromTheTop();
                for (int k = 0; k < 11; ++k) { // the last serves the stretch the note lies in
                    cycle(n, n);
                }
                const std::int64_t nextBuffer = at;
                kernel->length = beatOf(10 * std::int64_t(n) + n / 4); // where the track stands, and past it
                for (int k = 0; k < 3; ++k) {
                    cycle(n, n);
                }
                const auto off = std::find_if(received.begin(), received.end(), [](const Delivery &d) {
                    return d.status == 0x80 && d.data1 == 60;
                });
                ASSERT_NE(off, received.end());
                EXPECT_EQ(off->sample, nextBuffer) << "buffers of " << n << (added ? ", added" : ", events")
                                                   << ", its end " << ownEnd << " buffers on";
                EXPECT_FALSE(kernel->started.load());
            }
        }
    }
}

// Material as a piano file gives it, from a seed: on channels 1 and 2, each key's notes as
// note-on and note-off events (some a note-on of velocity 0), none overlapping on its key, on a
// grid of 1/48 beat so that chords strike together, over eight beats.
struct WrittenNote {
    int channel, key, velocity;
    double on, off; // beats
};

std::vector<WrittenNote> addFileLikeNotes(SXSequencerEngineDSPKernel &kernel, std::mt19937 &random)
{
    const auto grid = [](double beat) { return std::round(beat * 48) / 48; };
    std::uniform_real_distribution<double> gap(0.05, 1.0), held(0.05, 1.5);
    std::vector<WrittenNote> written;
    for (int key = 36; key < 96; key += 1 + int(random() % 3)) {
        const auto channel = std::uint8_t(random() % 4 == 0 ? 1 : 0);
        for (double on = grid(gap(random) - 0.05); on < 8.0;) {
            const double off = grid(on + held(random));
            const auto velocity = std::uint8_t(1 + random() % 127);
            kernel.addMIDIEvent(0x90 | channel, std::uint8_t(key), velocity, on);
            kernel.addMIDIEvent(random() % 3 == 0 ? 0x90 | channel : 0x80 | channel, std::uint8_t(key), 0,
                                off);
            written.push_back({channel, key, velocity, on, off});
            on = grid(off + gap(random));
        }
    }
    return written;
}

/// Over many runs: the keys struck while they sounded and those left sounding, the first ten
/// runs with either told.
struct RunFaults {
    std::vector<std::string> told;
    std::size_t struck = 0, sounding = 0;

    void take(int run, const std::vector<Delivery> &received)
    {
        const Keys keys(received);
        struck += keys.struckAgain.size();
        sounding += keys.sounding.size();
        if ((!keys.struckAgain.empty() || !keys.sounding.empty()) && told.size() < 10) {
            told.push_back("run " + std::to_string(run) + ": " + std::to_string(keys.struckAgain.size()) +
                           " struck again (" + (keys.struckAgain.empty() ? "" : keys.struckAgain.front()) +
                           "), " + std::to_string(keys.sounding.size()) + " left sounding");
        }
    }
    std::string summary() const
    {
        return std::to_string(struck) + " keys struck while they sounded, " + std::to_string(sounding) +
               " left sounding";
    }
};

/// Over many runs: the notes begun in a stretch where nothing cut them, whose length differs
/// from the written one. A stretch runs from where what went out ends after an edit to the next
/// edit; a note's written length is its own, where its channel, key and velocity tell it, in
/// samples of the stretch's tempo (nothing past the loop end or the end).
struct NoteLengths {
    struct Stretch {
        std::int64_t from, to;
        double tempo, length;
    };
    std::multimap<std::tuple<int, int, int>, WrittenNote> written;
    std::vector<Stretch> stretches;
    std::vector<std::string> told;
    std::size_t checked = 0, wrong = 0;

    void write(const std::vector<WrittenNote> &notes)
    {
        written.clear();
        stretches.clear();
        for (const WrittenNote &w : notes) {
            written.emplace(std::tuple{w.channel, w.key, w.velocity}, w);
        }
    }
    /// A stretch from `frame`, at what the kernel holds now.
    void from(const SXSequencerEngineDSPKernel &kernel, std::int64_t frame)
    {
        stretches.push_back(
            {frame, std::numeric_limits<std::int64_t>::max(), kernel.tempo(), kernel.length.load()});
    }
    void cut(std::int64_t frame) { stretches.back().to = frame; }
    static std::int64_t samplesOf(double beat, double tempo)
    {
        return std::int64_t(beat / tempo * 60.0 * 44100);
    }
    void take(int run, const std::vector<AnyBuffers::Sounded> &sounded)
    {
        for (const AnyBuffers::Sounded &n : sounded) {
            const auto in = std::find_if(stretches.begin(), stretches.end(),
                                         [&](const Stretch &s) { return n.on >= s.from && n.on < s.to; });
            const auto [first, last] = written.equal_range({n.channel, n.key, n.velocity});
            if (in == stretches.end() || first == last || std::next(first) != last) {
                continue; // not in a stretch, or not told by its channel, key and velocity
            }
            const WrittenNote &w = first->second;
            if (samplesOf(w.off, in->tempo) > samplesOf(in->length, in->tempo)) {
                continue;
            }
            const std::int64_t length = samplesOf(w.off, in->tempo) - samplesOf(w.on, in->tempo);
            if (n.on + length >= in->to) {
                continue; // cut by the next edit, which its note-off follows
            }
            ++checked;
            if (n.off - n.on != length) {
                ++wrong;
                if (told.size() < 10) {
                    told.push_back("run " + std::to_string(run) + ": key " + std::to_string(n.key) + " at " +
                                   std::to_string(n.on) + " sounded " + std::to_string(n.off - n.on) +
                                   " frames for " + std::to_string(length));
                }
            }
        }
    }
    std::string summary() const
    {
        return std::to_string(wrong) + " of " + std::to_string(checked) + " notes sounded another length";
    }
};

// The ledger of keys over a looped file, played as a user who loops music and edits it while it
// plays would: each run loops the file over 1 to 8 beats in buffers of 64, 512, 1,000 or 4,096
// frames or of random sizes from 1 to 4,096, with some fifteen changes of the length (1 to 8
// beats) or the tempo (60 to 240) at random cycles over six seconds, then stop(),
// stopPlayingNotes() and one more cycle. No key is struck while it sounds, and none sounds at
// the end. A loop is never shorter than two buffers: a beat at 240 is 11,025 frames.
TEST_F(AnyBuffers, ALoopedFileEditedWhilePlayingStrikesNoKeyTwiceAndLeavesNoneSounding)
{
    constexpr std::array<AUAudioFrameCount, 4> fixedSizes{64, 512, 1000, 4096};
    constexpr int runsPerKind = 40;
    constexpr std::int64_t framesPerRun = 6 * 44100;
    constexpr double changesPerRun = 15;
    RunFaults faults;
    for (int run = 0; run < 5 * runsPerKind; ++run) {
        const std::size_t kind = std::size_t(run % 5); // 4: random sizes
        std::mt19937 random{std::uint32_t(run)};
        const auto size = [&] {
            return kind < 4 ? fixedSizes[kind] : AUAudioFrameCount(1 + random() % 4096);
        };
        const auto someLength = [&] { return 1.0 + 0.25 * double(random() % 29); };
        const auto someTempo = [&] { return 60.0 + double(random() % 181); };
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        restart();
        addFileLikeNotes(*kernel, random);
        kernel->length = someLength();
        kernel->setTempo(someTempo());
        startFromTheTop();
        AUAudioFrameCount n = size();
        for (std::int64_t played = 0; played < framesPerRun; played += n) {
            const AUAudioFrameCount next = size();
            cycle(n, next);
            if (chance(random) < changesPerRun * double(n) / double(framesPerRun)) {
                if (random() % 2 == 0) {
                    kernel->length = someLength();
                } else {
                    kernel->setTempo(someTempo());
                }
            }
            n = next;
        }
        stopAll(n);
        faults.take(run, received);
    }
    EXPECT_EQ(faults.told, std::vector<std::string>{}) << faults.summary();
}

// ---- one stretch of time after another ----

// The smallest of each way a jump served two stretches over the same frames, or hid itself:
// each row plays the kernel into the instrument, then stop(), stopPlayingNotes() and one more
// cycle. No key is struck while it sounds, none is left sounding, and the row's key sounds as
// often as the row says.
struct JumpCase {
    const char *label;
    std::function<void(AnyBuffers &)> run;
    int key;
    std::size_t noteOns;
    AUAudioFrameCount last; // the size of the cycle that stops
};

TEST_F(AnyBuffers, AJumpStartsWhereWhatWentOutEnds)
{
    const auto pastTheEndAtTempo = [](double tempo, bool startedAgain = false) {
        return [tempo, startedAgain](AnyBuffers &f) {
            f.kernel->loopEnabled = false;
            f.kernel->length = 1;
            f.kernel->addMIDINote(60, 90, 0.25, 0.1);
            f.startFromTheTop();
            for (int k = 0; k < 44; ++k) { // the position passes the end, 22,050, at 22,528
                f.cycle(512, 512);
            }
            f.kernel->setTempo(tempo);
            for (int start = 0; start < (startedAgain ? 3 : 1); ++start) {
                if (startedAgain) {
                    f.kernel->start();
                }
                for (int k = 0; k < 60; ++k) {
                    f.cycle(512, 512);
                }
                EXPECT_FALSE(f.kernel->started.load()) << "at the end";
            }
        };
    };
    const std::vector<JumpCase> cases{
        // Cycles of 4,096 served key 67's note-on at 9,000 and past it to 12,288; the seek's
        // cycle of 64 started its stretch at 8,256, striking the key again before 9,000.
        {"a seek where the buffer shrinks",
         [](AnyBuffers &f) {
             f.kernel->addMIDIEvent(0x90, 67, 90, 0.1);
             f.kernel->addMIDIEvent(0x80, 67, 0, 0.3);
             f.kernel->addMIDIEvent(0x90, 67, 90, beatOf(9000));
             f.startFromTheTop();
             f.cycle(4096, 4096);
             f.cycle(4096, 4096);
             f.cycle(4096, 64);
             f.kernel->seekTo(0.1);
             f.cycle(64, 64);
         },
         67, 3, 64},
        // Three beats (66,150 frames) in cycles of 4,096: the window of the cycle at 65,536
        // served past the end as a track that does not loop, which sounds nothing there (key 60
        // at beat 3.05 stays silent).
        {"looping switched on after a window served past the loop end",
         [](AnyBuffers &f) {
             f.kernel->length = 3;
             f.kernel->addMIDIEvent(0x90, 60, 90, 0.5);
             f.kernel->addMIDIEvent(0x80, 60, 0, 1.0);
             f.kernel->addMIDIEvent(0x90, 60, 90, 3.05);
             f.kernel->addMIDIEvent(0x80, 60, 0, 3.5);
             f.startFromTheTop();
             for (int k = 0; k < 16; ++k) {
                 f.cycle(4096, 4096);
             }
             f.kernel->loopEnabled = false;
             f.cycle(4096, 4096);
             f.kernel->loopEnabled = true;
             for (int k = 0; k < 6; ++k) { // past beat 0.5 of the next pass, 77,175
                 f.cycle(4096, 4096);
             }
         },
         60, 2, 4096},
        // At beat 2.8, key 62 sounding since 2.5, the loop becomes two beats: the place moves to
        // 0.8, before the key's note-on at beat 1. The tempo set again as it was hid the move.
        {"a length then the same tempo",
         [](AnyBuffers &f) {
             f.kernel->addMIDIEvent(0x90, 62, 90, 1.0);
             f.kernel->addMIDIEvent(0x80, 62, 0, 1.4);
             f.kernel->addMIDIEvent(0x90, 62, 90, 2.5);
             f.kernel->addMIDIEvent(0x80, 62, 0, 3.5);
             f.startFromTheTop();
             for (int k = 0; k < 121; ++k) {
                 f.cycle(512, 512);
             }
             f.kernel->length = 2;
             f.kernel->setTempo(f.kernel->tempo());
             for (int k = 0; k < 20; ++k) { // past beat 1.4 of the new loop
                 f.cycle(512, 512);
             }
         },
         62, 3, 512},
        // At 60 beats a minute in cycles of 4,096, key 50's note-on at beat 0.5 went out and the
        // track passed it; four times faster, the track stands before it again, served ahead to
        // where the windows reached. A stop and a start there owe nothing already played.
        {"a stop and a start after a faster tempo",
         [](AnyBuffers &f) {
             f.kernel->setTempo(60);
             f.kernel->addMIDIEvent(0x90, 50, 90, 0.5);
             f.kernel->addMIDIEvent(0x80, 50, 0, 1.5);
             f.startFromTheTop();
             for (int k = 0; k < 7; ++k) { // the last stands at 24,576, past 22,050
                 f.cycle(4096, k < 6 ? 4096 : 64);
             }
             f.kernel->setTempo(240);
             f.cycle(64, 64);
             f.kernel->stop();
             f.kernel->start();
             for (int k = 0; k < 200; ++k) {
                 f.cycle(64, 64);
             }
         },
         50, 1, 64},
        // A beat's loop that does not loop, served past its end (key 52 at beat 1.1 silent there),
        // then looping on: the next pass starts where what went out ends, its beat 0.1 the
        // second strike. A stop and a start there owe nothing of the stretch before the jump.
        {"a stop and a start after looping switched on",
         [](AnyBuffers &f) {
             f.kernel->loopEnabled = false;
             f.kernel->length = 1;
             f.kernel->addMIDIEvent(0x90, 52, 90, 0.1);
             f.kernel->addMIDIEvent(0x80, 52, 0, 0.3);
             f.kernel->addMIDIEvent(0x90, 52, 90, 1.1);
             f.kernel->addMIDIEvent(0x80, 52, 0, 1.3);
             f.startFromTheTop();
             for (int k = 0; k < 6; ++k) { // the last serves 20,480 to 24,576, past the end
                 f.cycle(4096, k < 5 ? 4096 : 64);
             }
             f.kernel->loopEnabled = true;
             f.cycle(64, 64);
             f.kernel->stop();
             f.kernel->start();
             f.cycle(64, 4096);
             for (int k = 0; k < 3; ++k) {
                 f.cycle(4096, 4096);
             }
         },
         52, 2, 4096},
        // A beat's track that does not loop stands just past its end, which no cycle has seen
        // yet, when a longer length and a new tempo come in one gap: it goes on from there, and
        // does not play its first beat again.
        {"a longer length and a new tempo just past the end of a track that does not loop",
         [](AnyBuffers &f) {
             f.kernel->loopEnabled = false;
             f.kernel->length = 1;
             f.kernel->addMIDINote(60, 90, 0.25, 0.1);
             f.startFromTheTop();
             while (f.kernel->positionInSamples.load() < 22050) {
                 f.cycle(512, 512);
             }
             ASSERT_TRUE(f.kernel->started.load());
             f.kernel->length = 2;
             f.kernel->setTempo(100);
             for (int k = 0; k < 100; ++k) {
                 f.cycle(512, 512);
             }
         },
         60, 1, 512},
        // Cycles of 4,096 served to 20,480 when the loop becomes 18,000 frames: the added note
        // the last window struck past the new end, at 18,100 and a beat long, is of a stretch
        // no pass plays, and ends there; key 64 comes again at beat 0.05 of the pass after.
        {"a length whose end lands inside the stretch served, past an added note struck there",
         [](AnyBuffers &f) {
             f.kernel->addMIDINote(64, 90, 0.05, 0.1);
             f.kernel->addMIDINote(64, 90, beatOf(18100), 1.0);
             f.startFromTheTop();
             for (int k = 0; k < 5; ++k) {
                 f.cycle(4096, 4096);
             }
             f.kernel->length = beatOf(18000);
             for (int k = 0; k < 6; ++k) {
                 f.cycle(4096, 4096);
             }
         },
         64, 3, 4096},
        // A track that does not loop, past its end when the tempo is set: it stays ended.
        {"the same tempo past the end of a track that does not loop", pastTheEndAtTempo(120), 60, 1, 512},
        {"another tempo past the end of a track that does not loop", pastTheEndAtTempo(100), 60, 1, 512},
        {"another tempo past the end of a track that does not loop, started again",
         pastTheEndAtTempo(100, true), 60, 1, 512},
        // Three beats (66,150 frames) in cycles of 512: the window at 66,048 ran past the loop
        // end while an added note struck at beat 2.99 (65,929), just behind where the track
        // stands, sounds on. Looping switched off in the gap of a stop and a start: the start
        // owes nothing from before the jump, that note least of all.
        {"looping switched off in the gap of a stop and a start",
         [](AnyBuffers &f) {
             f.kernel->length = 3;
             f.kernel->addMIDINote(70, 90, beatOf(65929), 0.5);
             f.startFromTheTop();
             for (int k = 0; k < 129; ++k) {
                 f.cycle(512, 512);
             }
             f.kernel->stop();
             f.kernel->loopEnabled = false;
             f.kernel->start();
             for (int k = 0; k < 4; ++k) {
                 f.cycle(512, 512);
             }
         },
         70, 1, 512},
    };
    for (const JumpCase &c : cases) {
        restart();
        c.run(*this);
        stopAll(c.last);
        EXPECT_EQ(noteOnsOf(c.key), c.noteOns) << c.label;
        expectEveryKeyStruckOnceAndEnded(c.label);
    }
}

// Eight notes 1,378 frames apart, each 1,000 long (keys 60 to 67, as note-on and note-off
// events), three cycles of 4,096 frames (four for the length), then a jump to where the first
// lies, then cycles of 64 (the buffer shrinks) or of 4,096. What went out ends at frame
// 3 × 4,096: the eight notes follow from there, each at its distance from the place jumped to
// and its own length, none piled onto one frame, and the note sounding from before (key 80, an
// added note) ends there;
// so for a seek, a rewind, playFromStart, playAfterDelay (the first note the delay later), a
// length that moves the place in the loop, and looping switched on where the last window ran
// past the loop end (the next pass starts there).
struct WholeJump {
    const char *label;
    std::int64_t first; // the first note's sample
    std::function<void(AnyBuffers &)> arrange, jump;
    std::int64_t delay = 0; // frames from the stretch's start to the first note
    int cycles = 3;         // of 4,096 before the jump
};

TEST_F(AnyBuffers, AJumpMovesItsStretchWhole)
{
    constexpr std::int64_t apart = 1378, held = 1000;
    const std::vector<WholeJump> cases{
        {"a seek", 22050, nullptr, [](AnyBuffers &f) { f.kernel->seekTo(1.0); }},
        {"a rewind", 0, nullptr, [](AnyBuffers &f) { f.kernel->rewind(); }},
        {"playFromStart", 0, nullptr, [](AnyBuffers &f) { f.startFromTheTop(); }},
        {"playAfterDelay", 0, nullptr,
         [](AnyBuffers &f) {
             f.kernel->seekTo(-0.25);
             f.kernel->start();
         },
         5512},
        // Standing at 12,288 after four cycles, a loop of 12,188 frames puts the place at 100.
        {"a length that moves the place", 100, nullptr,
         [](AnyBuffers &f) { f.kernel->length = (12188 + 0.5) / 22050; }, 0, 4},
        // A track of 12,000 frames that does not loop: the third window served past its end.
        {"looping switched on past the loop end", 0,
         [](AnyBuffers &f) {
             f.kernel->loopEnabled = false;
             f.kernel->length = (12000 + 0.5) / 22050;
         },
         [](AnyBuffers &f) { f.kernel->loopEnabled = true; }},
    };
    for (const WholeJump &c : cases) {
        for (const AUAudioFrameCount after : {64u, 4096u}) {
            const std::int64_t wentOut = c.cycles * 4096;
            restart();
            kernel->length = 16;
            if (c.arrange) {
                c.arrange(*this);
            }
            for (int k = 0; k < 8; ++k) {
                kernel->addMIDIEvent(0x90, std::uint8_t(60 + k), 90, beatOf(c.first + k * apart));
                kernel->addMIDIEvent(0x80, std::uint8_t(60 + k), 0, beatOf(c.first + k * apart + held));
            }
            if (!c.arrange) { // a track that does not loop ends it at its own end
                kernel->addMIDINote(80, 90, beatOf(wentOut - 788), beatOf(4000));
            }
            startFromTheTop();
            for (int k = 0; k < c.cycles; ++k) {
                cycle(4096, k < c.cycles - 1 ? 4096 : after);
            }
            c.jump(*this);
            while (at < wentOut + c.delay + 8 * apart + held) {
                cycle(after, after);
            }
            stopAll(after);
            const std::string what = std::string(c.label) + ", then buffers of " + std::to_string(after);
            std::vector<Sounded> expected, got;
            for (const Sounded &n : soundedFrom(wentOut)) {
                if (n.key >= 60 && n.key < 68 && n.on < wentOut + c.delay + 8 * apart) { // not the next pass
                    got.push_back(n);
                }
            }
            for (int k = 0; k < 8; ++k) {
                const std::int64_t on = wentOut + c.delay + k * apart;
                expected.push_back({0, 60 + k, 90, on, on + held});
            }
            ASSERT_EQ(got.size(), expected.size()) << what;
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(std::tie(got[k].key, got[k].on, got[k].off),
                          std::tie(expected[k].key, expected[k].on, expected[k].off))
                    << what << ": note " << k;
            }
            if (!c.arrange) {
                const auto sounding = soundedFrom(0);
                const auto before = std::find_if(sounding.begin(), sounding.end(),
                                                 [](const Sounded &n) { return n.key == 80; });
                ASSERT_NE(before, sounding.end()) << what;
                EXPECT_EQ(before->off, wentOut) << what << ": the note sounding at the jump";
            }
            expectEveryKeyStruckOnceAndEnded(what);
        }
    }
}

// A track that does not loop stands at its end once it has ended, in samples of the tempo it
// ended at. Started again past any tempo, length or looping set since, it goes on from there:
// a two-beat track ended at 120 (at beat 2.04), at 60 and looping, stands at beat 0.04 of the
// next pass, give or take the buffer that served it; and a three-beat loop at 159 beats a
// minute, looping switched off (it ends at once), then a length, a tempo and a start, then
// looping on and a start, strikes no key twice.
TEST_F(AnyBuffers, AnEndedTrackGoesOnFromWhereItStands)
{
    {
        kernel->loopEnabled = false;
        kernel->length = 2;
        kernel->addMIDINote(64, 90, 0.5, 0.25);
        startFromTheTop();
        while (kernel->started.load()) {
            cycle(4096, 4096);
        }
        const double stood = kernel->currentPosition(); // wrapped into the loop
        ASSERT_NEAR(stood, double(11 * 4096 - 44100) / 22050, 1e-9);
        kernel->setTempo(60);
        kernel->start();
        cycle(4096, 4096);
        EXPECT_FALSE(kernel->started.load()) << "still at its end";
        kernel->loopEnabled = true;
        kernel->start();
        cycle(4096, 4096);
        EXPECT_NEAR(kernel->currentPosition(), stood, 4096.0 / 44100) << "one cycle on at 60 beats a minute";
        for (int k = 0; k < 8; ++k) {
            cycle(4096, 4096);
        }
        stopAll(4096);
        EXPECT_EQ(noteOnsOf(64), 2u) << "once before the end, once in the next pass";
    }
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        restart();
        std::mt19937 random(seed);
        addFileLikeNotes(*kernel, random);
        kernel->length = 3;
        kernel->setTempo(159);
        startFromTheTop();
        const auto cycles = [this](int count) {
            for (int k = 0; k < count; ++k) {
                cycle(4096, 4096);
            }
        };
        cycles(87);
        kernel->loopEnabled = false;
        cycles(3);
        kernel->length = 2;
        kernel->setTempo(191);
        kernel->start();
        cycles(3);
        kernel->loopEnabled = true;
        kernel->start();
        cycles(20);
        stopAll(4096);
        expectEveryKeyStruckOnceAndEnded(std::string("material ") + std::to_string(seed));
    }
}

// Muted (seqEnabled false) while a note-on event's note and an added note sound, the track
// sends no note-on and no other event, but still ends both notes: when their ends fall due,
// at the loop end, at a seek, and at stopPlayingNotes. It ends only what it struck.
struct MutedEnding {
    const char *label;
    double length;                            // of the loop
    std::function<void(AnyBuffers &)> ending; // once muted
};

TEST_F(AnyBuffers, AMutedTrackStillEndsTheNotesItBegan)
{
    const std::vector<MutedEnding> cases{
        {"when due", 16, nullptr},
        {"at the loop end", 2, nullptr},
        {"at a seek", 16, [](AnyBuffers &f) { f.kernel->seekTo(0.25); }},
        {"at stopPlayingNotes", 16,
         [](AnyBuffers &f) {
             f.kernel->stop();
             f.kernel->stopPlayingNotes();
         }},
    };
    for (const MutedEnding &c : cases) {
        restart();
        kernel->length = c.length;
        kernel->addMIDIEvent(0x90, 60, 90, 0.5);
        kernel->addMIDIEvent(0x80, 60, 0, 3.0);
        kernel->addMIDINote(62, 90, 0.5, 2.5);
        kernel->addMIDIEvent(0xB0, 7, 99, 1.5);
        kernel->addMIDINote(64, 90, 1.5, 0.25);
        startFromTheTop();
        for (int k = 0; k < 30; ++k) { // past beat 0.5
            cycle(512, 512);
        }
        ASSERT_EQ(noteOnsOf(60) + noteOnsOf(62), 2u);
        const std::size_t muted = received.size();
        kernel->seqEnabled = false;
        if (c.ending) {
            cycle(512, 512);
            c.ending(*this);
        }
        for (int k = 0; k < 200; ++k) { // past beat 3, and the loop end at 2
            cycle(512, 512);
        }
        std::vector<Delivery> after(received.begin() + std::ptrdiff_t(muted), received.end());
        std::vector<int> ended;
        for (const Delivery &d : after) {
            EXPECT_EQ(d.status & 0xF0, 0x80) << c.label << ": only note-offs while muted, not " << d;
            ended.push_back(d.data1);
        }
        std::sort(ended.begin(), ended.end());
        EXPECT_EQ(ended, (std::vector<int>{60, 62})) << c.label << ": one ending each";
        EXPECT_EQ(Keys(received).sounding, (std::map<std::pair<int, int>, std::size_t>{})) << c.label;
    }
}

// ---- every start, every pass ----

// Notes as they should sound: key, note-on frame, note-off frame.
using Placed = std::tuple<int, std::int64_t, std::int64_t>;

std::vector<Placed> placed(const std::vector<AnyBuffers::Sounded> &sounded)
{
    std::vector<Placed> notes;
    for (const AnyBuffers::Sounded &n : sounded) {
        notes.emplace_back(n.key, n.on, n.off);
    }
    return notes;
}

// A start from a stand moves its stretch whole, as a jump while playing does: the place started
// from plays at the next buffer's first frame (a playAfterDelay's delay later, even a delay of a
// frame), and every note after it at its distance and for its length. Eight notes 1,378 frames
// apart and 1,000 long, as note-on and note-off events, in a 16-beat loop.
struct StandStart {
    const char *label;
    std::function<std::int64_t(AUAudioFrameCount)> notesAt; // the first note's sample
    /// Leaves the track started from a stand; the sample of the place it starts from.
    std::function<std::int64_t(AnyBuffers &, AUAudioFrameCount)> start;
};

TEST_F(AnyBuffers, AStartFromAStandMovesItsStretchWhole)
{
    constexpr std::int64_t apart = 1378, held = 1000;
    const auto fromZero = [](AUAudioFrameCount) { return std::int64_t(0); };
    const auto afterDelay = [](std::int64_t frames) {
        return [frames](AnyBuffers &f, AUAudioFrameCount) {
            f.kernel->seekTo(-beatOf(frames)); // the position lands `frames` before 0
            f.kernel->start();
            return -frames;
        };
    };
    // A one-beat track that does not loop stands, once ended, at the first cycle's start at or
    // past 22,050.
    const auto endedAt = [](AUAudioFrameCount size) { return (22050 + size - 1) / size * size; };
    const std::vector<StandStart> cases{
        {"the first play", fromZero,
         [](AnyBuffers &f, AUAudioFrameCount) {
             f.kernel->start();
             return std::int64_t(0);
         }},
        {"playFromStart", fromZero,
         [](AnyBuffers &f, AUAudioFrameCount) {
             f.startFromTheTop();
             return std::int64_t(0);
         }},
        {"playAfterDelay of 0 frames", fromZero, afterDelay(0)},
        {"playAfterDelay of 1 frame", fromZero, afterDelay(1)},
        {"playAfterDelay of 100 frames", fromZero, afterDelay(100)},
        {"playAfterDelay of a quarter beat", fromZero, afterDelay(5512)},
        {"a seek and a start after a stop longer than what went out", fromZero,
         [](AnyBuffers &f, AUAudioFrameCount size) {
             f.startFromTheTop();
             for (int k = 0; k < 3; ++k) {
                 f.cycle(size, size);
             }
             f.kernel->stop();
             f.kernel->stopPlayingNotes();
             for (int k = 0; k < 3; ++k) {
                 f.cycle(size, size);
             }
             f.kernel->seekTo(0);
             f.kernel->start();
             return std::int64_t(0);
         }},
        {"an ended track started again", endedAt,
         [endedAt](AnyBuffers &f, AUAudioFrameCount size) {
             f.kernel->loopEnabled = false;
             f.kernel->length = 1;
             f.startFromTheTop();
             while (f.kernel->started.load()) {
                 f.cycle(size, size);
             }
             EXPECT_EQ(f.kernel->positionInSamples.load(), endedAt(size));
             f.kernel->length = 16;
             f.kernel->start();
             return endedAt(size);
         }},
    };
    for (const StandStart &c : cases) {
        for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
            restart();
            kernel->length = 16;
            const std::int64_t first = c.notesAt(size);
            for (int k = 0; k < 8; ++k) {
                kernel->addMIDIEvent(0x90, std::uint8_t(60 + k), 90, beatOf(first + k * apart));
                kernel->addMIDIEvent(0x80, std::uint8_t(60 + k), 0, beatOf(first + k * apart + held));
            }
            const std::int64_t place = c.start(*this, size);
            const std::int64_t from = at;
            while (at < from + first - place + 8 * apart + held) {
                cycle(size, size);
            }
            stopAll(size);
            std::vector<Placed> expected;
            for (int k = 0; k < 8; ++k) {
                const std::int64_t on = from + first - place + k * apart;
                expected.emplace_back(60 + k, on, on + held);
            }
            EXPECT_EQ(placed(soundedFrom(from)), expected) << c.label << ", buffers of " << size;
        }
    }
}

// A stand that outlasts what went out leaves nothing waiting behind it: the start from it plays
// at the next buffer's first frame, and a seek in the cycle after where that start's window
// ended, not a stand's buffer later. Cycles of 4,096, a stand of one (stopped, or ended as a
// track of 1.5 beats that does not loop), then a start from the top and a seek to beat 1 in
// cycles of 64: key 60 (beat 0) sounds from the start's frame to the seek's, 64 frames on,
// where key 62 (beat 1) sounds for its length.
struct StandOutlasted {
    const char *label;
    std::function<void(AnyBuffers &)> stand; // ends with the stand's cycle, before cycles of 64
};

TEST_F(AnyBuffers, ASeekAfterAStartFromAStandStartsWhereTheStartsWindowEnded)
{
    constexpr std::int64_t held = 1000;
    const std::vector<StandOutlasted> cases{
        {"stopped",
         [](AnyBuffers &f) {
             f.startFromTheTop();
             for (int k = 0; k < 3; ++k) {
                 f.cycle(4096, 4096);
             }
             f.kernel->stop();
             f.kernel->stopPlayingNotes();
             f.cycle(4096, 64);
         }},
        {"ended at its end",
         [](AnyBuffers &f) {
             f.kernel->loopEnabled = false;
             f.kernel->length = 1.5;
             f.startFromTheTop();
             for (int k = 0; k < 11; ++k) { // the last finds it past its end, 33,075
                 f.cycle(4096, k < 10 ? 4096 : 64);
             }
             EXPECT_FALSE(f.kernel->started.load()) << "at the end";
         }},
    };
    for (const StandOutlasted &c : cases) {
        restart();
        kernel->addMIDINote(60, 90, 0.0, 0.5);
        kernel->addMIDINote(62, 90, 1.0, (double(held) + 0.5) / 22050);
        c.stand(*this);
        const std::int64_t from = at;
        startFromTheTop();
        cycle(64, 64);
        kernel->seekTo(1.0);
        while (at < from + 64 + 2 * held) {
            cycle(64, 64);
        }
        stopAll(64);
        EXPECT_EQ(placed(soundedFrom(from)),
                  (std::vector<Placed>{{60, from, from + 64}, {62, from + 64, from + 64 + held}}))
            << c.label;
    }
}

// A tempo change goes on from the beat served up to, counted in the pass it lies in. A beat's
// loop at 333 beats a minute lasts 7,945 frames (of 7,945.9), and two windows of 4,096 from the
// top serve to frame 8,192: 247 frames into the second pass. At 3 beats a minute that beat lies
// 27,416 frames into a pass; counted from the first pass instead, the old loop's part of a
// frame would grow a hundredfold and put it 104 frames earlier. Each note of the second pass
// sounds once and for its length: those before that beat where the old tempo put them, those
// after it at their distance from it at the new tempo, from frame 8,192. So for the tempo
// changed while playing, stopped and started in the same gap, and where the buffers shrink.
struct PassServedInto {
    const char *label;
    AUAudioFrameCount after; // the buffers from the change on
    bool stopped;            // and started again with the change
};

TEST_F(AnyBuffers, ATempoChangeGoesOnFromTheBeatServedInThePassItLiesIn)
{
    constexpr double before = 333, after = 3, held = 0.002;
    constexpr std::int64_t loop = 7945, served = 2 * 4096;
    const double oldFrames = 60 * 44100 / before, newFrames = 60 * 44100 / after; // a beat
    const double servedBeat = double(served - loop) / oldFrames;
    const std::vector<double> beats{0.0305, 0.03105, 0.035, 0.04, 0.05}; // two before it
    for (const PassServedInto &c : {PassServedInto{"playing", 4096, false},
                                    PassServedInto{"stopped and started", 4096, true},
                                    PassServedInto{"where the buffers shrink", 64, false}}) {
        restart();
        kernel->length = 1;
        kernel->setTempo(before);
        for (std::size_t k = 0; k < beats.size(); ++k) {
            kernel->addMIDINote(std::uint8_t(60 + k), 90, beats[k], held);
        }
        startFromTheTop();
        cycle(4096, 4096);
        cycle(4096, c.after);
        if (c.stopped) {
            kernel->stop();
        }
        kernel->setTempo(after);
        if (c.stopped) {
            kernel->start();
        }
        while (at < served + std::int64_t(0.03 * newFrames)) {
            cycle(c.after, c.after);
        }
        stopAll(c.after);
        const auto newFrame = [&](double beat) {
            return served + std::int64_t(std::llround((beat - servedBeat) * newFrames));
        };
        std::vector<Placed> expected;
        for (std::size_t k = 0; k < beats.size(); ++k) {
            const std::int64_t on =
                beats[k] < servedBeat ? loop + std::int64_t(beats[k] * oldFrames) : newFrame(beats[k]);
            expected.emplace_back(60 + int(k), on, newFrame(beats[k] + held));
        }
        // A beat and a place each cut to whole frames: a frame either way is the same frame.
        std::vector<Placed> got = placed(soundedFrom(loop));
        for (std::size_t k = 0; k < std::min(got.size(), expected.size()); ++k) {
            auto &[key, on, off] = got[k];
            const auto &[wantedKey, wantedOn, wantedOff] = expected[k];
            on = std::abs(on - wantedOn) <= 1 ? wantedOn : on;
            off = std::abs(off - wantedOff) <= 1 ? wantedOff : off;
        }
        EXPECT_EQ(got, expected) << c.label;
        EXPECT_EQ(Keys(received).struckAgain, std::vector<std::string>{}) << c.label;
    }
}

// A start after a stop owes what the windows before it passed and did not send, and nothing
// before where they began. A seek at 180 beats a minute to frame 14,701 of a 4-beat loop, with
// a note 0.3 frame before it, which no window passes; then a stop and a start at 120 beats a
// minute in one gap, which puts that note and that frame on frames 22,051.05 and 22,051.5 of
// the new tempo. The note stays silent till the next pass; one added while stopped on the
// frame sought, which a window passed, sounds once. So for a seek from a stand, and for one
// whose stretch begins where what went out still ends.
struct OwedFromASeek {
    const char *label;
    void (*seek)(AnyBuffers &, double beat);
};

TEST_F(AnyBuffers, AStartAtANewTempoOwesNothingBeforeWhereTheWindowsBegan)
{
    const double sought = 14701.5 / 14700, before = 14700.7 / 14700; // beats, at 180
    for (const OwedFromASeek &c :
         {OwedFromASeek{"from a stand",
                        [](AnyBuffers &f, double beat) {
                            f.kernel->seekTo(beat);
                            f.kernel->start();
                            f.cycle(512, 512);
                        }},
          OwedFromASeek{"where what went out still ends", [](AnyBuffers &f, double beat) {
                            f.startFromTheTop();
                            f.cycle(4096, 4096);
                            f.cycle(4096, 64);
                            f.kernel->seekTo(beat);
                            f.cycle(64, 64);
                        }}}) {
        restart();
        kernel->setTempo(180);
        kernel->addMIDINote(61, 90, before, 0.01);
        c.seek(*this, sought);
        ASSERT_EQ(noteOnsOf(61), 0u) << c.label;
        kernel->stop();
        kernel->addMIDINote(62, 90, sought, 0.01);
        kernel->setTempo(120);
        kernel->start();
        const std::int64_t started = at;
        cycle(64, 512);
        while (at < started + 44100) { // well inside the pass
            cycle(512, 512);
        }
        stopAll(512);
        EXPECT_EQ(noteOnsOf(61), 0u) << c.label;
        EXPECT_EQ(noteOnsOf(62), 1u) << c.label;
    }
}

// What went out waits with a stop's stand only while it still goes out: a jump that starts at
// the next buffer's first frame, all of it gone out, leaves its own window where what went out
// ends. Cycles of 4,096 serve to frame 8,192, a stand of 4,096 begins before it, and a seek and
// a start in a cycle of 64 play beat 0.5 at 8,256; the next jump, in the next gap, plays beat 1
// at 8,320, where that window ended, and ends the note of beat 0.5 there. So for a seek while
// playing, and for a stop, a seek and a start.
struct JumpAfterAStand {
    const char *label;
    void (*jump)(SXSequencerEngineDSPKernel &);
};

TEST_F(AnyBuffers, AJumpAfterAStandPastWhatWentOutLeavesItsWindowWhereWhatWentOutEnds)
{
    const std::vector<JumpAfterAStand> cases{
        {"a seek", [](SXSequencerEngineDSPKernel &k) { k.seekTo(1.0); }},
        {"a stop, a seek and a start",
         [](SXSequencerEngineDSPKernel &k) {
             k.stop();
             k.seekTo(1.0);
             k.start();
         }},
    };
    for (const JumpAfterAStand &c : cases) {
        restart();
        kernel->addMIDINote(60, 90, 0.5, 0.5);
        kernel->addMIDINote(61, 90, 1.0, 0.1);
        startFromTheTop();
        cycle(4096, 4096);
        cycle(4096, 4096);
        kernel->stop();
        cycle(4096, 64);
        kernel->seekTo(0.5);
        kernel->start();
        cycle(64, 64);
        c.jump(*kernel);
        for (int k = 0; k < 40; ++k) {
            cycle(64, 64);
        }
        stopAll(64);
        EXPECT_EQ(placed(soundedFrom(0)), (std::vector<Placed>{{60, 8256, 8320}, {61, 8320, 8320 + 2205}}))
            << c.label;
    }
}

// Every pass of a loop plays, however short the loop against the buffer: each note at its
// frame in every pass, from the first play. A beat's loop at 999 beats a minute (2,648 frames)
// with a note every quarter beat, and a loop of one buffer and a frame with a note on its start.
struct ShortLoop {
    const char *label;
    double tempo;
    std::function<double(AUAudioFrameCount)> length; // beats
    std::vector<double> notes;                       // beats, each a key from 60 on
    double held;                                     // beats
};

TEST_F(AnyBuffers, EveryPassOfAShortLoopPlays)
{
    const std::vector<ShortLoop> cases{
        {"a beat at 999 beats a minute",
         999,
         [](AUAudioFrameCount) { return 1.0; },
         {0, 0.25, 0.5, 0.75},
         0.1},
        {"a buffer and a frame",
         120,
         [](AUAudioFrameCount size) { return beatOf(size + 1); },
         {0},
         beatOf(10)},
    };
    for (const ShortLoop &c : cases) {
        for (const AUAudioFrameCount size : {64u, 512u, 2048u, 4096u}) {
            restart();
            kernel->setTempo(c.tempo);
            kernel->length = c.length(size);
            for (std::size_t i = 0; i < c.notes.size(); ++i) {
                kernel->addMIDINote(std::uint8_t(60 + i), 90, c.notes[i], c.held);
            }
            const auto samples = [&c](double beat) { return NoteLengths::samplesOf(beat, c.tempo); };
            const std::int64_t loop = samples(kernel->length.load());
            const std::int64_t passes = std::max<std::int64_t>(41, 44100 / loop);
            startFromTheTop();
            while (at < passes * loop + 4 * std::int64_t(size)) {
                cycle(size, size);
            }
            stopAll(size);
            std::vector<Placed> expected;
            for (std::int64_t pass = 0; pass < passes; ++pass) {
                for (std::size_t i = 0; i < c.notes.size(); ++i) {
                    const std::int64_t on = pass * loop + samples(c.notes[i]);
                    expected.emplace_back(int(60 + i), on, pass * loop + samples(c.notes[i] + c.held));
                }
            }
            auto got = placed(soundedFrom(0));
            got.resize(std::min(got.size(), expected.size()));
            EXPECT_EQ(got, expected) << c.label << ", buffers of " << size;
        }
    }
}

// A buffer larger than the one before has its part no window reached served late, on the next
// buffer's first frame; there the notes of one key still go out in time order, this pass before
// the next. A beat's loop, key 60 struck short at beat 0.95 and long at beat 0 (the next pass
// when the late part takes in the loop end), listed either way round.
TEST_F(AnyBuffers, AGrownBufferSendsTheNotesItServesLateInTheirOrder)
{
    for (const bool longFirst : {true, false}) {
        for (const AUAudioFrameCount size : {64u, 512u, 1000u}) {
            restart();
            kernel->length = 1.0;
            const auto addLong = [&] { kernel->addMIDINote(60, 1, 0.0, 0.5); };
            const auto addShort = [&] { kernel->addMIDINote(60, 2, 0.95, 0.03); };
            if (longFirst) {
                addLong();
                addShort();
            } else {
                addShort();
                addLong();
            }
            startFromTheTop();
            cycle(size, size);
            while (kernel->positionInSamples.load() <= 22050 - std::int64_t(kLargest)) {
                cycle(size, size);
            }
            const std::int64_t late = at;
            cycle(kLargest, kLargest); // serves both late, 0.95 and the next pass's 0
            stopAll(kLargest);
            const std::string label =
                std::string(longFirst ? "long note listed first" : "short note listed first") + ", buffers of " +
                std::to_string(size);
            EXPECT_EQ(Keys(received).struckAgain, std::vector<std::string>{}) << label;
            const auto notes = soundedFrom(late);
            ASSERT_GE(notes.size(), 2u) << label;
            EXPECT_EQ(notes[0].velocity, 2) << label;
            EXPECT_EQ(notes[1].velocity, 1) << label;
            EXPECT_EQ(notes[0].on, late) << label;
            EXPECT_EQ(notes[1].on, late) << label;
        }
    }
}

// A track that does not loop sounds nothing at or past its length: a beat's track with a note
// every 1/16 beat to beat 1.5 plays the sixteen before beat 1, each at its frame.
TEST_F(AnyBuffers, NothingAtOrPastTheLengthOfATrackThatDoesNotLoopSounds)
{
    for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
        restart();
        kernel->loopEnabled = false;
        kernel->length = 1;
        for (int k = 0; k < 24; ++k) {
            kernel->addMIDINote(std::uint8_t(60 + k), 90, k / 16.0, 1 / 32.0);
        }
        startFromTheTop();
        while (kernel->started.load()) {
            cycle(size, size);
        }
        for (int k = 0; k < 4; ++k) {
            cycle(size, size);
        }
        stopAll(size);
        std::vector<Placed> expected;
        for (int k = 0; k < 16; ++k) {
            expected.emplace_back(60 + k, NoteLengths::samplesOf(k / 16.0, 120),
                                  NoteLengths::samplesOf(k / 16.0 + 1 / 32.0, 120));
        }
        EXPECT_EQ(placed(soundedFrom(0)), expected) << "buffers of " << size;
    }
}

// A track that does not loop, shortened to inside what went out, stands past its end until
// the next cycle ends it; lengthened again before that, it goes on where it stands, its notes
// on their frames: it does not wrap, as a loop would, into the length it stood past.
TEST_F(AnyBuffers, ATrackThatDoesNotLoopLengthenedPastWhereItStandsGoesOnInPlace)
{
    for (const AUAudioFrameCount n : {512u, 4096u}) {
        restart();
        kernel->loopEnabled = false;
        kernel->length = 8.0;
        const std::int64_t struck = 14 * std::int64_t(n) + n / 3;
        kernel->addMIDINote(60, 90, beatOf(struck), beatOf(n / 8));
        startFromTheTop();
        for (int k = 0; k < 11; ++k) { // served to 11 buffers in, standing at 10
            cycle(n, n);
        }
        kernel->length = beatOf(10 * std::int64_t(n) + n / 4);
        cycle(n, n); // stands past that end
        kernel->length = 8.0;
        for (int k = 0; k < 6; ++k) {
            cycle(n, n);
        }
        EXPECT_TRUE(kernel->started.load());
        EXPECT_EQ(placed(soundedFrom(0)), (std::vector<Placed>{{60, struck, struck + n / 8}}))
            << "buffers of " << n;
    }
}

// What a window of a track that does not loop passed beyond its end is done with, as playing
// on would never send it: lengthened, stopped and started again, the track owes none of it.
TEST_F(AnyBuffers, AStartAfterATrackThatDoesNotLoopWasLengthenedOwesNothingPastItsOldEnd)
{
    for (const AUAudioFrameCount n : {512u, 4096u}) {
        restart();
        kernel->loopEnabled = false;
        kernel->length = beatOf(10 * std::int64_t(n) + n / 4);
        const std::int64_t later = 14 * std::int64_t(n) + n / 3;
        kernel->addMIDINote(60, 90, beatOf(10 * std::int64_t(n) + n / 2), beatOf(n / 8)); // past the end
        kernel->addMIDINote(61, 90, beatOf(later), beatOf(n / 8));
        startFromTheTop();
        for (int k = 0; k < 11; ++k) { // the last passes the end
            cycle(n, n);
        }
        kernel->length = 8.0;
        kernel->stop();
        cycle(n, n);
        kernel->start();
        for (int k = 0; k < 6; ++k) {
            cycle(n, n);
        }
        EXPECT_EQ(placed(soundedFrom(0)), (std::vector<Placed>{{61, later + n, later + n + n / 8}}))
            << "buffers of " << n;
    }
}

// Looping switched off plays the rest of the pass the track is in, in any pass, then ends: a
// two-beat loop with a note every sixth of a beat, switched off at beat 0.5 of the first or the
// third pass.
TEST_F(AnyBuffers, LoopingSwitchedOffPlaysTheRestOfThePassInAnyPass)
{
    constexpr std::int64_t loop = 44100, apart = 3675;
    // At beat 0.5 of the pass, or as soon as the track stands in it: the window before ran past
    // the loop end, the one after lies inside the pass.
    for (const auto &[pass, justIn] : {std::pair{1, false}, {3, false}, {2, true}, {3, true}}) {
        for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
            restart();
            kernel->length = 2;
            for (int k = 0; k < 12; ++k) {
                kernel->addMIDINote(std::uint8_t(60 + k), 90, k / 6.0, 1 / 12.0);
            }
            startFromTheTop();
            while (justIn ? kernel->positionInSamples.load() < (pass - 1) * loop : at < (pass - 1) * loop + 11025) {
                cycle(size, size);
            }
            kernel->loopEnabled = false;
            for (int k = 0; kernel->started.load() && k < 1000; ++k) {
                cycle(size, size);
            }
            stopAll(size);
            std::vector<Placed> expected;
            for (int p = 0; p < pass; ++p) {
                for (int k = 0; k < 12; ++k) {
                    expected.emplace_back(60 + k, p * loop + k * apart, p * loop + k * apart + 1837);
                }
            }
            EXPECT_EQ(placed(soundedFrom(0)), expected) << "switched off in pass " << pass
                                                        << (justIn ? " as it began" : "") << ", buffers of " << size;
        }
    }
}

// A length that wraps the place ends the notes of the stretch it leaves, added notes as well as
// note-on events', before the track plays on from the new place: a two-beat loop, the note at
// beat 0.25 sounding for a beat, the length set to 2.4 at beat 0.5 of the second pass (the place
// moves to beat 0.1). No key is struck while it sounds; the note sounds again from the new place.
TEST_F(AnyBuffers, ALengthThatWrapsThePlaceStrikesNoSoundingKeyAgain)
{
    for (const bool added : {true, false}) {
        for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
            restart();
            kernel->length = 2;
            addNote(added, 60, 100, 0.25, 1.0);
            startFromTheTop();
            while (at < 44100 + 11025) {
                cycle(size, size);
            }
            kernel->length = 2.4;
            while (at < 4 * 88200) {
                cycle(size, size);
            }
            stopAll(size);
            const std::string what = std::string(added ? "an added note" : "a note-on event's note") +
                                     ", buffers of " + std::to_string(size);
            expectEveryKeyStruckOnceAndEnded(what);
            EXPECT_GE(noteOnsOf(60), 4u) << what;
        }
    }
}

// A length that puts the loop end inside the stretch already served ends what that stretch
// struck past the new end, however many lengths came between. An 8-beat loop served past beat 3,
// where key 60 is struck for half a beat; the length set to 7 (nothing past it served), a cycle
// of a frame, then 3: the next pass strikes key 60 at beat 0.25, which the note of beat 3 must
// not still hold.
TEST_F(AnyBuffers, ALoopShortenedPastWhatWasServedAfterAnotherLengthStrikesNoKeyTwice)
{
    for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
        restart();
        kernel->length = 8;
        kernel->addMIDINote(60, 1, 3.0, 0.5);
        kernel->addMIDINote(60, 2, 0.25, 0.1);
        startFromTheTop();
        while (kernel->positionInSamples.load() + std::int64_t(size) <= 3 * 22050) {
            cycle(size, size);
        }
        kernel->length = 7;
        cycle(1, 1);
        kernel->length = 3;
        while (at < 4 * 66150) {
            cycle(size, size);
        }
        stopAll(size);
        const std::string what = "buffers of " + std::to_string(size);
        expectEveryKeyStruckOnceAndEnded(what);
        EXPECT_GE(noteOnsOf(60), 5u) << what;
    }
}

// A loop lengthened to an end that still lies inside the stretch served past the old end: what
// that stretch struck of the next pass ends where what went out ends, though it lies before the
// new end, as no pass plays it there. A 4-beat loop served E frames past its end, key 62 struck
// at E/3 into the next pass for half a beat, the loop lengthened by 2E/3.
TEST_F(AnyBuffers, ALoopLengthenedInsideWhatWasServedPastItsEndEndsWhatThatStruck)
{
    for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
        restart();
        const std::int64_t past = size - 88200 % size; // served past the old end
        kernel->length = 4;
        kernel->addMIDINote(62, 90, beatOf(past / 3), 0.5);
        startFromTheTop();
        while (kernel->positionInSamples.load() + std::int64_t(size) <= 88200) {
            cycle(size, size);
        }
        ASSERT_EQ(kernel->positionInSamples.load() + std::int64_t(size) - 88200, past);
        kernel->length = 4 + beatOf(2 * past / 3);
        while (at < 3 * 88200) {
            cycle(size, size);
        }
        stopAll(size);
        expectEveryKeyStruckOnceAndEnded(std::string("buffers of ") + std::to_string(size));
        const auto notes = soundedFrom(88200);
        ASSERT_FALSE(notes.empty()) << "buffers of " << size;
        EXPECT_EQ(notes.front().on, 88200 + past / 3) << "buffers of " << size;
        EXPECT_EQ(notes.front().off, 88200 + past) << "buffers of " << size;
    }
}

// The stretch served past the loop end belongs to a pass that a longer loop no longer plays
// there: what the new loop holds in it is skipped, playing on or stopped and started again. A
// 4-beat loop served past its end, the length set to 8, then a stop and a start: of key 61,
// struck every 32 frames for 16 from beat 4, none sounds piled on the start's first frame.
TEST_F(AnyBuffers, AStartAfterALoopLengthenedPastWhatWasServedOwesNothingOfTheNewLoop)
{
    for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
        restart();
        kernel->length = 4;
        for (std::int64_t t = 88200; t < 88200 + 8192; t += 32) {
            kernel->addMIDINote(61, 90, beatOf(t), beatOf(16) - beatOf(0));
        }
        startFromTheTop();
        while (kernel->positionInSamples.load() + std::int64_t(size) <= 88200) {
            cycle(size, size);
        }
        kernel->length = 8;
        cycle(1, 1);
        kernel->stop();
        cycle(size, size);
        kernel->start();
        while (at < 6 * 22050) {
            cycle(size, size);
        }
        stopAll(size);
        std::size_t notes = 0;
        for (const Sounded &n : soundedFrom(0)) {
            if (n.key == 61) {
                ++notes;
                EXPECT_NEAR(double(n.off - n.on), 16.0, 1.0) << "buffers of " << size << ", at " << n.on;
            }
        }
        EXPECT_GT(notes, 100u) << "buffers of " << size;
    }
}

// What a track pressed it releases: a sustain, sostenuto or soft pedal down at beat 0.25 and up
// at 1.5 under notes, the track muted at beat 1 (its pedal's release still goes out), stopped
// and its notes stopped, or its notes stopped while it plays. The pedal's next word is a
// release, after the note-offs where the notes were stopped; nothing is left sounding.
struct PedalEnding {
    const char *label;
    std::function<void(AnyBuffers &)> end;
    bool notesStopped = true; // the release comes after every note-off
};

TEST_F(AnyBuffers, WhatATrackPressedItReleases)
{
    const std::vector<PedalEnding> cases{
        {"muted", [](AnyBuffers &f) { f.kernel->seqEnabled = false; }, false},
        {"stopped with its notes",
         [](AnyBuffers &f) {
             f.kernel->stop();
             f.kernel->stopPlayingNotes();
         }},
        {"its notes stopped while playing", [](AnyBuffers &f) { f.kernel->stopPlayingNotes(); }},
        {"muted, then its notes stopped",
         [](AnyBuffers &f) {
             f.kernel->seqEnabled = false;
             f.cycle(64, 64);
             f.kernel->stop();
             f.kernel->stopPlayingNotes();
         }},
    };
    for (const PedalEnding &c : cases) {
        for (const std::uint8_t pedal : {64, 66, 67}) {
            for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
                restart();
                kernel->length = 16;
                kernel->addMIDIEvent(0xB1, pedal, 127, 0.25);
                kernel->addMIDIEvent(0xB1, pedal, 0, 1.5);
                kernel->addMIDINote(60, 90, 0.3, 0.5);
                kernel->addMIDIEvent(0x91, 62, 90, 0.5);
                kernel->addMIDIEvent(0x81, 62, 0, 3.0);
                startFromTheTop();
                while (at < 22050) {
                    cycle(size, size);
                }
                const auto ended = std::ptrdiff_t(received.size());
                c.end(*this);
                while (at < 4 * 22050) {
                    cycle(size, size);
                }
                stopAll(size);
                const std::string what = std::string(c.label) + ", controller " + std::to_string(pedal) +
                                         ", buffers of " + std::to_string(size);
                const auto release =
                    std::find_if(received.begin() + ended, received.end(),
                                 [pedal](const Delivery &d) { return d.status == 0xB1 && d.data1 == pedal; });
                ASSERT_NE(release, received.end()) << what;
                EXPECT_LT(release->data2, 64) << what << ": released";
                const auto noteOff =
                    std::find_if(received.begin() + ended, received.end(),
                                 [](const Delivery &d) { return d.status == 0x81 && d.data1 == 62; });
                EXPECT_TRUE(!c.notesStopped || noteOff < release) << what << ": after the note-offs";
                EXPECT_EQ(Keys(received).sounding, (std::map<std::pair<int, int>, std::size_t>{})) << what;
            }
        }
    }
}

// A seek from another thread can land inside a render cycle, between the render step's reading
// whether a seek came and its reading where to; here it lands there through the kernel's pause
// point, once no seek is pending and once while another is. The cycle sees the seek whole or
// not at all: the note sounding at beat 0.6, sought back to a buffer and a half before it
// (where a cycle that took the place but not the seek would serve it), is struck again only
// after it ended, and nothing is left sounding.
TEST_F(AnyBuffers, ASeekInsideTheRenderStepsReadsStrikesNothingTwice)
{
    static double sought = 0; // for the pause point, which takes nothing else
    for (const bool pending : {false, true}) {
        for (const bool added : {true, false}) {
            for (const AUAudioFrameCount size : {64u, 512u, 4096u}) {
                restart();
                kernel->length = 16;
                addNote(added, 60, 90, 0.5, 0.5);
                startFromTheTop();
                while (at < 13230) {
                    cycle(size, size);
                }
                if (pending) {
                    kernel->seekTo(0.3);
                }
                sought = beatOf(11025 - 3 * std::int64_t(size) / 2);
                kernel->seekReadPause = [](SXSequencerEngineDSPKernel &k) {
                    k.seekReadPause = nullptr;
                    k.seekTo(sought);
                };
                while (at < 4 * 22050) {
                    cycle(size, size);
                }
                stopAll(size);
                const std::string what = std::string(pending ? "beside a pending seek, " : "") +
                                         (added ? "an added note" : "a note-on event's note") +
                                         ", buffers of " + std::to_string(size);
                expectEveryKeyStruckOnceAndEnded(what);
                EXPECT_EQ(noteOnsOf(60), 2u) << what;
            }
        }
    }
}

// Hours of music: 14 hours at 120 beats a minute and 44.1 kHz (2.2 × 10^9 samples), 3.5 hours
// at 192 kHz (2.4 × 10^9), looping or not. Sought a beat before the end, the track plays the
// note half a beat before it at its frame, for its length.
TEST_F(AnyBuffers, ATrackOfHoursPlaysItsLastNotes)
{
    const double rate = SXSettings::sampleRate();
    for (const auto &[sampleRate, hours] : {std::pair{44100.0, 14.0}, std::pair{192000.0, 3.5}}) {
        for (const bool looping : {true, false}) {
            SXSettings::setSampleRate(sampleRate);
            restart();
            SXSettings::setSampleRate(rate);
            const double length = hours * 3600 * 2; // beats
            const auto samplesOf = [sampleRate](double beat) {
                return std::int64_t(beat / 120 * 60 * sampleRate);
            };
            ASSERT_GT(samplesOf(length), std::numeric_limits<std::int32_t>::max());
            kernel->length = length;
            kernel->loopEnabled = looping;
            kernel->addMIDINote(60, 90, length - 0.5, 0.25);
            kernel->seekTo(length - 1);
            kernel->start();
            while (at < samplesOf(1.0)) {
                cycle(512, 512);
            }
            // A start from a stand plays its place at the first buffer's first frame.
            const std::int64_t from = samplesOf(length - 1);
            const std::vector<Delivery> expected{{samplesOf(length - 0.5) - from, 0x90, 60, 90},
                                                 {samplesOf(length - 0.25) - from, 0x80, 60, 90}};
            EXPECT_EQ(received, expected)
                << hours << " hours at " << sampleRate << (looping ? ", looping" : "");
        }
    }
}

// The ledger of keys over a looped file, as above, with some fifteen edits of one kind (or of
// every kind mixed, and eighty of them mixed over 900 runs; or 2 to 4 edits of the length, the
// tempo, looping, a seek, a stop, a start and stopPlayingNotes in one gap) at random cycles over
// six seconds: in buffers of 64, 512, 1,000 or 4,096 frames, of random sizes from 1 to 4,096,
// or of 512 with a buffer of a random size at each edit; and jumps in buffers of 4,096 with a
// buffer of 1 to 256 frames at each. Then stop(), stopPlayingNotes() and one more cycle: no key
// was struck while it sounded, and none sounds. Where no buffer is served late, each note begun
// past where what went out ends after an edit, and cut by no later edit, sounds its length.
enum class Edit {
    seek,
    rewind,
    playFromStart,
    stopAndStart,
    stopPlayingNotes,
    looping,
    length,
    tempo,
    lengthThenTheSameTempo,
    mixed,
    severalInOneGap,
    jump
};

struct EditKind {
    const char *label;
    Edit edit;
    double editsPerRun = 15;
    int runsPerKind = 10;         // of each kind of sizes
    bool shortAtEachEdit = false; // buffers of 4,096 but for one of 1 to 256 frames at each edit
};

std::ostream &operator<<(std::ostream &os, const EditKind &k)
{
    return os << k.label;
}

class EveryEdit : public AnyBuffers, public ::testing::WithParamInterface<EditKind> {
  public:
    /// Makes the edit; cycles the track stands still for, where it stops, take `n` frames.
    void make(Edit edit, std::mt19937 &random, AUAudioFrameCount n)
    {
        switch (edit) {
        case Edit::seek:
            kernel->seekTo(0.25 * double(random() % 32));
            break;
        case Edit::rewind:
            kernel->rewind();
            break;
        case Edit::playFromStart:
            startFromTheTop();
            break;
        case Edit::stopAndStart:
            kernel->stop();
            for (std::uint32_t k = random() % 3; k > 0; --k) {
                cycle(n, n);
            }
            kernel->start();
            break;
        case Edit::stopPlayingNotes:
            kernel->stopPlayingNotes();
            break;
        case Edit::looping:
            kernel->loopEnabled = !kernel->loopEnabled.load();
            break;
        case Edit::length:
            kernel->length = someLength(random);
            break;
        case Edit::tempo:
            kernel->setTempo(someTempo(random));
            break;
        case Edit::lengthThenTheSameTempo:
            kernel->length = someLength(random);
            kernel->setTempo(kernel->tempo());
            break;
        case Edit::mixed:
            make(Edit(random() % std::uint32_t(Edit::mixed)), random, n);
            break;
        case Edit::severalInOneGap: // a stop and a start apart, with no cycle between
            for (std::uint32_t k = 2 + random() % 3; k > 0; --k) {
                switch (random() % 8) {
                case 0:
                    kernel->length = someLength(random);
                    break;
                case 1:
                    kernel->setTempo(someTempo(random));
                    break;
                case 2:
                    kernel->setTempo(kernel->tempo());
                    break;
                case 3:
                    kernel->loopEnabled = !kernel->loopEnabled.load();
                    break;
                case 4:
                    kernel->seekTo(0.25 * double(random() % 32));
                    break;
                case 5:
                    kernel->stop();
                    stoppedInTheGap = true;
                    break;
                case 6:
                    kernel->start();
                    break;
                default:
                    kernel->stopPlayingNotes();
                    break;
                }
            }
            break;
        case Edit::jump:
            make(std::array{Edit::seek, Edit::rewind, Edit::playFromStart, Edit::length}[random() % 4],
                 random, n);
            break;
        }
    }
    static double someLength(std::mt19937 &random) { return 1.0 + 0.25 * double(random() % 29); }
    bool stoppedInTheGap = false;
    static double someTempo(std::mt19937 &random) { return 60.0 + double(random() % 181); }
};

TEST_P(EveryEdit, StrikesNoKeyTwiceAndLeavesNoneSounding)
{
    constexpr std::array<AUAudioFrameCount, 4> fixedSizes{64, 512, 1000, 4096};
    const EditKind &edits = GetParam();
    // 4: random sizes; 5: 512, and a random size at each edit
    const int kinds = edits.shortAtEachEdit ? 1 : 6;
    const int runsPerKind = edits.runsPerKind;
    constexpr std::int64_t framesPerRun = 6 * 44100;
    const double editsPerRun = edits.editsPerRun;
    RunFaults faults;
    NoteLengths lengths;
    for (int run = 0; run < kinds * runsPerKind; ++run) {
        const int kind = run % kinds;
        std::mt19937 random{std::uint32_t(1000 + run)};
        const auto anySize = [&] { return AUAudioFrameCount(1 + random() % 4096); };
        const auto size = [&] {
            return edits.shortAtEachEdit ? 4096u
                   : kind < 4            ? fixedSizes[std::size_t(kind)]
                   : kind == 4           ? anySize()
                                         : 512u;
        };
        // No frame is served late where no buffer is larger than the one before, but after a jump.
        const bool exact = edits.shortAtEachEdit || kind < 4;
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        restart();
        lengths.write(addFileLikeNotes(*kernel, random));
        kernel->length = someLength(random);
        kernel->setTempo(someTempo(random));
        startFromTheTop();
        AUAudioFrameCount n = size();
        lengths.from(*kernel, exact ? n : std::numeric_limits<std::int64_t>::max());
        bool edited = false;
        std::int64_t reach = 0; // where what went out ends
        for (std::int64_t played = 0; played < framesPerRun; played += n) {
            AUAudioFrameCount next = size();
            if (edited && kind == 5) {
                next = anySize();
            }
            const std::int64_t before = reach;
            reach = std::max(reach, at + n);
            if (edited) { // a jump serves a buffer from where what went out ended
                reach = std::max(reach, std::max(before, at) + n);
            }
            // Here an edit comes after a buffer of 4,096 that followed another, and its cycle
            // (the instrument's next buffer) is short.
            const bool editsNext = chance(random) < editsPerRun * double(n) / double(framesPerRun);
            edited = edits.shortAtEachEdit ? played > 0 && n == 4096 && !edited && editsNext : editsNext;
            if (edited && edits.shortAtEachEdit) {
                next = AUAudioFrameCount(1 + random() % 256);
            }
            cycle(n, next);
            if (edited) {
                const bool stood = !kernel->started.load();
                lengths.cut(at);
                const std::int64_t heard = at;
                const double place = kernel->currentPosition();
                stoppedInTheGap = false;
                make(edits.edit, random, next);
                const bool stands = stood || at != heard || !kernel->started.load();
                if (!kernel->started.load()) { // ended, as a track that does not loop ends
                    startFromTheTop();
                }
                // Past where what went out ends, the notes begun sound as written; but not after a
                // stand (a start from it serves its first buffer late) or a stop (a start owes
                // what the windows passed). A length that leaves the place where it was is no
                // jump: the short buffer's window served nothing new, so the next buffer's
                // first frames come late.
                const bool jumped = kernel->currentPosition() != place;
                const std::int64_t from =
                    edits.shortAtEachEdit && !jumped ? at + 4096 + 1 : std::max(reach, at);
                lengths.from(*kernel, exact && !stands && !stoppedInTheGap
                                          ? from
                                          : std::numeric_limits<std::int64_t>::max());
            }
            n = next;
        }
        lengths.cut(at);
        stopAll(n);
        faults.take(run, received);
        lengths.take(run, soundedFrom(0));
    }
    EXPECT_EQ(faults.told, std::vector<std::string>{}) << faults.summary();
    EXPECT_EQ(lengths.told, std::vector<std::string>{}) << lengths.summary();
}

INSTANTIATE_TEST_SUITE_P(Sequencing, EveryEdit,
                         ::testing::Values(EditKind{"Seek", Edit::seek}, EditKind{"Rewind", Edit::rewind},
                                           EditKind{"PlayFromStart", Edit::playFromStart},
                                           EditKind{"StopAndStart", Edit::stopAndStart},
                                           EditKind{"StopPlayingNotes", Edit::stopPlayingNotes},
                                           EditKind{"Looping", Edit::looping},
                                           EditKind{"Length", Edit::length}, EditKind{"Tempo", Edit::tempo},
                                           EditKind{"LengthThenTheSameTempo", Edit::lengthThenTheSameTempo},
                                           EditKind{"Mixed", Edit::mixed},
                                           EditKind{"ManyMixed", Edit::mixed, 80, 150},
                                           EditKind{"SeveralInOneGap", Edit::severalInOneGap, 15, 20},
                                           EditKind{"JumpsInShortBuffers", Edit::jump, 15, 300, true}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- a model of the track, note by note ----

// A plain model of what a listener hears from a looping track, note by note. The track plays
// stretches: a place in the loop at a frame, and the places after it frame by frame at the
// stretch's tempo, pass after pass. A seek, a rewind, playFromStart and playAfterDelay start a
// stretch where what went out ends, at the beat sought (a delay's beats before beat 0); a new
// tempo starts one at the beat served up to; a stop holds the places while its frames go by.
// Each note sounds once a pass, for its own length; a note-on event's note ends at the loop end
// at the latest; a jump ends what sounds where its stretch starts, stopPlayingNotes at once.
// A new length takes the place the track stands at (counted from where it was last set) into
// the new loop: where that moves it, a jump; where not, the added notes sounding keep their
// ends, but those past the new end, and the note-on events' notes end where the loop end now
// lies inside what went out. Buffers may change size: each window runs from where the last
// one ended to its cycle's size past the next buffer's first frame, and what falls before that
// frame goes out on it, late; a stand shifts the line by its frames, and what went out waits
// with it while some of it still goes out: a jump after a stand it outlasted plays at the next
// buffer's first frame. A track that does not loop plays to the end of the pass it was in when
// looping went off (a seek's pass, or the first), then ends its notes and stands; sought at or
// past its length while it does not loop, it plays nothing, ends its notes and stands; looping
// switched where the last window ran past that end is a jump, the end playing where what went
// out ends. Its position then counts from that pass's start: a new length is its end there
// (what sounds ends there at the latest, and standing past it, the track ends), and looping
// switched on again wraps from there. A new tempo goes on from the beat served up to, the
// passes past the stand's counted in whole loops, and the end of a track that does not loop
// too, unless it already stands past that end; an end a new length kept keeps its beats, and
// may lie off by the samples each tempo since cut (so that it may fall in the next window and
// go out late).
class TrackModel {
  public:
    struct Note {
        int channel, key;
        double on, off; // beats
        bool event;     // a note-on and a note-off event, rather than an added note
    };
    struct Heard {
        int channel, key;
        std::int64_t on, off;
        std::int64_t slack = 0; // frames the end may lie off, from tempos changed while it was kept
        // Where it may: the end before the next buffer's first frame put it late, if any; and
        // that buffer's first frame, where an end the slack puts past the window goes out late.
        std::int64_t own = -1, late = -1;
        friend bool operator<(const Heard &a, const Heard &b)
        {
            return std::tie(a.on, a.channel, a.key, a.off) < std::tie(b.on, b.channel, b.key, b.off);
        }
    };

    TrackModel(std::vector<Note> notes, double length, double tempo)
        : notes_(std::move(notes)), length_(length), newLength_(length), tempo_(tempo)
    {
    }
    void seekTo(double beat) { sought_ = {beat, tempo_}; }
    void start() { playing_ = true; }
    void stop()
    {
        // Started again and stopped with no cycle between: the stand goes on from the first.
        if (playing_ && begun_ && stoodFrom_ == std::numeric_limits<std::int64_t>::min()) {
            stoodFrom_ = served_;
        }
        playing_ = false;
    }
    void setTempo(double tempo) { tempo_ = tempo; }
    void setLength(double length) { newLength_ = length; }
    void stopPlayingNotes() { noteStop_ = true; }
    void setLooping(bool on) { looping_ = on; }
    void setMuted(bool muted) { muted_ = muted; }

    /// The cycle that serves the buffer at frame `at`, of `frames`.
    void cycle(std::int64_t at, std::int64_t frames)
    {
        if (noteStop_) { // at once, playing or not
            endAll(at);
            noteStop_ = false;
        }
        if (!playing_) {
            // A stand shifts the line by its frames; the end of what went out waits with it
            // while that end still lies ahead.
            stood_ += frames;
            if (stoodFrom_ > at - frames) {
                waited_ += frames;
            }
            return;
        }
        const std::int64_t stood = std::exchange(stood_, 0), waited = std::exchange(waited_, 0);
        bool stoodPastEnd = false, switchedOff = false;
        const std::int64_t stoodFrom = std::exchange(stoodFrom_, std::numeric_limits<std::int64_t>::min());
        at_ = at;
        if (sought_) {
            // After a stand, what went out waited with it only if some of it still goes out: all
            // played before this cycle's buffer, the place sought plays at the next buffer's first.
            if (stoodFrom != std::numeric_limits<std::int64_t>::min()) {
                served_ = stoodFrom > at - frames ? served_ + waited : at;
            }
            // Sought at or past the end of a track that did not loop: nothing plays, it ends.
            if (!looping_ && (!servedLooping_ || !begun_) &&
                samples(sought_->first, sought_->second) >= samples(newLength_, sought_->second)) {
                sought_.reset();
                length_ = newLength_;
                servedLooping_ = false;
                begun_ = true;
                endAll(at);
                playing_ = false;
                stoodFrom_ = wentOut_;
                stood_ = frames;
                waited_ = stoodFrom_ > at - frames ? frames : 0;
                return;
            }
            endAll(std::max(served_, at));
            // Sought at one tempo, played at another: the same beat.
            const std::int64_t set = samples(sought_->first, sought_->second);
            place_ = sought_->second == tempo_
                         ? set
                         : samples(sought_->second / 60.0 * (double(set) / 44100.0), tempo_);
            from_ = served_ = std::max(served_, at);
            jumped_ = true;
            stretchTempo_ = tempo_;
            length_ = newLength_;
            // The track stands in the loop from the place sought: a beat past the length wraps
            // into it, and one on a pass's start stands before that pass, not at the last one's end.
            place_ = wrapped(place_, loop());
            base_ = 0;
            endPlace_ = loop();
            servedLooping_ = looping_; // the beat sought plays, whatever looping did
            placeFraction_ = 0;
            struck_.clear();
            passBase_ = 0;
            rebase_.reset();
            sought_.reset();
        } else if (!begun_) {
            from_ = served_ = at;
            stretchTempo_ = tempo_;
            length_ = newLength_;
            endPlace_ = loop();
        } else {
            // A stop held the places while its frames went by.
            from_ += stood;
            served_ += stood;
            for (Sounding &s : sounding_) {
                s.kept += s.kept >= 0 ? stood : 0;
            }
            if (tempo_ != stretchTempo_) {
                // Where the track stands was counted at the tempo served: past the end, it ended.
                stoodPastEnd = place_ + (at - frames - from_) >= endPlace_;
                rebaseAt(at - frames);
            }
            if (newLength_ != length_) {
                if (!looping_ && servedLooping_) {
                    // Switched off as well: the pass it stands in ends, and the new length is
                    // where, so whether what went out ran past that end is judged after.
                    const std::int64_t standing = place_ + (at - frames - from_);
                    endPlace_ = ((standing > 0 ? standing / loop() : 0) + 1) * loop();
                    base_ = endPlace_ - loop();
                    servedLooping_ = false;
                    switchedOff = true;
                }
                lengthAt(at, frames);
            }
        }
        begun_ = true;
        const std::int64_t standing = place_ + (at - frames - from_);
        const std::int64_t passEnd = ((standing > 0 ? standing / loop() : 0) + 1) * loop();
        if (looping_ != servedLooping_ || switchedOff) {
            // What went out ran past the end of the pass the track stands in (of the track, where
            // it did not loop): a jump, the end of the pass plays where what went out ends.
            if (place_ + (served_ - from_) > (servedLooping_ ? passEnd : endPlace_)) {
                served_ = std::max(served_, at);
                endAll(served_);
                place_ = servedLooping_ ? passEnd : endPlace_;
                placeFraction_ = 0;
                from_ = served_;
                jumped_ = true;
                struck_.clear();
            }
            // Switched off, the rest of the pass plays, and where the track stands counts from
            // that pass's start.
            if (servedLooping_) {
                endPlace_ = passEnd;
                base_ = passEnd - loop();
            }
            servedLooping_ = looping_;
        }
        if (!servedLooping_ && (standing >= endPlace_ || stoodPastEnd)) { // ended: it stands from here
            endAll(at);
            playing_ = false;
            stoodFrom_ = wentOut_; // what went out, not where a start would have gone on from
            stood_ = frames;
            waited_ = stoodFrom_ > at - frames ? frames : 0;
            return;
        }
        // The window runs from where the last one ended to this cycle's size past the next
        // buffer's first frame (a jump's, its size from where it lands); what falls before
        // that first frame goes out on it, late.
        const std::int64_t to = jumped_ ? served_ + frames : std::max(served_, at + frames);
        jumped_ = false;
        serve(served_, to);
        served_ = wentOut_ = to;
    }
    /// What sounded, ended or not (-1), in time order.
    std::vector<Heard> heard() const
    {
        auto all = heard_;
        for (const Sounding &s : sounding_) {
            all.push_back({s.note->channel, s.note->key, s.on, -1});
        }
        std::sort(all.begin(), all.end());
        return all;
    }

  private:
    struct Sounding {
        const Note *note;
        std::int64_t pass, on;  // the pass of the stretch it began in, and its frame
        std::int64_t kept = -1; // the frame of its end, where a new length kept it
        double slack = 0;       // and how far that may lie off, each tempo since scaling a sample
    };
    /// A place in a loop of `loop` samples, as the track wraps where it stands.
    static std::int64_t wrapped(std::int64_t place, std::int64_t loop)
    {
        return place == 0 || loop == 0 ? 0 : place < 0 ? place : place % loop;
    }
    static std::int64_t samples(double beat, double tempo)
    {
        return std::int64_t(beat / tempo * 60.0 * 44100);
    }
    std::int64_t loop() const { return samples(length_, stretchTempo_); }
    /// The frame of a place of the stretch's tempo in its pass `pass`.
    std::int64_t frameOf(std::int64_t pass, std::int64_t sample) const
    {
        return from_ + pass * loop() + sample - place_;
    }
    std::int64_t offOf(const Sounding &s) const
    {
        if (s.kept >= 0) {
            return s.kept;
        }
        const std::int64_t off = samples(s.note->off, stretchTempo_);
        return frameOf(s.pass, s.note->event ? std::min(off, loop()) : off);
    }
    void endAll(std::int64_t frame)
    {
        for (const Sounding &s : sounding_) {
            heard_.push_back({s.note->channel, s.note->key, s.on, std::max(frame, s.on)});
        }
        sounding_.clear();
    }
    /// A new length at the cycle serving the buffer at `at`, of `frames`.
    void lengthAt(std::int64_t at, std::int64_t frames)
    {
        const std::int64_t old = loop(), now = samples(newLength_, stretchTempo_);
        if (!servedLooping_) {
            endAt(now);
            return;
        }
        const std::int64_t standing = place_ + (at - from_) - frames; // in the stretch's count
        const std::int64_t ahead = served_ - (at - frames);           // what went out past it
        const std::int64_t stands = standing - base_;                 // since the place was set
        const std::int64_t there = wrapped(stands, now);
        if (there != wrapped(stands, old)) { // a jump
            served_ = std::max(served_, at);
            endAll(served_);
            place_ = there;
            placeFraction_ = 0;
            base_ = 0;
            from_ = served_;
            jumped_ = true;
            struck_.clear();
            rebase_.reset();
        } else {
            const bool endInside = there + ahead > now;
            const bool pastOldEnd = wrapped(stands, old) + ahead > old;
            const std::int64_t pass = standing > 0 ? standing / old : 0;
            for (std::size_t i = 0; i < sounding_.size();) {
                Sounding &s = sounding_[i];
                const bool pastNewEnd = endInside && s.note->on >= newLength_;
                if (s.note->event ? endInside || pastOldEnd : (pastOldEnd && s.pass > pass) || pastNewEnd) {
                    heard_.push_back({s.note->channel, s.note->key, s.on, std::max(at, s.on)});
                    sounding_.erase(sounding_.begin() + std::ptrdiff_t(i));
                    continue;
                }
                const std::int64_t off = samples(s.note->off, stretchTempo_);
                s.kept = s.note->event ? from_ + s.pass * old - place_ + std::min(off, now) : offOf(s);
                s.slack = std::max(s.slack, 1.0);
                s.pass -= pass; // counted from the pass the track stands in
                ++i;
            }
            // Moved by whole samples: where nothing was served since a tempo change, the beat
            // served up to lies as far past this one.
            place_ = there + ahead;
            placeFraction_ = served_ == from_ ? placeFraction_ : 0;
            base_ = there - stands;
            from_ = served_;
            // The place does not move: what the pass it stands in struck stays struck, and what
            // lies about the beat a tempo change served up to is judged as before.
            std::set<std::pair<const Note *, std::int64_t>> struck;
            for (const auto &[note, inPass] : struck_) {
                if (inPass == passBase_ + pass) {
                    struck.insert({note, 0});
                }
            }
            struck_ = std::move(struck);
            if (rebase_) {
                rebase_->servedLocal -= pass * samples(length_, rebase_->tempo);
            }
        }
        length_ = newLength_;
        passBase_ = 0;
    }
    /// A new length `now` for a track that does not loop: its end, in the pass it plays. What
    /// sounds ends there at the latest; standing past it, the track ends.
    void endAt(std::int64_t now)
    {
        const std::int64_t old = loop();
        // Counted from the pass it plays, whose end was the old length.
        const std::int64_t passes = (endPlace_ - old) / old;
        for (Sounding &s : sounding_) {
            s.kept = s.kept >= 0 ? s.kept : offOf(s);
            s.pass -= passes;
        }
        place_ -= passes * old;
        passBase_ += passes;
        if (rebase_) {
            rebase_->servedLocal -= passes * samples(length_, rebase_->tempo);
        }
        base_ = 0;
        length_ = newLength_;
        endPlace_ = now;
        const std::int64_t endFrame = from_ + now - place_;
        for (Sounding &s : sounding_) {
            s.kept = std::min(s.kept, endFrame);
        }
    }
    /// A new tempo from the beat served up to, counted in the pass where the last buffer
    /// served began, at `bufferBegan`: what lies about that beat went out or not by where the old
    /// tempo put it (the first tempo since that beat was reached).
    void rebaseAt(std::int64_t bufferBegan)
    {
        const std::int64_t served = place_ + (served_ - from_);
        // Nothing served since the last change: it goes on from the same beat, not from it cut
        // to a sample of that tempo.
        const double fraction = served_ == from_ ? placeFraction_ : 0.0;
        const std::int64_t began = place_ + (bufferBegan - from_);
        const std::int64_t pass = began > 0 ? began / loop() : 0;
        const std::int64_t local = served - pass * loop();
        for (Sounding &s : sounding_) {
            s.pass -= pass;
            if (s.kept >= 0) { // its end keeps its beats past the beat served up to
                s.kept = served_ + std::int64_t(double(s.kept - served_) * stretchTempo_ / tempo_);
                // Both this and the track's end are cut to whole samples at each tempo.
                s.slack = (s.slack + 1) * stretchTempo_ / tempo_ + 1;
            }
        }
        if (!rebase_) {
            rebase_ = Rebase{stretchTempo_, local};
        } else { // counted in the pass it stands in now
            rebase_->servedLocal -= pass * samples(length_, rebase_->tempo);
        }
        passBase_ += pass;
        // Into later passes by whole loops of samples, as the track wraps.
        const std::int64_t later = servedLooping_ ? local / loop() : 0;
        const double beat = double(later) * length_ +
                            (double(local - later * loop()) + fraction) / (60.0 * 44100.0 / stretchTempo_);
        // The end of a track that does not loop is a pass end: it keeps its passes, not its samples.
        const std::int64_t endPasses = endPlace_ / loop() - pass;
        stretchTempo_ = tempo_;
        endPlace_ = endPasses * loop();
        // A beat on a whole sample of the new tempo, but for rounding, is on it.
        const double exact = beat / tempo_ * 60.0 * 44100;
        place_ = std::int64_t(exact + (exact >= 0 ? 1e-7 : -1e-7));
        placeFraction_ = exact - double(place_);
        base_ = 0;
        from_ = served_;
        rebase_->firstWindow = true;
    }
    void serve(std::int64_t from, std::int64_t to)
    {
        if (to > from) { // the next window that serves anything
            for (const std::size_t i : spilling_) {
                heard_[i].late = at_;
            }
            spilling_.clear();
        }
        // Endings first, then what strikes, as the render step sends them.
        for (std::size_t i = 0; i < sounding_.size();) {
            if (const std::int64_t off = offOf(sounding_[i]); off < to) {
                const Sounding &s = sounding_[i];
                Heard h{s.note->channel, s.note->key, s.on, std::max({off, s.on, at_}),
                        std::int64_t(std::ceil(s.slack))};
                if (h.slack > 0) {
                    h.own = std::max(off, s.on);
                    if (off + 1 + h.slack >= to) {
                        spilling_.push_back(heard_.size());
                    }
                }
                heard_.push_back(h);
                sounding_.erase(sounding_.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        const std::int64_t L = loop();
        const std::int64_t first = std::max<std::int64_t>(0, place_ + from - from_) / L;
        const std::int64_t last = std::max<std::int64_t>(0, place_ + to - 1 - from_) / L;
        for (std::int64_t pass = first; pass <= last; ++pass) {
            for (const Note &n : notes_) {
                const std::int64_t t = samples(n.on, stretchTempo_);
                if (t >= L || struck_.contains({&n, passBase_ + pass}) ||
                    (!servedLooping_ && pass * L + t >= endPlace_)) {
                    continue;
                }
                std::int64_t frame = frameOf(pass, t);
                if (rebase_ && std::abs(pass * L + t - place_) <= 16) {
                    // About the beat served up to: the old tempo tells whether it went out.
                    if (samples(n.on, rebase_->tempo) + pass * samples(length_, rebase_->tempo) <
                            rebase_->servedLocal ||
                        (frame < from && !rebase_->firstWindow) || frame >= to) {
                        continue;
                    }
                    frame = std::max(frame, from);
                } else if (frame < from || frame >= to) {
                    continue;
                }
                frame = std::max(frame, at_); // late
                struck_.insert({&n, passBase_ + pass});
                if (muted_) { // its pass goes by unheard; what sounds still ends
                    continue;
                }
                const Sounding s{&n, pass, frame};
                if (offOf(s) < to) {
                    heard_.push_back({n.channel, n.key, frame, std::max(offOf(s), frame)});
                } else {
                    sounding_.push_back(s);
                }
            }
        }
        if (rebase_) {
            rebase_->firstWindow = false;
            if (place_ + to - from_ > place_ + 16) {
                rebase_.reset(); // served past the beat it was about
            }
        }
    }

    struct Rebase {
        double tempo;
        std::int64_t servedLocal;
        bool firstWindow = true;
    };
    std::vector<Note> notes_;
    double length_, newLength_, tempo_;
    bool playing_ = false, begun_ = false, noteStop_ = false;
    std::optional<std::pair<double, double>> sought_; // beat, and the tempo then
    std::int64_t from_ = 0, place_ = 0, passBase_ = 0;
    double placeFraction_ = 0; // of a sample past the place a tempo change went on from
    std::int64_t at_ = 0;                // the next buffer's first frame
    std::int64_t served_ = 0; // where what went out ends
    std::int64_t stood_ = 0, waited_ = 0; // the frames of the stand cycles, and those it waited
    std::int64_t stoodFrom_ = std::numeric_limits<std::int64_t>::min(); // what went out ended then
    std::int64_t wentOut_ = 0; // where the last window served ended
    bool jumped_ = false;
    bool looping_ = true, servedLooping_ = true, muted_ = false;
    std::int64_t endPlace_ = 0; // where a track that does not loop ends, in the stretch's count
    std::int64_t base_ = 0; // what the track's position counts beyond the place: whole loops
    double stretchTempo_ = 120;
    std::optional<Rebase> rebase_;
    std::vector<Sounding> sounding_;
    std::vector<Heard> heard_;
    // Those whose slack reaches past the last window.
    std::vector<std::size_t> spilling_;
    std::set<std::pair<const Note *, std::int64_t>> struck_; // each note once a pass
};

// Material for the model: added notes on channel 1 and note-on and note-off events on channel 2,
// on a grid of 1/48 beat, none overlapping on its key and each ending before the loop end (or
// inside its cell of `cell` beats, for loops of whole cells that may change), and sustain pedals
// down and up on channel 2 between them.
std::vector<TrackModel::Note> addModelNotes(SXSequencerEngineDSPKernel &kernel, double length,
                                            std::mt19937 &random, double cell = 0)
{
    const auto grid = [](double beat) { return std::round(beat * 48) / 48; };
    std::uniform_real_distribution<double> gap(0.02, 0.6), held(0.02, 0.8);
    std::vector<TrackModel::Note> notes;
    for (int key = 36; key < 96; key += 1 + int(random() % 4)) {
        const bool event = random() % 2 == 0;
        for (double on = grid(gap(random) - 0.02);;) {
            double off = grid(on + held(random));
            const double cellEnd = cell > 0 ? (std::floor(on / cell) + 1) * cell : 0;
            if (cell > 0 && (off = std::min(off, cellEnd - 1.0 / 48)) <= on) {
                on = cellEnd; // no room left in the cell
                continue;
            }
            if (off >= length) {
                break;
            }
            const auto velocity = std::uint8_t(1 + random() % 127);
            if (event) {
                kernel.addMIDIEvent(0x91, std::uint8_t(key), velocity, on);
                kernel.addMIDIEvent(random() % 3 == 0 ? 0x91 : 0x81, std::uint8_t(key), 0, off);
            } else {
                kernel.addMIDINote(std::uint8_t(key), velocity, on, off - on);
                off = on + (off - on); // the end the track holds, to the last bit
            }
            notes.push_back({event ? 1 : 0, key, on, off, event});
            on = grid(off + gap(random));
        }
    }
    for (double down = grid(gap(random)); down + 0.1 < length; down = grid(down + 2 * gap(random) + 0.1)) {
        kernel.addMIDIEvent(0xB1, 64, 127, down);
        kernel.addMIDIEvent(0xB1, 64, 0, grid(down + gap(random)));
    }
    return notes;
}

// Every note the kernel sends, against the model: each run loops model material (1 to 8 beats,
// 60 to 240 beats a minute) in buffers of 64, 512, 1,000 or 4,096 frames, of random sizes
// from 1 to 4,096, of 512 with a random size at each edit, or of 4,096 with 1 to 256 frames at
// each; with some fifteen edits of a kind at random cycles over three seconds, then stop(),
// stopPlayingNotes() and one more cycle.
// Every note sounds where the model places it and for as long, once; none is left sounding and
// no pedal is left down. Among the edits: seeks, rewinds, playFromStart, playAfterDelay (under a
// buffer too), stops and starts, stopPlayingNotes, tempos from 1 to 999 beats a minute and
// chains of them, several of these in one gap, lengths of whole beats, alone, among seeks,
// stops and stopPlayingNotes, and among tempos, lengths of quarter beats, looping switched
// among seeks and stops, in tracks begun looping or not (an ended track is played from the
// start again), mute switched among seeks, stops and stopPlayingNotes, and each edit of any of
// these kinds, in tracks of quarter-beat lengths begun looping or not; each run begun from the
// top, after a delay, or from a beat inside the length.
enum class ModelEdit {
    seek,
    rewind,
    playFromStart,
    playAfterDelay,
    stopAndStart,
    stopPlayingNotes,
    tempo,
    mixed,
    severalInOneGap,
    length,
    lengthAmongJumps,
    lengthAmongTempos,
    quarterLength,
    looping,
    mute,
    anything // of the kinds before it, each edit
};

struct ModelEditKind {
    const char *label;
    ModelEdit edit;
    bool changingSizes = true; // besides buffers of one size
};

std::ostream &operator<<(std::ostream &os, const ModelEditKind &k)
{
    return os << k.label;
}

class EveryNoteAgainstTheModel : public AnyBuffers, public ::testing::WithParamInterface<ModelEditKind> {
  public:
    void make(ModelEdit edit, std::mt19937 &random, TrackModel &model, AUAudioFrameCount n)
    {
        const auto seek = [&](double beat) {
            kernel->seekTo(beat);
            model.seekTo(beat);
        };
        const auto tempo = [&](double bpm) {
            kernel->setTempo(bpm);
            model.setTempo(bpm);
        };
        switch (edit) {
        case ModelEdit::seek:
            seek(0.125 * double(random() % 64));
            break;
        case ModelEdit::rewind:
            kernel->rewind();
            model.seekTo(0);
            break;
        case ModelEdit::playFromStart:
            seek(0);
            kernel->start();
            model.start();
            break;
        case ModelEdit::playAfterDelay: // of a few frames to a few buffers
            seek(-beatOf(std::int64_t(random() % 3 == 0 ? random() % 64 : random() % 20000)) *
                 kernel->tempo() / 120);
            kernel->start();
            model.start();
            break;
        case ModelEdit::stopAndStart:
            kernel->stop();
            model.stop();
            for (std::uint32_t k = random() % 3; k > 0; --k) {
                model.cycle(at, n);
                cycle(n, n);
            }
            kernel->start();
            model.start();
            break;
        case ModelEdit::stopPlayingNotes:
            kernel->stopPlayingNotes();
            model.stopPlayingNotes();
            break;
        case ModelEdit::tempo: // a chain of one to three, from 1 to 999 beats a minute
            for (std::uint32_t k = 1 + random() % 3; k > 0; --k) {
                tempo(random() % 8 == 0 ? 1.0 + double(random() % 3) : 1.0 + double(random() % 999));
            }
            break;
        case ModelEdit::mixed:
            make(ModelEdit(random() % std::uint32_t(ModelEdit::mixed)), random, model, n);
            break;
        case ModelEdit::anything:
            make(ModelEdit(random() % std::uint32_t(ModelEdit::anything)), random, model, n);
            break;
        case ModelEdit::length: { // whole beats, which no note crosses
            const double length = 1.0 + double(random() % 8);
            kernel->length = length;
            model.setLength(length);
            break;
        }
        case ModelEdit::quarterLength: { // notes cross the loop end
            const double length = 1.0 + 0.25 * double(random() % 29);
            kernel->length = length;
            model.setLength(length);
            break;
        }
        case ModelEdit::lengthAmongTempos:
            make(random() % 2 == 0 ? ModelEdit::length : ModelEdit::tempo, random, model, n);
            break;
        case ModelEdit::lengthAmongJumps:
            make(std::array{ModelEdit::length, ModelEdit::length, ModelEdit::seek, ModelEdit::rewind,
                            ModelEdit::stopAndStart, ModelEdit::stopPlayingNotes}[random() % 6],
                 random, model, n);
            break;
        case ModelEdit::looping: // switched, among seeks inside the length and past it, and stops
            if (random() % 2 == 0) {
                kernel->loopEnabled = !kernel->loopEnabled.load();
                model.setLooping(kernel->loopEnabled.load());
            } else if (random() % 2 == 0) {
                seek(0.125 * double(random() % 64));
            } else {
                make(ModelEdit::stopAndStart, random, model, n);
            }
            break;
        case ModelEdit::mute: // switched, among seeks and stops
            if (random() % 2 == 0) {
                kernel->seqEnabled = !kernel->seqEnabled.load();
                model.setMuted(!kernel->seqEnabled.load());
            } else {
                make(std::array{ModelEdit::seek, ModelEdit::stopAndStart,
                                ModelEdit::stopPlayingNotes}[random() % 3],
                     random, model, n);
            }
            break;
        case ModelEdit::severalInOneGap:
            for (std::uint32_t k = 2 + random() % 4; k > 0; --k) {
                switch (random() % 7) {
                case 0:
                    tempo(20.0 + double(random() % 400));
                    break;
                case 1:
                    tempo(kernel->tempo());
                    break;
                case 2:
                    seek(0.125 * double(random() % 64));
                    break;
                case 3:
                    kernel->stop();
                    model.stop();
                    break;
                case 4:
                case 5:
                    kernel->start();
                    model.start();
                    break;
                default:
                    kernel->stopPlayingNotes();
                    model.stopPlayingNotes();
                    break;
                }
            }
            break;
        }
    }
    /// What the kernel sent, as notes by channel and key, ended or not (-1), in time order.
    std::vector<TrackModel::Heard> heard() const
    {
        std::vector<TrackModel::Heard> notes;
        for (const Sounded &n : soundedFrom(0)) {
            notes.push_back({n.channel, n.key, n.on, n.off});
        }
        std::sort(notes.begin(), notes.end());
        return notes;
    }
};

std::string told(const TrackModel::Heard &h)
{
    return "channel " + std::to_string(h.channel + 1) + " key " + std::to_string(h.key) + " " +
           std::to_string(h.on) + " to " + std::to_string(h.off);
}

TEST_P(EveryNoteAgainstTheModel, SoundsWhereTheModelPlacesIt)
{
    constexpr std::array<AUAudioFrameCount, 4> fixedSizes{64, 512, 1000, 4096};
    // 4: random sizes; 5: 512, and a random size at each edit; 6: 4,096, and 1 to 256 at each
    const int modes = GetParam().changingSizes ? 7 : 4;
    constexpr int runsPerMode = 10;
    constexpr std::int64_t framesPerRun = 3 * 44100;
    constexpr double editsPerRun = 15;
    const ModelEdit edit = GetParam().edit;
    std::vector<std::string> faults;
    std::size_t notes = 0, wrong = 0;
    for (int run = 0; run < modes * runsPerMode; ++run) {
        const int mode = run % modes;
        std::mt19937 random{std::uint32_t(7000 + run)};
        const auto size = [&](bool edited) {
            return mode < 4 ? fixedSizes[std::size_t(mode)]
                   : mode == 4 || (mode == 5 && edited) ? AUAudioFrameCount(1 + random() % 4096)
                   : mode == 5                          ? 512u
                   : edited                             ? AUAudioFrameCount(1 + random() % 256)
                                                        : 4096u;
        };
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        restart();
        const bool lengths = edit == ModelEdit::length || edit == ModelEdit::lengthAmongJumps ||
                             edit == ModelEdit::lengthAmongTempos || edit == ModelEdit::quarterLength ||
                             edit == ModelEdit::anything;
        const bool loopingSwitched = edit == ModelEdit::looping || edit == ModelEdit::anything;
        const double length = lengths ? 1.0 + double(random() % 8) : 1.0 + 0.25 * double(random() % 29);
        const double tempo = 60.0 + double(random() % 181);
        kernel->length = length;
        kernel->setTempo(tempo);
        const double cell = edit == ModelEdit::quarterLength || edit == ModelEdit::anything ? 0.25
                            : lengths                                                       ? 1.0
                                                                                            : 0.0;
        TrackModel model(addModelNotes(*kernel, lengths ? 8.0 : length, random, cell), length, tempo);
        if (loopingSwitched && random() % 2 == 0) {
            kernel->loopEnabled = false;
            model.setLooping(false);
        }
        // The first start: from the top, after a delay of a frame to a few buffers, or from a beat
        // inside the length.
        const int start = (run / modes) % 3;
        const double from = start == 0   ? 0.0
                            : start == 1 ? -beatOf(1 + (run * 97) % 5000) * tempo / 120
                                         : std::fmod(0.375 * double(run / modes), length);
        kernel->seekTo(from);
        kernel->start();
        model.seekTo(from);
        model.start();
        AUAudioFrameCount n = size(false);
        for (std::int64_t played = 0; played < framesPerRun; played += n) {
            const bool edited = chance(random) < editsPerRun * double(n) / double(framesPerRun);
            const AUAudioFrameCount next = size(edited);
            model.cycle(at, n);
            cycle(n, next);
            // Ended, as a track that does not loop ends (other kinds may leave it stopped).
            if (loopingSwitched && !kernel->started.load()) {
                startFromTheTop();
                model.seekTo(0);
                model.start();
            }
            if (edited) {
                make(edit, random, model, next);
            }
            n = next;
        }
        kernel->stop();
        kernel->stopPlayingNotes();
        model.stop();
        model.stopPlayingNotes();
        model.cycle(at, n);
        cycle(n, kLargest);
        hear(kLargest);
        const auto expected = model.heard();
        auto extra = heard();
        notes += expected.size();
        // A place and a note's beat each cut to whole samples: their distance in frames may be
        // a frame more or less than the samples of the note's beat after the place.
        const auto near = [](std::int64_t a, std::int64_t b, std::int64_t slack = 0) {
            return a >= b - 1 - slack && a <= b + 1 + slack;
        };
        std::vector<TrackModel::Heard> missing;
        for (const TrackModel::Heard &e : expected) {
            const auto found = std::find_if(extra.begin(), extra.end(), [&](const TrackModel::Heard &g) {
                return g.channel == e.channel && g.key == e.key && near(g.on, e.on) &&
                       (e.off == -1
                            ? g.off == -1
                            : near(g.off, e.off, e.slack) || (e.own >= 0 && near(g.off, e.own, e.slack)) ||
                                  (e.late >= 0 && g.off == e.late));
            });
            if (found == extra.end()) {
                missing.push_back(e);
            } else {
                extra.erase(found);
            }
        }
        wrong += missing.size();
        if ((!missing.empty() || !extra.empty()) && faults.size() < 10) {
            faults.push_back("run " + std::to_string(run) + " in buffer mode " + std::to_string(mode) + ": " +
                             std::to_string(missing.size()) + " placed elsewhere (first " +
                             (missing.empty() ? "" : told(missing.front())) + "), " +
                             std::to_string(extra.size()) + " not placed so (first " +
                             (extra.empty() ? "" : told(extra.front())) + ")");
        }
        expectEveryKeyStruckOnceAndEnded(std::string("run ") + std::to_string(run));
        const auto pedal = std::find_if(received.rbegin(), received.rend(),
                                        [](const Delivery &d) { return d.status == 0xB1 && d.data1 == 64; });
        EXPECT_TRUE(pedal == received.rend() || pedal->data2 < 64)
            << "run " << run << ": the pedal left down";
    }
    EXPECT_EQ(faults, std::vector<std::string>{})
        << wrong << " of " << notes << " notes not where the model places them";
}

INSTANTIATE_TEST_SUITE_P(Sequencing, EveryNoteAgainstTheModel,
                         ::testing::Values(ModelEditKind{"Seek", ModelEdit::seek},
                                           ModelEditKind{"Rewind", ModelEdit::rewind},
                                           ModelEditKind{"PlayFromStart", ModelEdit::playFromStart},
                                           ModelEditKind{"PlayAfterDelay", ModelEdit::playAfterDelay},
                                           ModelEditKind{"StopAndStart", ModelEdit::stopAndStart},
                                           ModelEditKind{"StopPlayingNotes", ModelEdit::stopPlayingNotes},
                                           ModelEditKind{"Tempo", ModelEdit::tempo},
                                           ModelEditKind{"Mixed", ModelEdit::mixed},
                                           ModelEditKind{"SeveralInOneGap", ModelEdit::severalInOneGap},
                                           ModelEditKind{"Length", ModelEdit::length},
                                           ModelEditKind{"LengthAmongJumps", ModelEdit::lengthAmongJumps},
                                           ModelEditKind{"LengthAmongTempos", ModelEdit::lengthAmongTempos},
                                           ModelEditKind{"QuarterLength", ModelEdit::quarterLength},
                                           ModelEditKind{"Looping", ModelEdit::looping},
                                           ModelEditKind{"Mute", ModelEdit::mute},
                                           ModelEditKind{"Anything", ModelEdit::anything}),
                         [](const auto &info) { return std::string(info.param.label); });

// A cycle that finds an edit under way sends nothing but counts its frames: a note-on served
// past the next buffer before it (the buffers shrank) then ends, at a stop, on its own frame.
// And two note-ons of one key in one window, listed out of time order: the stop's note-off
// comes after the later of them. The instrument takes its buffers frame by frame here, so
// that each arrival knows its frame.
TEST_F(AnyBuffers, AStopEndsAKeyAfterItsLastNoteOnWhateverCameBetween)
{
    const auto hearFrames = [this](AUAudioFrameCount frames) {
        for (AUAudioFrameCount i = 0; i < frames; ++i) {
            hear(1);
        }
    };
    const std::int64_t on = 3 * 4096 + 3000; // in the window of the fourth cycle, past its next buffer
    for (const bool heldCycle : {false, true}) {
        restart();
        kernel->length = 16;
        kernel->addMIDIEvent(0x90, 65, 90, beatOf(on));
        if (!heldCycle) {
            kernel->addMIDIEvent(0x90, 65, 90, beatOf(on - 2000)); // earlier, listed later
        }
        startFromTheTop();
        for (int k = 0; k < 4; ++k) {
            kernel->process(4096, 0);
            hearFrames(k < 3 ? 4096 : 64);
        }
        if (heldCycle) {
            sxtest::AllocationHold hold;
            std::thread edit([&] {
                hold.armHere();
                kernel->addMIDINote(72, 90, 15.0, 0.5); // its room is allocated
            });
            const bool held = hold.waitUntilHeld();
            if (held) {
                kernel->process(64, 0);
                hearFrames(64);
            }
            hold.release();
            edit.join();
            ASSERT_TRUE(held) << "the edit never allocated";
        }
        kernel->stop();
        kernel->stopPlayingNotes();
        kernel->process(64, 0);
        hearFrames(8192);
        const char *what = heldCycle ? "a held cycle" : "out of order";
        std::int64_t lastOn = -1;
        for (const Delivery &d : received) {
            if (d.status == 0x90 && d.data1 == 65) {
                lastOn = std::max(lastOn, d.sample);
            }
        }
        const auto off = std::find_if(received.begin(), received.end(),
                                      [](const Delivery &d) { return d.status == 0x80 && d.data1 == 65; });
        ASSERT_NE(off, received.end()) << what;
        EXPECT_EQ(off->sample, lastOn) << what << ": on the frame of the last note-on";
        EXPECT_EQ(Keys(received).sounding, (std::map<std::pair<int, int>, std::size_t>{})) << what;
    }
}

TEST_F(Sequencing, ASeekBesideATempoChangeGoesToTheSoughtBeat)
{
    track->add(61, 90, 0, 1.0, 0.25);
    track->add(63, 90, 0, 3.0, 0.25);
    for (bool seekFirst : {true, false}) {
        received.clear();
        track->setTempo(120);
        track->playFromStart();
        render(10);
        if (seekFirst) {
            track->seek(2.9);
            track->setTempo(60);
        } else {
            track->setTempo(60);
            track->seek(2.9);
        }
        EXPECT_NEAR(track->currentPosition(), 2.9, 1e-12);
        const auto position = std::int64_t(2.9 * 44100); // at 60 beats a minute
        const std::int64_t nextBuffer = cycle * N;       // what the next cycle serves
        render(20);
        // Beat 1 is behind the sought beat; beat 3 comes 0.1 beat later at 60 beats a minute,
        // counted from the next buffer, where what went out ends.
        EXPECT_EQ(noteOns(), (std::vector<Delivery>{{nextBuffer + 3 * 44100 - position, 0x90, 63, 90}}))
            << (seekFirst ? "seek first" : "tempo first");
        track->stop();
        track->stopPlayingNotes();
        render(1);
    }
}

TEST_F(Sequencing, EditsRemoveByBeatAndClearKeepsSoundingNotesPending)
{
    for (int i = 0; i < 3; ++i) {
        track->add(SXMIDIStatus(SXMIDIStatusType::controllerChange, 0), 1, std::uint8_t(i), 1.0);
    }
    track->removeEvent(1.0);
    track->add(60, 90, 0, 0.25, 1.0);
    track->add(61, 90, 0, 0.5, 1.0);
    track->removeNote(0.5);
    track->playFromStart();
    render(12000 / int(N));
    track->clear();
    track->stop();
    track->stopPlayingNotes();
    const std::int64_t nextBuffer = cycle * N;
    render(1);
    EXPECT_EQ(received, (std::vector<Delivery>{{5512, 0x90, 60, 90}, {nextBuffer, 0x80, 60, 90}}));
}

TEST_F(Sequencing, WithSequencingOffNothingIsSentButNotesStillEnd)
{
    track->add(60, 90, 0, 0.0, 0.25);
    track->setSeqEnabled(false);
    track->playFromStart();
    render(30);
    track->setSeqEnabled(true);
    track->stopPlayingNotes(); // its note-off fell due already
    render(1);
    EXPECT_TRUE(received.empty());
}

TEST_F(Sequencing, ATrackWithoutEngineReadsZeroAndIgnoresWrites)
{
    track->internalAU.reset();
    track->setTempo(90.0);
    track->add(60, 90, 0, 0.0, 1.0);
    track->play();
    EXPECT_EQ(track->tempo(), 0.0);
    EXPECT_EQ(track->length(), 0.0);
    EXPECT_FALSE(track->isPlaying());
    EXPECT_FALSE(track->loopEnabled());
}

// ---- the multi-track sequencer ----

using namespace midifile;

struct MultiTrack : Sequencing {
    /// A track of one note at `noteBeat` and its end-of-track at `endBeat` (480 ticks a beat).
    static Bytes trackBytes(int note, std::uint32_t noteBeat, std::uint32_t endBeat)
    {
        return midifile::track(join({event(noteBeat * 480, {0x90, std::uint8_t(note), 100}),
                           event(240, {0x80, std::uint8_t(note), 0}),
                           event((endBeat - noteBeat) * 480 - 240, {0xFF, 0x2F, 0x00})}));
    }
    SXMIDIFile file(const std::vector<Bytes> &tracks)
    {
        // Format 1: a leading tempo track, then the note tracks.
        std::vector<Bytes> parts{header(1, std::uint16_t(tracks.size() + 1), 480),
                                 midifile::track(join({event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}),
                                                       event(0, {0xFF, 0x2F, 0x00})}))};
        parts.insert(parts.end(), tracks.begin(), tracks.end());
        return SXMIDIFile(write(folder, "song.mid", join(parts)));
    }
    static bool logged(const LogCapture &capture, const std::string &text)
    {
        const auto messages = capture.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string &m) { return m.find(text) != std::string::npos; });
    }
    MultiTrack() { SXSettings::setEnableLogging(true); }
    sxtest::ScratchFolder folder;
};

TEST_F(MultiTrack, AggregatesFollowTheTracks)
{
    SXSequencer none(std::nullopt);
    EXPECT_EQ(none.tempo(), 0.0);
    none.setTempo(100.0);
    EXPECT_EQ(none.length(), 0.0);
    EXPECT_FALSE(none.isPlaying());

    SXSequencer sequencer(std::vector<std::shared_ptr<SXNode>>{instrument, instrument});
    ASSERT_EQ(sequencer.tracks.size(), 2u);
    sequencer.tracks[1]->setLength(2.0);
    EXPECT_EQ(sequencer.length(), 2.0);
    sequencer.setTempo(90.0);
    EXPECT_EQ(sequencer.tracks[1]->tempo(), 90.0);
    sequencer.play();
    EXPECT_TRUE(sequencer.isPlaying());
    EXPECT_EQ(sequencer.getTrackFor(instrument), sequencer.tracks[0]);
}

TEST_F(MultiTrack, AnIndexOutOfRangeAddsNothingAndSaysSo)
{
    LogCapture capture;
    SXSequencer sequencer(std::vector<std::shared_ptr<SXNode>>{instrument, instrument});
    sequencer.add(60, 90, 0, 0.0, 1.0, 5);
    EXPECT_TRUE(logged(capture, "Track index 5 out of range (sequencer has 2 tracks)"));
}

TEST_F(MultiTrack, LoadingGivesEveryTrackTheLongestLengthSoLateNotesPlay)
{
    SXSequencer sequencer(std::vector<std::shared_ptr<SXNode>>{instrument, instrument});
    sequencer.load(file({trackBytes(60, 1, 16), trackBytes(62, 10, 12)}));
    EXPECT_EQ(sequencer.tracks[0]->length(), 16.0);
    EXPECT_EQ(sequencer.tracks[1]->length(), 16.0);
    // Drive the second track's engine: its note at beat 10 sounds.
    track = sequencer.tracks[1];
    track->setTarget(instrument);
    engine().allocateRenderResources();
    track->playFromStart();
    render(10 * 22050 / int(N) + 2);
    EXPECT_EQ(noteOns(), (std::vector<Delivery>{{10 * 22050, 0x90, 62, 100}}));
}

// Forty notes a tick apart from tick 470 (samples 21589 to 23389), the same file loaded again
// while stopped after 44 cycles, around the stretch the last window served: each note sounds
// and ends once.
TEST_F(MultiTrack, LoadingTheSameFileWhileStoppedSoundsEachNoteOnce)
{
    Bytes events;
    for (int i = 0; i < 40; ++i) {
        events = join({events, event(i == 0 ? 470 : 1, {0x90, std::uint8_t(40 + i), 100})});
    }
    for (int i = 0; i < 40; ++i) {
        events = join({events, event(i == 0 ? 60 : 0, {0x80, std::uint8_t(40 + i), 0})});
    }
    const SXMIDIFile song = file({midifile::track(join({events, event(1400, {0xFF, 0x2F, 0x00})}))});
    for (int stoppedCycles : {0, 2}) {
        SXSequencer sequencer(std::vector<std::shared_ptr<SXNode>>{instrument});
        sequencer.load(song);
        track = sequencer.tracks[0];
        track->setTarget(instrument);
        engine().allocateRenderResources();
        received.clear();
        cycle = 0;
        sequencer.playFromStart();
        render(44);
        sequencer.stop();
        sequencer.load(song);
        render(stoppedCycles);
        sequencer.play();
        render(20);
        std::map<std::pair<int, int>, int> count; // status, key
        for (const auto &d : received) {
            ++count[{d.status, d.data1}];
        }
        for (int key = 40; key < 80; ++key) {
            EXPECT_EQ((count[{0x90, key}]), 1) << "note " << key << ", stopped " << stoppedCycles << " cycles";
            EXPECT_EQ((count[{0x80, key}]), 1) << "note " << key << ", stopped " << stoppedCycles << " cycles";
        }
    }
}

TEST_F(MultiTrack, CountMismatchesAreLoggedAndTheSurplusLeftAlone)
{
    {
        LogCapture capture;
        SXSequencer three(std::vector<std::shared_ptr<SXNode>>{instrument, instrument, instrument});
        three.tracks[2]->setLength(7.0);
        three.load(file({trackBytes(60, 1, 4), trackBytes(62, 1, 4)}));
        EXPECT_TRUE(logged(capture, "Error: Track count less than file track count, ignoring 1 nodes"));
        EXPECT_EQ(three.tracks[0]->length(), 4.0);
    }
    {
        LogCapture capture;
        SXSequencer one(instrument);
        one.load(file({trackBytes(60, 1, 4), trackBytes(62, 1, 8), trackBytes(64, 1, 8)}));
        EXPECT_TRUE(logged(capture, "Error: Track count and file track count do not match, dropped 2 tracks"));
        EXPECT_EQ(one.length(), 4.0);
    }
}

} // namespace
