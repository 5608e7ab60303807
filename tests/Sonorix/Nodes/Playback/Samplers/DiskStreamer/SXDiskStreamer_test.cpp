// The disk streamer: the kernel's positions, ends, loops and callbacks over files it streams,
// its reader thread, and the unit.

#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamerAudioUnit.hpp"

#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/Samplers/PlaybackTestSupport.hpp"
#include "support/AudioFiles.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Kernel = SXDiskStreamerDSPKernel;
using sxtest::CallCounter;
using sxtest::renderKernel;

/// Sample value of frame i, channel c.
float value(uint32_t frame, uint32_t channel)
{
    // Neighbouring frames differ by 0.00001 and the second channel sits 0.5 higher, so a slip by
    // one frame or a swap of channels shows in the value: frame 99 gives 0.00099 on the left and
    // 0.50099 on the right.
    return float(frame) * 1e-5f + (channel == 0 ? 0.0f : 0.5f);
}

// Drives the kernel directly, without a unit around it. Members go in reverse order, so the kernel
// is destroyed before the scratch folder its file lies in, and after the counters; that is
// harmless, as the callbacks share ownership of the counts.
struct DiskStreamerKernel : ::testing::Test {
    DiskStreamerKernel()
    {
        SXSettings::resetToDefaults();
        kernel->init(2, 44100.0);
        kernel->reset();
        kernel->callbacks.setCompletionHandler(completions.callback());
        kernel->callbacks.setLoopCallback(loops.callback());
        kernel->callbacks.setLoadCompletionHandler(loadCompletions.callback());
    }
    ~DiskStreamerKernel() override { SXSettings::resetToDefaults(); }

    void load(uint32_t frames, uint32_t channels, double rate = 44100.0)
    {
        std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t i = 0; i < frames; ++i) {
                data[c][i] = value(i, c);
            }
        }
        const auto path = sxtest::writeAudioFile(scratch.path() / "f.wav", data, rate);
        kernel->loadFile(path.c_str());
        // The end is set by hand to the frame count. A test that wants other bounds has to set the
        // region after calling this helper, or its end point is overwritten.
        kernel->region.endPoint = float(frames);
    }
    /// One render call once the reader has caught up.
    sxtest::Frames play(uint32_t frames)
    {
        // In real time the kernel plays silence for samples not yet read, so without this wait the
        // result would depend on thread timing.
        EXPECT_TRUE(kernel->cache().waitUntilReadAhead());
        return renderKernel(*kernel, frames);
    }
    // A start takes effect in a render call, not in start itself. The empty render moves the
    // position without playing anything, and the hint then passes that position to the cache, so
    // that the next wait is for the samples about to be played and not for those at the old place.
    void startAndRead()
    {
        kernel->start();
        renderKernel(*kernel, 0); // takes the start up
        kernel->cache().publishHint(kernel->position(), 0);
    }

    sxtest::ScratchFolder scratch;
    std::unique_ptr<Kernel> kernel = std::make_unique<Kernel>();
    CallCounter completions, loops, loadCompletions;
};

TEST_F(DiskStreamerKernel, RateTwoOnAHalfRateMonoFileAdvancesOneSamplePerFrame)
{
    load(1000, 1, 22050.0);
    EXPECT_EQ(kernel->size(), 1000u);
    EXPECT_EQ(loadCompletions(), 1);
    // The file runs at half the kernel's rate, so rate 2 gives 2 × 22,050 / 44,100 = 1 sample per
    // output frame, and ten frames end at position 10.
    kernel->setRate(2.0);
    startAndRead();
    const sxtest::Frames out = play(10);
    EXPECT_EQ(kernel->position(), 10.0);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(out[0][i], value(i, 0));
        // For output frame 0 the position has already advanced to 1 and the second channel reads
        // one further, at 2, hence i + 2.
        EXPECT_FLOAT_EQ(out[1][i], value(i + 2, 0))
            << "the second channel reads one past the advanced position";
    }
}

