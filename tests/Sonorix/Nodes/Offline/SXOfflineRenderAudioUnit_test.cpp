// The offline-render unit: chunked renders with a pull block of the test's own, the pull
// block's wait, the files it writes, and the whole road in a running engine.

#include "Sonorix/Nodes/Offline/SXOfflineRenderAudioUnit.hpp"

#include "Platform/AVFoundation/AVAudioOutputDevice.hpp"
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Nodes/Analysis/SXFrequencyTracker.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Unit = SXOfflineRenderAudioUnit;

/// Channel c of sample time t.
float ramp(double t, uint32_t c)
{
    // The 0.25 step keeps the channels apart: over the 22050 frames tested, channel 0 stays below
    // 0.2205 and channel 1 starts at 0.25, so swapped channels can't compare equal.
    return float(t) * 1e-5f + float(c) * 0.25f;
}

/// A pull block that plays `ramp` from the time stamp's sample time.
AURenderPullInputBlock rampPull()
{
    // The block captures nothing, so its output depends on the time stamp alone. Pulling the same
    // time twice gives the same samples, and a chunk whose time stamp did not advance would show
    // up as wrong values.
    return [](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
              std::int64_t, AudioBufferList *data) -> OSStatus {
        for (uint32_t c = 0; c < data->mNumberBuffers; ++c) {
            auto *samples = static_cast<float *>(data->mBuffers[c].mData);
            for (AUAudioFrameCount i = 0; i < frames; ++i) {
                samples[i] = ramp(timestamp->mSampleTime + i, c);
            }
        }
        return noErr;
    };
}

// Returns "no error" when the call does not throw, so a comparison with the expected message fails
// instead of passing unnoticed. Exceptions other than NSError go through to the test framework.
std::string messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const NSError &error) {
        EXPECT_EQ(error.domain(), Unit::errorDomain);
        EXPECT_EQ(error.code(), 1);
        return error.localizedDescription();
    }
    return "no error";
}

// The settings are shared by the whole process, so they are reset on both sides of each test: none
// is inherited from an earlier test and none is left to a later one.
struct OfflineRenderUnit : ::testing::Test {
    OfflineRenderUnit() { SXSettings::resetToDefaults(); }
    ~OfflineRenderUnit() override { SXSettings::resetToDefaults(); }

    std::shared_ptr<Unit> allocated(AUAudioFrameCount maximumFrames = 512)
    {
        auto unit = AUAudioUnit::make<Unit>(Unit::ComponentDescription);
        // Must precede the allocation, which works from this maximum. It also bounds the offline
        // chunks: with 512 they are at most 512 frames long, while with 4096 they stop at 1024.
        unit->setMaximumFramesToRender(maximumFrames);
        unit->allocateRenderResources();
        return unit;
    }
    /// One live render call through the test's pull block; channel 0 of the output.
    std::vector<float> live(Unit &unit, AUAudioFrameCount frames = 64)
    {
        // Neither the ramp nor silence yields 9.0, so samples the unit failed to write stand out,
        // also where zeros are expected.
        std::vector<float> left(frames, 9.0f), right(frames, 9.0f);
        AudioBufferList list;
        list.mNumberBuffers = 2;
        list.mBuffers[0] = {1, frames * 4u, left.data()};
        list.mBuffers[1] = {1, frames * 4u, right.data()};
        AudioTimeStamp timestamp{};
        // Far from zero, so that live samples differ from those of an offline render, which starts
        // at time 0: sample 3 here is ramp(5003), about 0.05, not ramp(3).
        timestamp.mSampleTime = 5000;
        timestamp.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        // This call also gives the unit its pull block, which getPullInputBlock and the offline
        // renders use afterwards. A test that renders offline successfully calls live first.
        EXPECT_EQ(unit.renderBlock()(&flags, &timestamp, frames, 0, &list, pull), noErr);
        return left;
    }

    AURenderPullInputBlock pull = rampPull();
    sxtest::ScratchFolder scratch;
};

TEST_F(OfflineRenderUnit, HalfASecondIsTwentyOneFullChunksAndTheRest)
{
    auto unit = allocated(4096);
    EXPECT_EQ(live(*unit)[3], ramp(5003, 0)) << "the live path passes its input";
    std::vector<AUAudioFrameCount> chunks;
    ASSERT_TRUE(
        unit->render(22050, unit->getPullInputBlock(), [&](const AudioBufferList &, AUAudioFrameCount n) {
            chunks.push_back(n);
            return true;
        }));
    // 21 * 1024 = 21504, which leaves 546 of the 22050 frames for the last chunk. The bus would
    // hold 4096, so the chunk size is capped at 1024 here.
    std::vector<AUAudioFrameCount> expected(21, 1024);
    expected.push_back(546);
    EXPECT_EQ(chunks, expected);

    auto buffer = unit->renderToBuffer(0.5);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->frameLength(), 22050u);
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t i = 0; i < 22050; ++i) {
            // Exact equality holds because both sides evaluate the same ramp. It also shows that
            // the timeline starts at 0 again, after a live call at 5000 and an earlier offline
            // render.
            ASSERT_EQ(buffer->floatChannelData()[c][i], ramp(i, c)) << c << " " << i;
        }
    }
}

