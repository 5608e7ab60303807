// The node recorder: which file it writes and how, its refusals, the duration limit, reset.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"
#include "Sonorix/Nodes/Playback/Players/PlayerTestSupport.hpp"
#include "Sonorix/Nodes/support/NodeRender.hpp"
#include "Sonorix/Taps/SXAmplitudeTap.hpp"
#include "Sonorix/Taps/SXNodeRecorder.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Keeps the background queue busy from its making until released, at the latest when it goes.
class QueueHold {
  public:
    QueueHold()
    {
        DispatchQueue::global().async([gate = gate_.get_future().share()] { gate.wait(); });
    }
    ~QueueHold() { release(); }
    QueueHold(const QueueHold &) = delete;
    QueueHold &operator=(const QueueHold &) = delete;
    void release()
    {
        if (!released_) {
            released_ = true;
            gate_.set_value();
        }
    }

  private:
    std::promise<void> gate_;
    bool released_ = false;
};

/// Holds the first thread that logs a message containing `text` (its record reaches the sink
/// first) until released, at the latest when it goes.
class LogHold {
  public:
    explicit LogHold(std::string text) : state_(std::make_shared<State>())
    {
        state_->text = std::move(text);
        state_->gate = release_.get_future().share();
        const std::lock_guard guard(state_->mutex);
        state_->previous = setLogSink([state = state_](const LogRecord &record) {
            LogSink previous;
            {
                const std::lock_guard guard(state->mutex);
                previous = state->previous;
            }
            if (previous) {
                previous(record);
            }
            if (record.message.find(state->text) != std::string::npos && !state->holding.exchange(true)) {
                state->held.set_value();
                state->gate.wait();
            }
        });
    }
    ~LogHold()
    {
        release();
        const std::lock_guard guard(state_->mutex);
        setLogSink(state_->previous);
    }
    LogHold(const LogHold &) = delete;
    LogHold &operator=(const LogHold &) = delete;
    /// False when no thread came within five seconds.
    bool waitUntilHeld()
    {
        return heldOnce_.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
    void release()
    {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }

  private:
    // Shared with the sink: a thread that took it just before the hold ended still uses it.
    struct State {
        std::string text;
        std::mutex mutex; // the previous sink, set once the new one is in
        LogSink previous;
        std::atomic<bool> holding{false};
        std::promise<void> held;
        std::shared_future<void> gate;
    };
    std::shared_ptr<State> state_;
    std::promise<void> release_;
    std::future<void> heldOnce_ = state_->held.get_future();
    bool released_ = false;
};

struct NodeRecorder : sxtest::GraphFixture {
    NodeRecorder()
    {
        SXManager::setOutput(node);
        startOffline();
    }
    ~NodeRecorder() override
    {
        for (const auto &path : made) {
            std::filesystem::remove(path);
        }
    }
    std::shared_ptr<SXNodeRecorder> recorder(const std::shared_ptr<SXAudioFile> &file = nullptr)
    {
        auto r = SXNodeRecorder::make(node, file);
        made.push_back(r->internalAudioFile()->url());
        return r;
    }
    /// A tap removed while it is waited for ends the wait early: only a tap that stays is checked.
    void render(AVAudioFrameCount frames, bool tapStays = true)
    {
        sxtest::renderOutput(frames);
        const bool delivered = node->avAudioUnitOrNode()->waitForTapDeliveries();
        if (tapStays) {
            ASSERT_TRUE(delivered);
        }
    }
    std::size_t count(const std::string &text) const
    {
        const auto messages = log.messages();
        return std::size_t(std::count_if(messages.begin(), messages.end(), [&](const std::string &m) {
            return m.find(text) != std::string::npos;
        }));
    }

