/*
 * Drives the tester audio unit directly, without an engine, and compares its MD5 with one computed
 * separately over the same values. Each test makes a unit, sets a target count, allocates render
 * resources and then renders cycles of 256 stereo frames through a pull block that supplies the
 * input. Targets and counts are in single values, not frames, so one full cycle adds 512. The
 * target has to be set before rendering, because that creates the record the values go into.
 */
#include "Sonorix/Internals/Testing/SXTesterAudioUnit.hpp"

#include "Sonorix/Internals/Testing/Md5Text.hpp"
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const AudioComponentDescription description{kAudioUnitType_Effect, fourCharCode("tstu"), fourCharCode("Test"),
                                            0, 0};
constexpr AUAudioFrameCount kFrames = 256;

// Channel c, absolute frame n: a sine of 441·(c + 1) Hz at 44.1 kHz.
float signal(uint32_t c, int64_t n)
{
    // Channel 0 repeats every 100 frames and channel 1 every 50, so swapped channels or a wrong
    // interleaving order would change the digest.
    return float(0.5 * std::sin(2.0 * M_PI * 441.0 * (c + 1) * double(n) / 44100.0));
}

using sxtest::md5Of;

// Fills each channel's buffer starting at the time stamp's sample time, so the sine runs on across
// cycles: the second cycle begins at frame 256, not at 0.
AURenderPullInputBlock sineInput()
{
    return [](AudioUnitRenderActionFlags *, const AudioTimeStamp *t, AUAudioFrameCount frames, std::int64_t,
              AudioBufferList *list) -> OSStatus {
        for (uint32_t c = 0; c < list->mNumberBuffers; ++c) {
            for (uint32_t i = 0; i < frames; ++i) {
                static_cast<float *>(list->mBuffers[c].mData)[i] = signal(c, int64_t(t->mSampleTime) + i);
            }
        }
        return noErr;
    };
}

// Two separate channel buffers of 256 floats, 1,024 bytes each, laid out one after the other in
// memory. They start at 1.0, so finding zeros later proves that the unit wrote silence itself. The
// list keeps raw pointers into memory, so a copied Output would still point at the original's
// storage.
struct Output {
    std::vector<float> memory = std::vector<float>(2 * kFrames, 1.0f);
    AudioBufferList list;
    Output()
    {
        list.mNumberBuffers = 2;
        for (uint32_t c = 0; c < 2; ++c) {
            list.mBuffers[c] = {1, kFrames * 4, memory.data() + c * kFrames};
        }
    }
};

// Renders the cycles in order and stops at the first status other than noErr. Sample time starts
// at 0 on every call, so two calls in a row feed the same stretch of signal twice.
OSStatus renderCycles(SXTesterAudioUnit &unit, int cycles, Output &out, const AURenderPullInputBlock &pull)
{
    for (int k = 0; k < cycles; ++k) {
        AudioTimeStamp t;
        t.mSampleTime = double(k * kFrames);
        AudioUnitRenderActionFlags flags = 0;
        if (OSStatus s = unit.renderBlock()(&flags, &t, kFrames, 0, &out.list, pull); s != noErr) {
            return s;
        }
    }
    return noErr;
}

TEST(SXTesterAudioUnit, FingerprintsTheFirstValuesFrameByFrame)
{
    auto unit = AUAudioUnit::make<SXTesterAudioUnit>(description);
    const int32_t target = 1000; // 500 stereo frames: within the second cycle
    unit->setSamples(target);
    unit->allocateRenderResources();
    Output out;
    // The target is reached 244 frames into the second cycle (256 + 244 = 500). The remaining
    // frames and the whole third cycle must leave the count and the digest alone.
    ASSERT_EQ(renderCycles(*unit, 3, out, sineInput()), noErr);

    std::vector<float> expected;
    // Values are added in pairs, left then right, so this loop hits the target exactly only when
    // it is even; 1,000 gives frames 0 to 499.
    for (int64_t n = 0; int32_t(expected.size()) < target; ++n) {
        expected.push_back(signal(0, n));
        expected.push_back(signal(1, n));
    }
    EXPECT_EQ(unit->samples(), target);
    EXPECT_EQ(unit->md5(), md5Of(expected));
    EXPECT_EQ(unit->md5(), md5Of(expected)) << "a second reading gives the same digest";
    for (float v : out.memory) {
        ASSERT_EQ(v, 0.0f) << "the tester's own output is silent";
    }
}