TEST_F(DiskStreamerKernel, ReverseRateFromTheEndFinishesOnceBelowZero)
{
    load(100, 2);
    kernel->setRate(-1.0);
    startAndRead();
    // Positions count interleaved samples: 100 stereo frames are 200, and going backwards each
    // output frame takes off 2.
    EXPECT_EQ(kernel->position(), 200.0);
    const sxtest::Frames out = play(110);
    // Output frame 1 reads at 200 − 2 = 198, which is file frame 99; output frame 99 reads at 2,
    // file frame 1. At output frame 100 the next candidate would be −2, and playback ends there.
    EXPECT_FLOAT_EQ(out[0][1], value(99, 0));
    EXPECT_FLOAT_EQ(out[1][1], value(99, 1));
    EXPECT_FLOAT_EQ(out[0][99], value(1, 0));
    EXPECT_EQ(out[0][100], 0.0f) << "the frame whose candidate falls below 0 is silent";
    // Ten of the 110 frames lie at or after the finish, so a count of 1 also shows that the
    // remaining frames do not complete again.
    EXPECT_EQ(completions(), 1);
    EXPECT_FALSE(kernel->isPlaying());
}

TEST_F(DiskStreamerKernel, LoopRestartsInTheFrameOfTheJumpAndNeverCompletes)
{
    load(50100, 1);
    // The end lies 100 frames before the end of the file, so it is the region that stops the first
    // pass, not a lack of samples. That pass runs on through 2,000 up to 50,000; the loop bounds
    // take hold after it.
    kernel->region.endPoint = 50000;
    kernel->region.loop = true;
    kernel->region.loopStartPoint = 1000;
    kernel->region.loopEndPoint = 2000;
    startAndRead();
    std::vector<float> out;
    while (out.size() < 50000 + 2 * 1000 + 10) {
        // The reader keeps 16,384 samples ahead: a wait every eight calls is enough.
        const sxtest::Frames part = out.size() % 4096 == 0 ? play(512) : renderKernel(*kernel, 512);
        out.insert(out.end(), part[0].begin(), part[0].end());
        if (out.size() < 50001) {
            ASSERT_EQ(loops(), 0);
        }
    }
    // Frame 50000's candidate passes the end and the loop's end at once: back to 1,000.
    EXPECT_FLOAT_EQ(out[49999], value(49999, 0));
    EXPECT_FLOAT_EQ(out[50000], value(1000, 0));
    EXPECT_FLOAT_EQ(out[50001], value(1001, 0));
    // Then 1,000 … 1,999 and back (the candidate of 2,000 passes the loop's end), one
    // callback per pass.
    EXPECT_FLOAT_EQ(out[50000 + 999], value(1999, 0));
    EXPECT_FLOAT_EQ(out[50000 + 1000], value(1000, 0));
    // The jumps come at output frames 50,000, 51,000 and 52,000. The loop above stops after 102
    // calls, at 52,224 frames, short of a fourth at 53,000.
    EXPECT_EQ(loops(), 3);
    EXPECT_EQ(completions(), 0);
}

TEST_F(DiskStreamerKernel, StopClearsTheOneShotBoundsAndVolumeIsClamped)
{
    load(100, 1);
    kernel->region.startPoint = 20;
    // The temporary start wins over the region's 20 for one playback. Stop drops it, so the second
    // start begins at 20.
    kernel->region.setTempStartPoint(50);
    startAndRead();
    EXPECT_EQ(kernel->position(), 50.0);
    kernel->stop();
    startAndRead();
    EXPECT_EQ(kernel->position(), 20.0);

    kernel->setVolume(12.0f);
    EXPECT_EQ(kernel->volume(), 10.0f);
    kernel->setVolume(-1.0f);
    EXPECT_EQ(kernel->volume(), 0.0f);
    // The buffers are handed over filled with 9, so zeros mean the kernel wrote them.
    EXPECT_EQ(play(4)[0], std::vector<float>(4, 0.0f));
}

