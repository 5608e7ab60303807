// The clip recorder, rendered offline from a ramp so that every frame tells where it came
// from: trimming within and across buffers, when clips finish and with what, and the stops.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Nodes/support/NodeRender.hpp"
#include "Sonorix/Taps/SXClipRecorder.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

constexpr double kRate = 44100.0;

// Frame n is (n mod 32,768) / 32,768 on every channel: exact in 16 bits.
float rampSample(std::int64_t frame, std::uint32_t)
{
    // The values repeat after 32,768 frames, well beyond the highest frame these tests read back,
    // so a sample names its frame: 1,034 reads as 1,034 / 32,768.
    return float(frame % 32768) / 32768.0f;
}

struct RampNode : SXNode {
    RampNode() : SXNode(AVAudioUnit::make(std::make_shared<sxtest::SampleUnit>(rampSample)), false) {}
};

// Holds either a clip or an error. The frames and the existed flag are filled in just for a clip;
// before the completion runs, everything is empty.
struct Outcome {
    std::optional<ClipRecording> clip;
    std::optional<NSError> error;
    std::vector<float> frames; // channel 0, read back while the file exists
    bool existed = false;
};

struct ClipRecorder : sxtest::GraphFixture {
    ClipRecorder()
    {
        // "Now" on the timeline stays put while the test runs.
        HostClock::useManualTime(HostClock::hostTimeForSeconds(1000.0));
        SXManager::setOutput(node);
        startOffline();
        // This puts the position at frame 512 before the recorder has its tap, so frames 0 to 511
        // cannot be recorded and the tests ask for clips from 512 on.
        render(512); // the timeline starts from a render
        recorder = SXClipRecorder::make(node);
        // Starting at sample time 0 makes clip times count from the first rendered frame:
        // seconds(600) is frame 600.
        recorder->start(AVAudioTime(AVAudioFramePosition(0), kRate));
    }
    void render(AVAudioFrameCount frames)
    {
        sxtest::renderOutput(frames);
        // Clips are written and completed as tap buffers arrive, not inside the render call.
        // Without this wait, the outcomes could be read too early.
        ASSERT_TRUE(node->avAudioUnitOrNode()->waitForTapDeliveries());
    }
    ~ClipRecorder() override
    {
        recorder.reset();
        HostClock::useRealTime();
    }
    /// A completion that keeps what it got.
    ClipRecordingCompletion keep()
    {
        // The slot is taken when the clip is asked for, so outcomes are numbered in the order of
        // the requests, whichever clip ends first. A request that is refused leaves its slot
        // empty.
        outcomes.emplace_back();
        const std::size_t index = outcomes.size() - 1;
        return [this, index](const ClipRecordingResult &result) {
            const std::lock_guard guard(lock);
            Outcome &o = outcomes[index];
            ++calls;
            if (const auto *clip = std::get_if<ClipRecording>(&result)) {
                o.clip = *clip;
                // The file is gone once the completion returns, so its existence and its samples
                // have to be captured in here.
                o.existed = std::filesystem::exists(clip->url);
                SXAudioFile file(forReading, clip->url);
                auto buffer =
                    AVAudioPCMBuffer::make(file.processingFormat(), AVAudioFrameCount(file.length()));
                file.read(*buffer);
                o.frames.assign(buffer->floatChannelData()[0],
                                buffer->floatChannelData()[0] + buffer->frameLength());
            } else {
                o.error = std::get<NSError>(result);
            }
        };
    }
    static float at(std::int64_t frame) { return rampSample(frame, 0); }
    static double seconds(double frames) { return frames / kRate; }

    std::mutex lock;
    // Adding to the end of a deque leaves references to earlier outcomes valid, which a vector
    // would not promise.
    std::deque<Outcome> outcomes;
    int calls = 0;
    std::shared_ptr<RampNode> node = std::make_shared<RampNode>();
    std::shared_ptr<SXClipRecorder> recorder; // goes first: its tap writes to the above
};