    std::shared_ptr<sxtest::ToneNode> node = std::make_shared<sxtest::ToneNode>();
    std::vector<std::filesystem::path> made;
    LogCapture log;
};

TEST_F(NodeRecorder, WithoutAFileWritesANewUUIDNamedCafInTheTemporaryFolderInTheEngineFormat)
{
    const auto r = recorder();
    const auto &file = *r->internalAudioFile();
    const std::filesystem::path url = file.url();
    EXPECT_EQ(url.parent_path(), FileManager::defaultManager().temporaryDirectory());
    EXPECT_EQ(url.extension(), ".caf");
    EXPECT_EQ(url.stem().string().size(), 36u) << "a UUID string";
    EXPECT_EQ(file.fileFormat().sampleRate(), SXSettings::audioFormat().sampleRate());
    EXPECT_EQ(file.fileFormat().channelCount(), SXSettings::audioFormat().channelCount());
    EXPECT_NE(recorder()->internalAudioFile()->url(), file.url()) << "each recorder has a file of its own";
}

TEST_F(NodeRecorder, AGivenFileIsRecreatedEmptyInItsOwnFormat)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "take.wav";
    AVAudioSettings settings =
        audioSettings(AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 22050.0, 1, true));
    {
        SXAudioFile old(forWriting, path, settings);
        auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(22050.0, 1), 1000);
        buffer->setFrameLength(1000);
        old.write(*buffer);
    }
    const auto given = std::make_shared<SXAudioFile>(forReading, path);
    ASSERT_EQ(given->length(), 1000);
    const auto r = SXNodeRecorder::make(node, given);
    EXPECT_EQ(r->recordedDuration(), 0.0);
    EXPECT_EQ(r->internalAudioFile()->url(), path);
    EXPECT_EQ(r->internalAudioFile()->fileFormat().sampleRate(), 22050.0);
    EXPECT_EQ(r->internalAudioFile()->fileFormat().channelCount(), 1u);
    EXPECT_EQ(SXAudioFile(forReading, path).length(), 0);
}

TEST_F(NodeRecorder, RefusalsAndTheClearedFileAreLogged)
{
    const auto r = recorder();
    const auto nodeless = SXNodeRecorder::make(nullptr);
    made.push_back(nodeless->internalAudioFile()->url());
    nodeless->record();
    EXPECT_FALSE(nodeless->isRecording());
    EXPECT_EQ(count("Error: input node is nil"), 1u);

    r->record();
    r->record();
    EXPECT_EQ(count("Warning: already recording"), 1u);
    EXPECT_EQ(count("Recording using format "), 1u);
    r->stop();
    r->stop();
    EXPECT_EQ(count("Warning: Cannot stop recording, already stopped"), 1u);
    r->reset();
    EXPECT_EQ(count("File has been cleared"), 1u);
}

TEST_F(NodeRecorder, ALimitStopsAfterTheBufferThatReachesIt)
{
    const auto r = recorder();
    r->setDurationToRecord(0.5);
    r->record();
    render(44100, false);
    ASSERT_TRUE(sxtest::waitUntil([&] { return !r->isRecording(); }))
        << "the stop at the limit never took its tap off";
    const double rate = SXSettings::audioFormat().sampleRate();
    EXPECT_GE(r->recordedDuration(), 0.5);
    EXPECT_LE(r->recordedDuration(), 0.5 + 1024.0 / rate);
    EXPECT_EQ(count("Warning: Cannot stop recording"), 0u) << "one stop acted";

    // What was written is what the node played.
    const auto read = r->audioFile();
    ASSERT_TRUE(read);
    auto buffer = AVAudioPCMBuffer::make(read->processingFormat(), 1024);
    read->read(*buffer);
    for (AVAudioFrameCount i = 0; i < buffer->frameLength(); i += 97) {
        ASSERT_NEAR(buffer->floatChannelData()[1][i], sxtest::toneSample(i, 1), 1e-6) << i;
    }

    r->record(); // its tap gone with the stop, a fresh one goes on
    EXPECT_TRUE(r->isRecording());
    r->stop();
}

TEST_F(NodeRecorder, WithoutALimitItRecordsUntilStoppedAndResetEmptiesTheFile)
{
    const auto r = recorder();
    r->record();
    render(8192);
    EXPECT_TRUE(r->isRecording());
    EXPECT_DOUBLE_EQ(r->recordedDuration(), 8192.0 / SXSettings::audioFormat().sampleRate());
    r->reset();
    EXPECT_FALSE(r->isRecording());
    EXPECT_EQ(r->recordedDuration(), 0.0);
    EXPECT_TRUE(std::filesystem::exists(r->internalAudioFile()->url()));
    render(2048);
    EXPECT_EQ(r->recordedDuration(), 0.0) << "stopped";
}