TEST_F(DiskStreamerKernel, AMissingFileSaysSoLeavesNoFramesAndPlaysSilence)
{
    testing::internal::CaptureStdout();
    kernel->loadFile((scratch.path() / "missing.wav").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DIVIDE BY 0 CHANNELS\n");
    EXPECT_EQ(kernel->size(), 0u);
    // The load handler is called even when the file could not be opened, so a caller cannot take
    // the call as a sign of success; the size of 0 tells the difference.
    EXPECT_EQ(loadCompletions(), 1);
    kernel->start();
    const sxtest::Frames out = renderKernel(*kernel, 64);
    EXPECT_EQ(out[0], std::vector<float>(64, 0.0f));
    EXPECT_EQ(out[1], std::vector<float>(64, 0.0f));
    // With no frames the position must still be a number: a 0 / 0 would give NaN, which equals
    // nothing and would fail here.
    EXPECT_EQ(kernel->normalizedPosition(), 0.0);
}

TEST_F(DiskStreamerKernel, TheRenderThreadNeverReadsTheFileAndAStalledReaderIsSilence)
{
    load(200000, 1);
    ASSERT_TRUE(kernel->cache().waitUntilReadAhead());
    // The reader is paused after it has filled its read-ahead from the beginning, and the start is
    // then moved far beyond that, so the samples needed cannot be there.
    kernel->cache().setPaused(true);
    kernel->region.startPoint = 150000; // not read yet
    kernel->start();
    const auto begin = std::chrono::steady_clock::now();
    const sxtest::Frames stalled = renderKernel(*kernel, 512);
    // The time limit is what shows that the render does not wait for the paused reader.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(50));
    EXPECT_EQ(stalled[0], std::vector<float>(512, 0.0f));
    EXPECT_EQ(kernel->position(), 150512.0) << "play goes on through the silence";

    kernel->cache().setPaused(false);
    const sxtest::Frames read = play(4);
    // The 512 silent frames are skipped, not postponed: playback resumes at 150,000 + 512.
    EXPECT_FLOAT_EQ(read[0][0], value(150512, 0));
    EXPECT_NE(kernel->cache().lastReadingThread(), std::this_thread::get_id());
    // Four more frames lead to 150,516, so 516 of the region's 50,000 frames are done, about
    // 0.0103; the value is relative to the region, not to the file.
    EXPECT_NEAR(kernel->normalizedPosition(), (150516.0 - 150000.0) / (200000.0 - 150000.0), 1e-6);
}

// Rendering offline nothing waits for the read-ahead, and each render goes straight on after
// the load: the render must wait for the reader instead of playing silence.
TEST_F(DiskStreamerKernel, RenderingOfflineEveryFrameOfTheFileComesOutAtAnyBufferSize)
{
    kernel->setRenderingOffline(true);
    constexpr uint32_t frames = 44100;
    for (const uint32_t call : {64u, 512u, 4096u, 1000u}) {
        SCOPED_TRACE(call);
        load(frames, 2);
        kernel->start();
        std::vector<float> left, right;
        // The extra 100 frames carry the render past the end, so that the completion and the
        // silence after it are covered as well.
        while (left.size() < frames + 100) {
            const sxtest::Frames part = renderKernel(*kernel, call);
            ASSERT_EQ(kernel->renderStatus(), noErr);
            left.insert(left.end(), part[0].begin(), part[0].end());
            right.insert(right.end(), part[1].begin(), part[1].end());
        }
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            // Mismatches are counted rather than expected one by one, so a failure gives a single
            // number and not up to 44,100 messages.
            wrong += left[i] != value(i, 0) || right[i] != value(i, 1);
        }
        EXPECT_EQ(wrong, 0u) << "frames unlike the file's";
        EXPECT_EQ(completions(), 1);
        EXPECT_EQ(left[frames], 0.0f) << "silence after the end";
        // The callback shares this count, so clearing it here lets each call size expect exactly
        // one completion.
        completions.count->store(0);
    }
}