TEST_F(OfflineRenderUnit, RefusesNothingToRenderAtOnceAndWaitsFourCyclesForAPullBlock)
{
    auto unit = allocated();
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(messageOf([&] { unit->renderToBuffer(0.0); }), "Can't render <= 0 seconds");
    EXPECT_EQ(messageOf([&] { unit->renderToBuffer(-1.0); }), "Can't render <= 0 seconds");
    // The full wait for a pull block takes about 46 ms, so staying under 5 ms proves that the
    // length is checked before any waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(5));
    EXPECT_EQ(messageOf([&] { unit->render(10, nullptr, {}); }),
              "SXOfflineRenderAudioUnit.render !pullInputBlock || !renderBlock");

    begin = std::chrono::steady_clock::now();
    // No live call has been made in this test, so the unit has no pull block and gives up only
    // after its wait.
    EXPECT_EQ(messageOf([&] { unit->renderToBuffer(0.1); }),
              "Node needs to be connected and engine needs to be running");
    // Four cycles of the 512 frames set by allocated(): 2048 / 44100 is about 0.046 s. Another
    // maximum there changes this bound.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::duration<double>(4 * 512 / 44100.0));

    sxtest::expectMonoInputRefused(*AUAudioUnit::make<Unit>(Unit::ComponentDescription));
}

TEST_F(OfflineRenderUnit, ADisabledLivePathIsSilentWhileOfflineRendersWorkInChunksTheBusHolds)
{
    auto unit = allocated(512);
    unit->setInternalRenderEnabled(false);
    // The disabled path must overwrite the 9.0 fill with zeros, not just skip the buffer. The unit
    // still takes the pull block from this call, which the renders below need.
    EXPECT_EQ(live(*unit), std::vector<float>(64, 0.0f));
    std::vector<AUAudioFrameCount> chunks;
    ASSERT_TRUE(
        unit->render(1500, unit->getPullInputBlock(), [&](const AudioBufferList &, AUAudioFrameCount n) {
            chunks.push_back(n);
            return true;
        }));
    // The bus limit of 512 is below 1024 and therefore decides: 512 + 512 + 476 = 1500.
    EXPECT_EQ(chunks, (std::vector<AUAudioFrameCount>{512, 512, 476}));
    // A callback that returns false makes render itself return false.
    EXPECT_FALSE(unit->render(1500, unit->getPullInputBlock(),
                              [](const AudioBufferList &, AUAudioFrameCount) { return false; }));
    unit->deallocateRenderResources();
    unit->allocateRenderResources();
    EXPECT_TRUE(unit->internalRenderEnabled()) << "allocation enables the live path again";
}

TEST_F(OfflineRenderUnit, AnM4AFileIsAACAndACafFileHoldsTheFrameworkFormatInterleaved)
{
    auto unit = allocated(4096);
    // Called only for the pull block it hands over; the samples are not looked at.
    live(*unit);
    // The upper-case extension checks that the choice of file type ignores case.
    const auto m4a = scratch.path() / "x.M4A";
    ASSERT_TRUE(unit->renderToFile(m4a, 0.5));
    {
        std::ifstream bytes(m4a, std::ios::binary);
        char box[8] = {};
        bytes.read(box, 8);
        // An MPEG-4 file opens with a box whose first four bytes are its size and whose next four
        // are its type.
        EXPECT_EQ(std::string(box + 4, 4), "ftyp") << "an MPEG-4 container";
    }
    AVAudioFile aac(forReading, m4a);
    EXPECT_EQ(aac.fileFormat().sampleRate(), 44100.0);
    EXPECT_EQ(aac.fileFormat().channelCount(), 2u);
    // AAC is coded in packets of 1024 frames with padding at the ends, so the length may be off by
    // two packets.
    EXPECT_NEAR(double(aac.length()), 22050.0, 2048.0);

    const auto caf = scratch.path() / "x.caf";
    ASSERT_TRUE(unit->renderToFile(caf, 0.01));
    AVAudioFile pcm(forReading, caf);
    EXPECT_EQ(pcm.fileFormat().commonFormat(), AVAudioCommonFormat::pcmFormatFloat32);
    EXPECT_TRUE(pcm.fileFormat().isInterleaved());
    EXPECT_EQ(pcm.fileFormat().channelCount(), 2u);
    ASSERT_EQ(pcm.length(), 441);
    auto back = AVAudioPCMBuffer::make(pcm.processingFormat(), 441);
    pcm.read(*back);
    // The last frame of the second channel, about 0.2544, is right only if the file is complete
    // and its channels were interleaved in order.
    EXPECT_EQ(back->floatChannelData()[1][440], ramp(440, 1));
}