// A stop keeps the frames the tap still holds from whatever thread it comes, even from one
// made after an earlier take's tap thread ended, which may be given that thread's id; so does
// the last owner's release, which removes the tap.
TEST_F(NodeRecorder, AStopFromAThreadMadeAfterAnEarlierTakeKeepsItsLastFrames)
{
    auto r = recorder();
    r->record();
    render(2048); // a whole tap buffer: the tap's thread writes
    r->stop();
    ASSERT_EQ(r->audioFile()->length(), 2048);
    for (const int take : {2, 3, 4}) {
        SCOPED_TRACE(take);
        r->record();
        render(500); // less than a tap buffer: all of it still in the tap
        std::thread([&] { r->stop(); }).join();
        EXPECT_FALSE(r->isRecording());
        EXPECT_EQ(r->audioFile()->length(), 2048 + 500 * (take - 1)) << "complete once the stop returns";
    }
    r->record();
    render(500);
    std::thread([&] { r.reset(); }).join();
    EXPECT_FALSE(node->avAudioUnitOrNode()->tapBlock(0)) << "the tap outlived its recorder";
}

// The last owner lets go from another thread while the tap's block runs: held in the stop at
// the limit (which waits a buffer's time, 93 ms, before it goes on), or just as the limit has
// stopped the recording there (the 4,096 frames and 0.05 s, tried 20 times). The tap
// goes with the recorder, so that the next recorder on the node records at once. Run in a
// child: a removal made on the tap's own thread ends the process, or hangs it.
struct NodeRecorderDeathTest : NodeRecorder {};