TEST_F(DiskStreamerKernel, RenderingOfflineAStalledReaderFailsTheRenderAfterABoundedWait)
{
    load(200000, 1);
    ASSERT_TRUE(kernel->cache().waitUntilReadAhead());
    kernel->cache().setPaused(true);
    kernel->region.startPoint = 150000; // not read yet
    // The set-up is that of the stalled reader in real time; with offline rendering on, the same
    // gap becomes an error status after a wait.
    kernel->setRenderingOffline(true);
    kernel->start();
    const sxtest::Frames stalled = renderKernel(*kernel, 512);
    EXPECT_EQ(kernel->renderStatus(), kAudioUnitErr_InvalidFile) << "waited, and said so";
    EXPECT_EQ(stalled[0], std::vector<float>(512, 0.0f));

    kernel->cache().setPaused(false);
    const sxtest::Frames read = renderKernel(*kernel, 4);
    // The status belongs to one render call: the next one succeeds once the reader runs again. The
    // failed call still moved the position on by its 512 frames.
    EXPECT_EQ(kernel->renderStatus(), noErr);
    EXPECT_FLOAT_EQ(read[0][0], value(150512, 0));
}

TEST_F(DiskStreamerKernel, AFileThatGivesLessThanItsHeaderSaysFailsTheOfflineRenderWhereItStops)
{
    // Cut short after the reader opened it: the frames before the cut still play.
    constexpr uint32_t frames = 200000;
    constexpr uint32_t kept = 100000;
    load(frames, 1);
    const auto path = scratch.path() / "f.wav";
    // Takes 100,000 mono samples of four bytes each off the end. The header is untouched and still
    // promises 200,000 frames.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - (frames - kept) * sizeof(float));
    kernel->setRenderingOffline(true);
    kernel->start();
    std::vector<float> out;
    OSStatus status = noErr;
    while (status == noErr && out.size() < frames) {
        const sxtest::Frames part = renderKernel(*kernel, 512);
        status = kernel->renderStatus();
        out.insert(out.end(), part[0].begin(), part[0].end());
    }
    EXPECT_EQ(status, kAudioUnitErr_InvalidFile);
    // 195 full calls cover 99,840 frames; the 196th spans the cut at 100,000 and fails, which
    // makes 196 × 512 = 100,352 frames collected.
    EXPECT_EQ(out.size(), (kept / 512 + 1) * 512) << "the call that reaches the cut fails";
    uint32_t wrong = 0;
    // The range includes frames 99,840 to 99,999, which come from the failing call: an error
    // status does not throw away the samples read before the cut.
    for (uint32_t i = 0; i < kept; ++i) {
        wrong += out[i] != value(i, 0);
    }
    EXPECT_EQ(wrong, 0u);

    // In real time the same frames play as silence, as a late read does.
    kernel->setRenderingOffline(false);
    const sxtest::Frames late = renderKernel(*kernel, 512);
    EXPECT_EQ(kernel->renderStatus(), noErr);
    EXPECT_EQ(late[0], std::vector<float>(512, 0.0f));
}

TEST(SXDiskStreamerAudioUnit, PublishesFiveParametersOfWhichOnlyVolumeIsLive)
{
    SXSettings::resetToDefaults();
    auto unit = AUAudioUnit::make<SXDiskStreamerAudioUnit>(SXDiskStreamerAudioUnit::ComponentDescription);
    auto tree = unit->parameterTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->allParameters().size(), 5u);
    auto volume = parameterForKey(*tree, "volume");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->maxValue(), 10.0f);
    volume->setValue(20.0f);
    EXPECT_EQ(volume->value(), 10.0f) << "clamped into the ramper";
    auto start = parameterForKey(*tree, "startPoint");
    start->setValue(0.5f);
    // A write to a parameter that is not live is dropped, and reading it back gives 0.
    EXPECT_EQ(start->value(), 0.0f) << "not live";
    unit->start();
    const std::vector<float> out = sxtest::renderCycle(*unit, 64, 0);
    // The result holds both channels, 64 frames each, hence 128 values.
    EXPECT_EQ(out, std::vector<float>(128, 0.0f)) << "silence before a file";
    EXPECT_TRUE(unit->isSetUp());
}

} // namespace