// Records the peak of every buffer it plays, at a fast pace of its own.
class RecordingDevice : public AVAudioOutputDevice {
  public:
    // Joins before the members go away: the thread uses them, and destroying a joinable
    // std::thread terminates the program.
    ~RecordingDevice() override { stop(); }
    void start(const AVAudioFormat &format, AVAudioFrameCount frames, RenderFunction render) override
    {
        // Cleared so that a stopped device can start again. The device must be stopped at this
        // point, since assigning to a joinable std::thread terminates the program.
        stopping_ = false;
        thread_ = std::thread([this, format, frames, render] {
            auto buffer = AVAudioPCMBuffer::make(format, frames);
            AudioTimeStamp timestamp{};
            while (!stopping_) {
                buffer->setFrameLength(frames);
                render(*buffer->mutableAudioBufferList(), frames, timestamp);
                float loudest = 0.0f;
                for (uint32_t c = 0; c < format.channelCount(); ++c) {
                    for (AVAudioFrameCount i = 0; i < frames; ++i) {
                        loudest = std::max(loudest, std::fabs(buffer->floatChannelData()[c][i]));
                    }
                }
                {
                    // Held only for the append, never while rendering, so a reader of the peaks
                    // does not hold up the render.
                    const std::lock_guard guard(mutex_);
                    peaks_.push_back(loudest);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stop() noexcept override
    {
        // The loop sees the flag after its current cycle at the latest. A second call finds
        // nothing to join, so the engine and the destructor may both stop the device.
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool isRunning() const override { return thread_.joinable(); }
    std::vector<float> peaks()
    {
        const std::lock_guard guard(mutex_);
        return peaks_;
    }
    void forget()
    {
        const std::lock_guard guard(mutex_);
        peaks_.clear();
    }
    /// Waits until the device has played `count` more buffers.
    void waitForBuffers(std::size_t count)
    {
        // Without this, buffers played before the call would count. The device must be running, or
        // the loop below never ends.
        forget();
        while (peaks().size() < count) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

  private:
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<float> peaks_;
};

struct OfflineNode : SXNode, SXInput {
    explicit OfflineNode(std::shared_ptr<AVAudioUnit> unit) : SXNode(std::move(unit), false) {}
};

using OfflineRenderInAnEngine = sxtest::EffectGraph;

TEST_F(OfflineRenderInAnEngine, RendersTheSineOnItsOwnTimelineWhileTheLiveOutputIsSilent)
{
    // Registration comes first because instantiation finds the class by its description.
    AUAudioUnit::registerSubclass<Unit>(Unit::ComponentDescription, "Local SXOfflineRenderNode", UINT32_MAX);
    std::shared_ptr<AVAudioUnit> avUnit;
    instantiateAudioUnit(Unit::ComponentDescription,
                         [&](std::shared_ptr<AVAudioUnit> unit) { avUnit = unit; });
    ASSERT_TRUE(avUnit);
    auto unit = std::dynamic_pointer_cast<Unit>(avUnit->audioUnit());
    ASSERT_TRUE(unit);
    auto offline = std::make_shared<OfflineNode>(avUnit);
    const sxtest::Signal tone = sxtest::sine(441.0, 0.5);
    auto tracker = SXFrequencyTracker::make(source(tone), 1024);
    // The tracker sits above the offline node, so whatever that node pulls passes through the
    // tracker.
    tracker->connect(std::static_pointer_cast<SXInput>(offline));
    SXManager::setOutput(offline);
    auto device = std::make_shared<RecordingDevice>();
    engine()->setOutputDevice(device);
    engine()->start();

    // Disabled only once allocated by the start: a buffer in flight may still carry the sine.
    unit->setInternalRenderEnabled(false);
    // The first buffer recorded may have begun before the path was disabled, but the second began
    // after it. The peaks so far are then dropped, as they may include the sine.
    device->waitForBuffers(2);
    device->forget();
    const auto buffer = unit->renderToBuffer(0.5);
    // Not waitForBuffers, which would forget the peaks recorded during the render. Having two of
    // them also keeps the range for max_element below from being empty.
    while (device->peaks().size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine()->stop();
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->frameLength(), 22050u);
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t i = 0; i < 22050; ++i) {
            // The expected tone starts at time 0 although the live engine has already pulled the
            // source.
            ASSERT_EQ(buffer->floatChannelData()[c][i], tone(i, c)) << c << " " << i;
        }
    }
    EXPECT_NEAR(tracker->frequency(), 441.0, 441.0 * 0.01) << "the tracker heard the offline render";
    const std::vector<float> peaks = device->peaks();
    EXPECT_EQ(*std::max_element(peaks.begin(), peaks.end()), 0.0f);
}

} // namespace