TEST_F(NodeRecorderDeathTest, ARecorderLetGoWhileItsBlockRunsTakesItsTapWithIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sxtest::endIfHung(); // a removal that waits for itself hangs the child instead
            std::string failed;
            for (const bool held : {true, false}) {
                SXSettings::setFixTruncatedRecordings(held);
                SXSettings::setRecordingBufferLength(held ? SXSettings::BufferLength::samples4096
                                                          : SXSettings::BufferLength::samples1024);
                const int runs = held ? 2 : 20;
                int outlived = 0;
                int refused = 0;
                for (int run = 0; run < runs; ++run) {
                    auto r = recorder();
                    r->setDurationToRecord(0.05);
                    r->record();
                    sxtest::renderOutput(4096); // not waited for: the tap's thread is still at it
                    if (held && !sxtest::waitUntil([&] { return !r->isRecording(); })) {
                        failed += "the limit never stopped the recording. ";
                    }
                    std::thread([&] { r.reset(); }).join();
                    outlived += node->avAudioUnitOrNode()->tapBlock(0) ? 1 : 0;
                    const auto next = recorder();
                    next->record();
                    refused += next->isRecording() ? 0 : 1;
                    next->stop();
                    node->avAudioUnitOrNode()->removeTapOnBus(
                        0); // a tap left behind: the next run starts clean
                }
                if (outlived + refused > 0) {
                    failed += std::string(held ? "held in the stop" : "just after the limit") +
                              ": the tap outlived its recorder in " + std::to_string(outlived) + " of " +
                              std::to_string(runs) + " runs, the next recorder could not record in " +
                              std::to_string(refused) + ". ";
                }
            }
            std::fputs(failed.c_str(), stderr);
            std::_Exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// A tap that took the recorder's place, as an amplitude tap's start does (it removes whatever
// is on the bus), or another recorder's once that tap has gone, stays whichever of the
// recorder's removals comes after: its last owner's release, its caller's stop, the removal
// its limit left to the background queue (held here until the tap has been replaced), a record
// or a caller's stop after that limit.
TEST_F(NodeRecorder, ATapThatTookItsPlaceStaysThroughTheRecordersRemovals)
{
    enum class Then { letGo, stop, limitsQueuedRemoval, recordAfterLimit, stopAfterLimit };
    struct Case {
        const char *label;
        Then then;
        bool byRecorder; // else by an amplitude tap
    };
    SXSettings::setFixTruncatedRecordings(false);
    const auto tapped = node->avAudioUnitOrNode();
    for (const Case &c :
         {Case{"let go", Then::letGo, false}, Case{"stopped by its caller", Then::stop, false},
          Case{"the limit's queued removal", Then::limitsQueuedRemoval, false},
          Case{"recording again after its limit", Then::recordAfterLimit, false},
          Case{"stopped by its caller after its limit", Then::stopAfterLimit, false},
          Case{"let go, another recorder in its place", Then::letGo, true},
          Case{"the limit's queued removal, another recorder in its place", Then::limitsQueuedRemoval,
               true}}) {
        SCOPED_TRACE(c.label);
        QueueHold queueHeld;
        auto r = recorder();
        const bool limited = c.then == Then::limitsQueuedRemoval || c.then == Then::recordAfterLimit ||
                             c.then == Then::stopAfterLimit;
        if (limited) {
            r->setDurationToRecord(0.05);
        }
        r->record();
        render(limited ? 4096 : 1024);
        if (limited) {
            ASSERT_GE(r->recordedDuration(), 0.05) << "the limit was reached";
        }
        ASSERT_TRUE(r->isRecording()) << "it said it had stopped with its tap still on the bus";
        SXAmplitudeTap amplitude(node, 256);
        amplitude.start();
        const auto other = recorder();
        if (c.byRecorder) {
            amplitude.stop();
            other->record();
            ASSERT_TRUE(other->isRecording());
        }
        switch (c.then) {
        case Then::letGo:
            r.reset();
            break;
        case Then::stop:
        case Then::stopAfterLimit:
            r->stop();
            break;
        case Then::recordAfterLimit:
            r->record();
            break;
        case Then::limitsQueuedRemoval:
            break;
        }
        queueHeld.release();
        DispatchQueue::global().sync([] {});
        EXPECT_TRUE(tapped->tapBlock(0)) << "the tap in its place was removed";
        const double before = other->recordedDuration();
        render(1024);
        if (c.byRecorder) {
            EXPECT_DOUBLE_EQ(other->recordedDuration() - before,
                             1024.0 / SXSettings::audioFormat().sampleRate())
                << "the tap on the bus is the other recorder's";
            other->stop();
        } else {
            EXPECT_GT(amplitude.amplitude(), 0.1f) << "the tap on the bus is the amplitude tap's";
            amplitude.stop();
        }
    }
}

// Stopped at its limit, a recorder says so only once its tap has left the bus, so that a
// recorder made on the node then records at once, with the first still held: held in the stop
// at the limit (which waits a buffer's time there), or with its tap's removal waiting behind
// other work on the background queue; meanwhile it still says it records, and a caller's stop
// takes the tap off at once, never waiting for the queue, after which it may record again.
TEST_F(NodeRecorder, OnceTheLimitHasStoppedItTheBusIsFreeForTheNextRecording)
{
    enum class Then { waitForIt, stop, stopAndRecordAgain };
    struct Case {
        const char *label;
        bool held;      // waits a buffer's time in the stop at the limit
        bool queueBusy; // the tap's removal waits behind other work on the background queue
        Then then;
    };
    const auto tapped = node->avAudioUnitOrNode();
    const double rate = SXSettings::audioFormat().sampleRate();
    for (const Case &c : {Case{"held in the stop at the limit", true, false, Then::waitForIt},
                          Case{"its removal behind other work", false, true, Then::waitForIt},
                          Case{"stopped by its caller while its removal waits", false, true, Then::stop},
                          Case{"stopped and recording again while its removal waits", false, true,
                               Then::stopAndRecordAgain}}) {
        SCOPED_TRACE(c.label);
        SXSettings::setFixTruncatedRecordings(c.held);
        std::optional<QueueHold> queueHeld;
        if (c.queueBusy) {
            queueHeld.emplace();
        }
        const auto first = recorder();
        first->setDurationToRecord(0.05);
        first->record();
        if (c.queueBusy) {
            render(4096); // past the limit, its tap still there
            EXPECT_TRUE(first->isRecording()) << "it said it had stopped with its tap still on the bus";
            if (c.then == Then::waitForIt) {
                queueHeld->release();
            } else {
                first->stop();
            }
        } else {
            sxtest::renderOutput(4096);
        }
        ASSERT_TRUE(sxtest::waitUntil([&] { return !first->isRecording(); }));
        EXPECT_FALSE(tapped->tapBlock(0)) << "its tap outlived its stop";
        EXPECT_GE(first->recordedDuration(), 0.05);

        const auto next = c.then == Then::stopAndRecordAgain ? first : recorder();
        next->setDurationToRecord(0.0);
        next->record();
        EXPECT_TRUE(next->isRecording()) << "the next recording was refused";
        queueHeld.reset(); // the limit's removal, should it still be queued, runs now
        DispatchQueue::global().sync([] {});
        const double before = next->recordedDuration();
        render(1024);
        EXPECT_TRUE(next->isRecording());
        EXPECT_DOUBLE_EQ(next->recordedDuration() - before, 1024.0 / rate) << "the next recording's frames";
        next->stop();
    }
}

// Two record() calls at once, both finding the recorder stopped: held at its lock behind a
// third call, whose tap a tap already on the bus refused (it logs that under the lock), and let
// go together once that tap has gone. The second is refused as already recording; the first
// take is whole, and its stop takes its tap off the bus.
TEST_F(NodeRecorder, OfTwoRecordsAtOnceTheSecondIsRefusedAndTheFirstTakeIsWhole)
{
    const auto tapped = node->avAudioUnitOrNode();
    tapped->installTapOnBus(0, 256, std::nullopt, [](const auto &, const auto &) {});
    const auto r = recorder();
    std::vector<std::thread> calls;
    {
        LogHold hold("cannot install a tap");
        calls.emplace_back([&] { r->record(); });
        ASSERT_TRUE(hold.waitUntilHeld());
        tapped->removeTapOnBus(0);
        for (int i = 0; i < 2; ++i) {
            calls.emplace_back([&] { r->record(); });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // both past the check, at the lock
    }
    for (auto &call : calls) {
        call.join();
    }
    EXPECT_EQ(count("Warning: already recording"), 1u);
    EXPECT_EQ(count("Error: cannot install a tap"), 1u) << "only the call before the tap went";
    EXPECT_TRUE(r->isRecording());
    render(2048);
    r->stop();
    EXPECT_EQ(count("Warning: Cannot stop recording, already stopped"), 0u);
    EXPECT_DOUBLE_EQ(r->recordedDuration(), 2048.0 / SXSettings::audioFormat().sampleRate());
    EXPECT_FALSE(tapped->tapBlock(0)) << "its tap outlived its stop";
}

// A reset while a record() holds the recorder's lock, held there as it logs that a tap already
// on the bus refused its own: the reset waits for it, so that no take begins on the file while
// a reset removes it and makes it again.
TEST_F(NodeRecorder, AResetWaitsForARecordUnderWay)
{
    const auto tapped = node->avAudioUnitOrNode();
    tapped->installTapOnBus(0, 256, std::nullopt, [](const auto &, const auto &) {});
    const auto r = recorder();
    std::atomic<bool> reset{false};
    std::thread recording, resetting;
    {
        LogHold hold("cannot install a tap");
        recording = std::thread([&] { r->record(); });
        ASSERT_TRUE(hold.waitUntilHeld());
        resetting = std::thread([&] {
            r->reset();
            reset = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // time to go on, were it free to
        EXPECT_FALSE(reset.load()) << "the reset went on while the record() held the lock";
    }
    recording.join();
    resetting.join();
    EXPECT_TRUE(reset.load());
    EXPECT_EQ(count("File has been cleared"), 1u);
    tapped->removeTapOnBus(0);
}

// record(), stop() and reset() from three threads, each calling all three in turn from a
// place of its own a counted number of times, while a fourth renders. Afterwards a take is
// whole and no tap is left on the bus. Short in a plain build; a build with ThreadSanitizer
// sees any state the calls share unguarded.
TEST_F(NodeRecorder, RecordStopAndResetOnThreeThreadsLeaveAWholeTakeAndNoTap)
{
    const auto r = recorder();
    std::atomic<bool> done{false};
    std::thread rendering([&] {
        while (!done.load()) {
            sxtest::renderOutput(512);
        }
    });
    std::vector<std::thread> callers;
    for (int first = 0; first < 3; ++first) {
        callers.emplace_back([&r, first] {
            for (int i = first; i < first + 150; ++i) {
                switch (i % 3) {
                case 0:
                    r->record();
                    break;
                case 1:
                    r->stop();
                    break;
                default:
                    r->reset();
                }
            }
        });
    }
    for (auto &caller : callers) {
        caller.join();
    }
    done = true;
    rendering.join();
    EXPECT_EQ(count("Error"), 0u) << "a call failed on the file";
    r->reset();
    EXPECT_FALSE(node->avAudioUnitOrNode()->tapBlock(0)) << "a tap outlived the stress";
    r->record();
    render(2048);
    r->stop();
    EXPECT_DOUBLE_EQ(r->recordedDuration(), 2048.0 / SXSettings::audioFormat().sampleRate());
    EXPECT_EQ(r->audioFile()->length(), 2048);
    EXPECT_FALSE(node->avAudioUnitOrNode()->tapBlock(0)) << "the take's tap outlived its stop";
}

// A take after a reset stops at the limit as the first did, after the tap buffer that reaches
// it: 0.05 s are 2,205 frames, which three buffers of 1,024 reach.
TEST_F(NodeRecorder, ATakeAfterAResetStopsAtTheSameLimit)
{
    const auto r = recorder();
    r->setDurationToRecord(0.05);
    const auto tapSize = SXSettings::samplesCount(SXSettings::recordingBufferLength());
    const auto limit = std::uint32_t(std::ceil(0.05 * SXSettings::audioFormat().sampleRate()));
    const std::int64_t whole = (limit + tapSize - 1) / tapSize * tapSize;
    for (const int take : {1, 2}) {
        SCOPED_TRACE(take);
        r->record();
        render(4096, false); // every buffer handed on, the limit's removal perhaps not yet made
        r->stop();
        EXPECT_EQ(r->audioFile()->length(), whole);
        r->reset();
    }
}

TEST_F(NodeRecorder, ASecondTapOnTheBusIsRefusedAndTheRecorderStaysStopped)
{
    node->avAudioUnitOrNode()->installTapOnBus(0, 256, std::nullopt, [](const auto &, const auto &) {});
    const auto r = recorder();
    r->record();
    EXPECT_FALSE(r->isRecording());
    EXPECT_EQ(count("Error: cannot install a tap"), 1u);
    node->avAudioUnitOrNode()->removeTapOnBus(0);
}

// A user's offline bounce: a file played through a player into a recorder in a tight loop
// of renders, nothing waited for between them. The recorder's writer is slower than the
// renders, and a render may hold more frames than the tap's queue; the recording must still
// get every frame, in order, up to the last one rendered before the stop, whether or not the
// renders end on a whole buffer of the tap and whether or not the tap has caught up.
struct OfflineRecording : sxtest::GraphFixture {
    void bounce(double seconds, AVAudioFrameCount frames, int renders, bool waitBeforeStop = true)
    {
        const auto path = playertest::sineFile(folder.path() / "take.caf", 44100.0, 2, seconds);
        const auto player = SXPlayer::make(path);
        ASSERT_TRUE(player);
        SXManager::setOutput(player);
        startOffline(frames);
        const auto r = SXNodeRecorder::make(player);
        const auto url = r->internalAudioFile()->url();
        r->record();
        player->play();
        auto out = AVAudioPCMBuffer::make(SXSettings::audioFormat(), frames);
        std::vector<std::vector<float>> rendered(2);
        for (int i = 0; i < renders; ++i) {
            ASSERT_EQ(engine()->renderOffline(frames, *out), AVAudioEngineManualRenderingStatus::success);
            for (std::uint32_t c = 0; c < 2; ++c) {
                rendered[c].insert(rendered[c].end(), out->floatChannelData()[c], out->floatChannelData()[c] + frames);
            }
        }
        if (waitBeforeStop) {
            ASSERT_TRUE(player->avAudioUnitOrNode()->waitForTapDeliveries());
        }
        EXPECT_EQ(player->avAudioUnitOrNode()->tapDroppedFrames(0), 0u);
        r->stop();

        const auto read = r->audioFile();
        ASSERT_TRUE(read);
        const auto length = AVAudioFrameCount(read->length());
        const auto all = AVAudioFrameCount(rendered[0].size());
        ASSERT_EQ(length, all) << "every one of the " << all << " frames rendered";
        auto recorded = AVAudioPCMBuffer::make(read->processingFormat(), std::max(length, 1u));
        read->read(*recorded);
        ASSERT_EQ(recorded->frameLength(), length);
        for (std::uint32_t c = 0; c < 2; ++c) {
            std::size_t wrong = 0;
            for (AVAudioFrameCount i = 0; i < length; ++i) {
                wrong += recorded->floatChannelData()[c][i] != rendered[c][i];
            }
            EXPECT_EQ(wrong, 0u) << "frames of channel " << c << " unlike what was rendered";
        }
        EXPECT_GT(sxtest::peak(std::span<const float>(rendered[0].data(), rendered[0].size())), 0.4);
        std::filesystem::remove(url);
    }

    sxtest::ScratchFolder folder;
};

TEST_F(OfflineRecording, ATightOfflineLoopRecordsEveryFrameItRendered)
{
    bounce(1.0, 512, 100);
}

// Each render is more than the tap's queue holds at once; 88,200 frames are 86 tap buffers
// and 136 frames.
TEST_F(OfflineRecording, RendersLargerThanTheTapsQueueAreRecordedWhole)
{
    bounce(3.0, 44100, 2);
}

// 45,000 frames, 43 tap buffers and 968 frames, stopped as soon as the last render returns.
TEST_F(OfflineRecording, AStopRightAfterTheRendersRecordsTheirLastFrames)
{
    bounce(2.0, 1000, 45, false);
}

} // namespace