TEST(SXTesterAudioUnit, EmptyAndSilentTargets)
{
    auto empty = AUAudioUnit::make<SXTesterAudioUnit>(description);
    EXPECT_EQ(empty->md5(), "") << "no record yet";
    // Setting a target, even zero, is enough to create a record; no allocation or rendering has to
    // happen before the digest can be read.
    empty->setSamples(0);
    EXPECT_EQ(empty->md5(), "d41d8cd98f00b204e9800998ecf8427e") << "the MD5 of no input";

    auto silent = AUAudioUnit::make<SXTesterAudioUnit>(description);
    silent->setSamples(300);
    silent->allocateRenderResources();
    Output out;
    auto silence = [](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *list) -> OSStatus {
        for (auto &b : *list) {
            std::fill_n(static_cast<float *>(b.mData), frames, 0.0f);
        }
        return noErr;
    };
    // 300 values are 150 stereo frames, so the first cycle already completes the record.
    ASSERT_EQ(renderCycles(*silent, 2, out, silence), noErr);
    EXPECT_EQ(silent->md5(), md5Of(std::vector<float>(300, 0.0f)));
}

TEST(SXTesterAudioUnit, StopPausesCollection)
{
    auto unit = AUAudioUnit::make<SXTesterAudioUnit>(description);
    unit->setSamples(2 * kFrames);
    unit->allocateRenderResources();
    Output out;
    // While stopped, the unit still renders and returns noErr but collects nothing. After start,
    // one cycle brings the count to 512.
    unit->stop();
    ASSERT_EQ(renderCycles(*unit, 1, out, sineInput()), noErr);
    EXPECT_EQ(unit->samples(), 0);
    unit->start();
    ASSERT_EQ(renderCycles(*unit, 1, out, sineInput()), noErr);
    EXPECT_EQ(unit->samples(), int32_t(2 * kFrames));
}

TEST(SXTesterAudioUnit, RefusalsAndReallocation)
{
    auto unit = AUAudioUnit::make<SXTesterAudioUnit>(description);
    unit->setSamples(4 * kFrames);
    unit->allocateRenderResources();
    Output out;
    // With no pull block there is no input, and the cycle is refused. The count of 512 after the
    // next good cycle shows that the refused one added nothing.
    EXPECT_EQ(renderCycles(*unit, 1, out, {}), kAudioUnitErr_NoConnection);
    ASSERT_EQ(renderCycles(*unit, 1, out, sineInput()), noErr);
    EXPECT_EQ(unit->samples(), int32_t(2 * kFrames));

    // Released and allocated again without a new target: the record is gone, and rendering
    // must not write into it.
    unit->deallocateRenderResources();
    unit->allocateRenderResources();
    // The count of 512 outlives the release although the record does not. With a record, these two
    // cycles would have raised it to the target of 1,024.
    ASSERT_EQ(renderCycles(*unit, 2, out, sineInput()), noErr);
    EXPECT_EQ(unit->samples(), int32_t(2 * kFrames)) << "nothing collected without a record";
    EXPECT_EQ(unit->md5(), "");
    unit->deallocateRenderResources();

    // Only the output bus becomes mono, so its channel count no longer agrees with the input's.
    unit->outputBus->setFormat(AVAudioFormat(44100, 1));
    try {
        unit->allocateRenderResources();
        // ADD_FAILURE does not leave the test, unlike FAIL, so the check after the catch block
        // still runs.
        ADD_FAILURE() << "a channel mismatch must be refused";
    } catch (const NSError &error) {
        EXPECT_EQ(error.code(), kAudioUnitErr_FailedInitialization);
        EXPECT_EQ(error.domain(), NSOSStatusErrorDomain);
    }
    EXPECT_FALSE(unit->renderResourcesAllocated());
}

} // namespace