// The half frame in the start keeps rounding out of the result: turned into seconds and back,
// 1,034.5 still cuts to 1,034, while a whole number could land just below itself and lose a frame.
TEST_F(ClipRecorder, AClipInsideOneBufferGetsExactlyItsFrames)
{
    // Tap buffers are 256 frames from frame 0: this clip is frames 1,034 to 1,133 of [1,024, 1,280).
    recorder->recordClip(seconds(1034.5), seconds(100.0), nullptr, keep());
    render(2048);
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(outcomes[0].clip);
    ASSERT_EQ(outcomes[0].frames.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        ASSERT_EQ(outcomes[0].frames[i], at(1034 + std::int64_t(i))) << i;
    }
    // The reported start is the 1,034.5 frames that were asked for, in seconds, and not the whole
    // frame 1,034 that the file begins with.
    EXPECT_NEAR(outcomes[0].clip->startTime, seconds(1034.5), 1e-12);
    EXPECT_NEAR(outcomes[0].clip->duration, seconds(100.0), 1e-12);
    EXPECT_TRUE(outcomes[0].existed);
    EXPECT_FALSE(std::filesystem::exists(outcomes[0].clip->url)) << "deleted after the completion";
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(ClipRecorder, AClipAcrossBuffersIsTrimmedAtBothEndsAndEndsWithTheBufferItEndsOn)
{
    // A duration whose end is exactly the end of the buffer [1,024, 1,280).
    const double start = seconds(1100.5), end = seconds(1280.0);
    double duration = end - start;
    // In floating point, start + (end - start) can miss end by a rounding step. These loops nudge
    // the duration one representable value at a time, first down and then up, until the sum is
    // exact. A clip ending a hair later would not end with this buffer.
    while (start + duration > end) {
        duration = std::nextafter(duration, 0.0);
    }
    while (start + duration < end) {
        duration = std::nextafter(duration, 1.0);
    }
    ASSERT_EQ(start + duration, end);
    recorder->recordClip(start, duration, nullptr, keep());
    // This clip overlaps the first, so both record from the same buffers: frames 600 to 1,599
    // beside 1,100 to 1,279.
    recorder->recordClip(seconds(600.5), seconds(1000.0), nullptr, keep());
    render(768); // up to frame 1,280
    {
        const std::lock_guard guard(lock);
        ASSERT_EQ(calls, 1) << "the first ends with the buffer ending at frame 1,280";
        // The buffer [1,024, 1,280) loses its first 76 frames and gives the other 180.
        ASSERT_EQ(outcomes[0].frames.size(), 1280u - 1100u);
        EXPECT_EQ(outcomes[0].frames.front(), at(1100));
        EXPECT_EQ(outcomes[0].frames.back(), at(1279));
    }
    render(2048);
    ASSERT_EQ(calls, 2);
    // The clip takes 168 frames of [512, 768), three whole buffers of 256 up to 1,536, and 64 of
    // the next: 168 + 768 + 64 = 1,000.
    ASSERT_EQ(outcomes[1].frames.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(outcomes[1].frames[i], at(600 + std::int64_t(i))) << i;
    }
}

TEST_F(ClipRecorder, AClipBegunBeforeThePositionStartsAtTheFirstBufferItGets)
{
    render(2048); // frames up to 2,560 have passed
    recorder->recordClip(0.0, 1.0, nullptr, keep());
    render(1024);
    // The clip asked for a whole second and has 1,024 frames. Stopping finishes it with those, as
    // a clip and not as an error, and its completion has run by the time stop returns.
    recorder->stop([] {});
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(outcomes[0].clip);
    // The start is moved from the 0.0 asked for to the first frame really recorded, so that it
    // matches the file.
    EXPECT_NEAR(outcomes[0].clip->startTime, seconds(2560.0), 1e-9);
    ASSERT_EQ(outcomes[0].frames.size(), 1024u);
    EXPECT_EQ(outcomes[0].frames.front(), at(2560));
    EXPECT_NEAR(outcomes[0].clip->duration, seconds(1024.0), 1e-12) << "shorter than asked: stopped early";
}

TEST_F(ClipRecorder, StopRunsItsCompletionOncePerListedClipAndAWaitingClipIsEmpty)
{
    int stops = 0;
    recorder->stop([&] { ++stops; });
    EXPECT_EQ(stops, 0) << "no clips";
    // The stop above ended the recorder even though it had no clips, so it must be started again
    // before it can record.
    recorder->start(AVAudioTime(AVAudioFramePosition(0), kRate));
    recorder->recordClip(seconds(600.0), 1.0, nullptr, keep());
    // Rendering reaches frame 1,536, far short of 5 s, so this clip is still waiting for its first
    // frame when the stop comes.
    recorder->recordClip(5.0, 1.0, nullptr, keep());
    render(1024);
    recorder->stop([&] { ++stops; });
    // The stop's completion runs for the clip under way and for the waiting one, so two clips make
    // two calls.
    EXPECT_EQ(stops, 2);
    ASSERT_EQ(calls, 2);
    EXPECT_TRUE(outcomes[0].clip);
    ASSERT_TRUE(outcomes[1].error);
    EXPECT_EQ(*outcomes[1].error, makeError(ClipRecordingError::clipIsEmpty));
    EXPECT_EQ(outcomes[1].error->localizedDescription(), "Clip is empty");
    recorder->stop([&] { ++stops; });
    EXPECT_EQ(stops, 2) << "not started";
}

TEST_F(ClipRecorder, StopRecordingCompletesAtOnceWithoutClipsAndOnTheMainQueueAfterThem)
{
    int done = 0;
    // With no clips there is nothing to wait for, so the completion runs before stopRecording
    // returns.
    recorder->stopRecording(std::nullopt, [&] { ++done; });
    EXPECT_EQ(done, 1);

    recorder->recordClip(seconds(600.5), 1.0, nullptr, keep());
    recorder->recordClip(seconds(700.5), 1.0, nullptr, keep());
    // The common end overrides the second that both clips asked for: they keep frames 600 to 999
    // and 700 to 999, which are 400 and 300 frames.
    recorder->stopRecording(seconds(1000.5), [&] {
        EXPECT_EQ(calls, 2) << "after every clip's own completion";
        ++done;
    });
    render(1024);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(done, 1) << "queued on the main queue";
    // The main queue's blocks wait until this thread runs them, so the completion cannot arrive
    // before this call.
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(outcomes[0].frames.size(), 400u);
    EXPECT_EQ(outcomes[1].frames.size(), 300u);
}

TEST_F(ClipRecorder, InvalidParametersThrowAndAnOverSpanIsATimingError)
{
    const NSError invalid = makeError(ClipRecordingError::invalidParameters);
    // NaN needs rows of its own: it compares false with every number, so a plain test for "below
    // zero" would let it through.
    for (const auto &[time, duration] : std::vector<std::pair<double, double>>{
             {-0.1, 1.0}, {0.0, 0.0}, {0.0, -1.0}, {std::nan(""), 1.0}, {0.0, std::nan("")}}) {
        try {
            recorder->recordClip(time, duration, nullptr, keep());
            ADD_FAILURE() << time << " " << duration;
        } catch (const NSError &error) {
            EXPECT_EQ(error, invalid);
            EXPECT_EQ(error.localizedDescription(), "Invalid Parameters");
        }
    }
    // A refused clip must not stay listed, or the recorder would count as recording.
    EXPECT_FALSE(recorder->isRecording());

    recorder->stop();
    recorder->setCurrentTime(2.0);
    // The clip covers 1.0 to 2.5 s. At 2 s part of it is still to come and it is accepted; once
    // the time is 3 s, start finds it over and fails it.
    recorder->recordClip(1.0, 1.5, nullptr, keep()); // not over yet at 2 s
    recorder->setCurrentTime(3.0);                   // now it is
    recorder->start(AVAudioTime(AVAudioFramePosition(0), kRate));
    ASSERT_EQ(calls, 1);
    // The five refused calls each left an empty outcome, so this clip's is the sixth and last,
    // while just one completion has run.
    ASSERT_TRUE(outcomes.back().error);
    EXPECT_EQ(*outcomes.back().error, makeError(ClipRecordingError::timingError));
}

TEST_F(ClipRecorder, TheTapSeesEachBufferBeforeItIsWritten)
{
    std::vector<AVAudioFrameCount> seen;
    recorder->recordClip(
        seconds(1034.5), seconds(300.0),
        [&](const AVAudioPCMBuffer &buffer, const AVAudioTime &) { seen.push_back(buffer.frameLength()); },
        keep());
    render(2048);
    // The tap is handed the trimmed buffers, not the full 256 frames: 1,034 to 1,279 are 246, and
    // 54 more make up the 300.
    EXPECT_EQ(seen, (std::vector<AVAudioFrameCount>{246, 54}));
}

TEST_F(ClipRecorder, ASecondRecorderOnTheNodeIsRefusedWhileTheFirstLivesAndTheFirstRecordsOn)
{
    // The first recorder holds the tap on this bus, so making another has to throw without
    // disturbing it.
    EXPECT_THROW(SXClipRecorder::make(node), NSError);
    recorder->recordClip(seconds(512.0), seconds(256.0), nullptr, keep());
    render(512);
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(outcomes[0].clip) << "the first recorder kept its tap";
    EXPECT_EQ(outcomes[0].frames.size(), 256u);
}

// The last owner lets go while the tap's block runs (held in a clip's tap): from the main
// thread, which then waits for the block, or inside that very block, whose tap only a queued
// removal can take off (the queue is held here until the row is done). Either way a clip
// recorder made on the node at once records, and the queued removal leaves its tap alone. A
// tap that took the recorder's place, as an amplitude tap's start does, stays. Run in a child:
// a removal made on the tap's own thread ends the process, or hangs it.
struct ClipRecorderDeathTest : ClipRecorder {
    enum class LetGo { fromMainInBlock, insideItsBlock, fromMainReplaced };
    struct Case {
        const char *label;
        LetGo letGo;
        bool replaced; // a plain tap takes its place, else a new clip recorder is made
    };
};

TEST_F(ClipRecorderDeathTest, ARecorderLetGoLeavesTheBusFreeAndTakesNoOtherTap)
{
    // The threadsafe style runs the test program anew for the child. A plain fork would copy the
    // calling thread alone, without the threads that deliver tap buffers and run the queue.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Assertions in the child would not reach the parent, so each failed check adds its row to a
    // text printed at the end. The child passes if it exits with 0 and prints nothing; one run can
    // report several rows.
    EXPECT_EXIT(
        {
            sxtest::endIfHung(); // a removal that waits for itself hangs the child instead
            const auto tapped = node->avAudioUnitOrNode();
            std::string failed;
            AVAudioFramePosition rendered = 512;
            const auto records = [&](const std::shared_ptr<SXClipRecorder> &r) {
                // Holds -1 until the clip ends, 0 if it ended in an error, and its duration
                // otherwise. It is shared because the completion may run after this lambda has
                // returned.
                const auto got = std::make_shared<std::atomic<double>>(-1.0); // the clip may end late
                r->recordClip(seconds(double(rendered)), seconds(256.0), nullptr,
                              [got](const ClipRecordingResult &result) {
                                  const auto *clip = std::get_if<ClipRecording>(&result);
                                  *got = clip ? clip->duration : 0.0;
                              });
                sxtest::renderOutput(512);
                rendered += 512;
                return tapped->waitForTapDeliveries() && std::abs(got->load() - seconds(256.0)) < 1e-9;
            };
            for (const Case &c :
                 {Case{"let go from the main thread while its block runs", LetGo::fromMainInBlock, false},
                  Case{"let go inside its block", LetGo::insideItsBlock, false},
                  Case{"let go inside its block, replaced", LetGo::insideItsBlock, true},
                  Case{"let go from the main thread, replaced", LetGo::fromMainReplaced, true}}) {
                const std::string row = c.label + std::string(": ");
                std::atomic<bool> inside{false};
                std::atomic<bool> go{false};
                std::atomic<bool> queueHeld{true};
                std::atomic<int> madeInside{0}; // 1: made, 2: refused
                // This block occupies the queue, so a removal queued behind it cannot run yet.
                // What the row does at once is thereby tested without the removal's help.
                DispatchQueue::global().async([&] {
                    while (queueHeld.load()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                });
                // Acts as another user of the bus would: takes off whatever tap is there and puts
                // on its own.
                const auto replace = [&] {
                    tapped->removeTapOnBus(0);
                    tapped->installTapOnBus(0, 256, std::nullopt, [](const auto &, const auto &) {});
                };
                const std::weak_ptr<SXClipRecorder> weak = recorder;
                // The recorder is still alive when its tap is replaced, so letting go of it
                // afterwards must recognise that the tap on the bus is no longer its own.
                if (c.letGo == LetGo::fromMainReplaced) {
                    replace();
                    recorder.reset();
                } else {
                    const bool insideBlock = c.letGo == LetGo::insideItsBlock;
                    recorder->recordClip(
                        seconds(double(rendered)), seconds(100.0),
                        [&, insideBlock](const AVAudioPCMBuffer &, const AVAudioTime &) {
                            inside = true;
                            if (insideBlock) {
                                // This drops the last owner on the very thread that runs the
                                // block. Waiting here for the block to end would be waiting for
                                // itself.
                                recorder.reset();
                                // Its tap cannot go from here: refused, not waited for.
                                try {
                                    SXClipRecorder::make(node);
                                    madeInside = 1;
                                } catch (const NSError &) {
                                    madeInside = 2;
                                }
                                return;
                            }
                            // Holds the block open so that the main thread lets go of the recorder
                            // while the block is certainly running.
                            while (!go.load()) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            }
                        },
                        nullptr);
                    sxtest::renderOutput(512); // not waited for: the block may be held
                    rendered += 512;
                    if (!sxtest::waitUntil([&] { return inside.load(); })) {
                        failed += row + "the clip's tap never ran. ";
                    }
                    if (insideBlock) {
                        // Polled and not checked once, because the flag that was waited for above
                        // is set before the block lets go of the recorder.
                        if (!sxtest::waitUntil([&] { return weak.expired(); })) {
                            failed += row + "the recorder outlived its last owner. ";
                        }
                        // 0 means that the attempt has not finished, so this waits for an answer
                        // first and then requires it to be the refusal.
                        if (!sxtest::waitUntil([&] { return madeInside.load() != 0; }) || madeInside != 2) {
                            failed += row + "a clip recorder made inside that block was not refused. ";
                        }
                    } else {
                        // The block goes on once the owner's letting go has returned, or once
                        // that removes the tap, which then waits for the block.
                        std::atomic<bool> letGo{false};
                        // This needs a thread of its own: the main thread may be stuck in the
                        // reset below, waiting for the block, which itself waits for go.
                        std::thread release([&] {
                            sxtest::waitUntil([&] { return letGo.load() || !tapped->tapBlock(0); });
                            go = true;
                        });
                        recorder.reset();
                        letGo = true;
                        // Joined before the check and before letGo goes out of scope, since the
                        // thread reads it.
                        release.join();
                        // Let go from the main thread, the recorder must be gone and its tap
                        // removed right away, with the queue still held.
                        if (!weak.expired() || tapped->tapBlock(0)) {
                            failed += row + "the recorder or its tap outlived its last owner. ";
                        }
                    }
                    if (c.replaced) {
                        // The recorder is gone by now but its queued removal is not yet run, so
                        // the new tap is in place when that removal gets its turn.
                        replace();
                    }
                }
                std::shared_ptr<SXClipRecorder> next;
                if (!c.replaced) {
                    try {
                        next = SXClipRecorder::make(node);
                        next->start(AVAudioTime(AVAudioFramePosition(0), kRate));
                        // The queue is still held, so a clip recorded here shows that the new
                        // recorder did not have to wait for the queued removal.
                        if (!records(next)) {
                            failed += row + "a clip recorder made at once did not record. ";
                        }
                    } catch (const NSError &error) {
                        failed += row + "a clip recorder made at once was refused: " +
                                  error.localizedDescription() + ". ";
                    }
                }
                queueHeld = false;
                // The empty block goes in behind the removal. When sync returns, the removal has
                // had its turn and the checks below see what it did.
                DispatchQueue::global().sync([] {});
                if (c.replaced && !tapped->tapBlock(0)) {
                    failed += row + "the tap that took its place was removed. ";
                }
                // Records a second time, now after the queued removal: a tap taken off by it would
                // leave this clip without frames.
                if (next && !records(next)) {
                    failed += row + "the recorder made since lost its tap to the queued removal. ";
                }
                next.reset();
                // Clears the bus of whatever the row left there, since the next row begins with a
                // new recorder on the same node.
                tapped->removeTapOnBus(0);
                recorder = SXClipRecorder::make(node);
                recorder->start(AVAudioTime(AVAudioFramePosition(0), kRate));
            }
            std::fputs(failed.c_str(), stderr);
            std::_Exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace

namespace {

// Looks at the folder itself and not at folders inside it; a folder that does not exist makes the
// iterator throw.
std::size_t cafFilesIn(const std::filesystem::path &folder)
{
    std::size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        count += entry.path().extension() == ".caf";
    }
    return count;
}

TEST_F(ClipRecorder, AFailedWriteFailsTheClipWithItsErrorAndLeavesNoFile)
{
    // The clip's tap runs inside the write: throwing there is a write that fails.
    const NSError diskFull(NSOSStatusErrorDomain, -34);
    // A folder of this process's own: other test processes write into the shared one meanwhile.
    struct PrivateTemporaryFolder {
        std::filesystem::path shared = FileManager::defaultManager().temporaryDirectory();
        // The process id keeps test processes running side by side out of each other's folder. The
        // name is built from the shared path, so that member has to be declared first.
        std::filesystem::path own = shared / ("clip-write-failure-" + std::to_string(::getpid()));
        PrivateTemporaryFolder()
        {
            std::filesystem::create_directories(own);
            // From here on new clip files land in this folder, so the counts below see the files
            // of this test alone.
            FileManager::defaultManager().setTemporaryDirectory(own);
        }
        ~PrivateTemporaryFolder()
        {
            // The shared folder is put back before the other is deleted, so nothing is directed to
            // a folder that is gone. The error code keeps the deletion from throwing, which in a
            // destructor would end the process.
            FileManager::defaultManager().setTemporaryDirectory(shared);
            std::error_code ignored;
            std::filesystem::remove_all(own, ignored);
        }
    } temporary;
    const auto folder = temporary.own;
    // Failing on the first buffer leaves no frames written, and failing on the second leaves some.
    // A 600-frame clip spans several 256-frame buffers, so there is a second one to fail. The
    // second round starts at frame 2,560, where the first round's render stopped.
    for (const int failingBuffer : {1, 2}) {
        const std::size_t before = cafFilesIn(folder);
        int buffers = 0;
        recorder->recordClip(
            seconds(512.0 + 2048.0 * (failingBuffer - 1)), seconds(600.0), // from the next frame rendered
            [&](const AVAudioPCMBuffer &, const AVAudioTime &) {
                if (++buffers == failingBuffer) {
                    throw diskFull;
                }
            },
            keep());
        render(2048);
        // Compared with the number of outcomes, since both rounds add to the same list: each
        // failed clip must complete exactly once.
        ASSERT_EQ(std::size_t(calls), outcomes.size()) << failingBuffer;
        ASSERT_TRUE(outcomes.back().error) << "frames written before the failure do not make a clip";
        EXPECT_EQ(*outcomes.back().error, diskFull);
        // The unfinished file has to go too, so the count returns to what it was before the clip.
        EXPECT_EQ(cafFilesIn(folder), before) << failingBuffer;
    }
}

} // namespace
