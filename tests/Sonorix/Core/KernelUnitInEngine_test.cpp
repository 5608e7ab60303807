// A kernel-backed unit, end to end: registered as "Local …", instantiated by description,
// attached to an engine and rendered offline, with a parameter change from its tree arriving
// as a ramp at the first frame of the next cycle.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/ParameterRamper.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <gtest/gtest.h>

namespace {

constexpr AUParameterAddress kLevel = 0;

// Writes its ramped level to every channel: DC whose value shows when each ramp step lands.
struct LevelKernel : SXDSPKernel, SXOutputBuffered {
    // Starts at 0.25, the level rendered until the first ramp; the test's first cycle checks for
    // it.
    ParameterRamper level{0.25f};
    // A cycle cut by events arrives as several calls, so samples go to offset + i. The ramper
    // steps once per frame, outside the channel loop; stepping per channel would shorten the ramp
    // and make the channels differ.
    void process(uint32_t frames, uint32_t offset) noexcept override
    {
        for (uint32_t i = 0; i < frames; ++i) {
            const float v = level.getAndStep();
            for (int32_t c = 0; c < channels; ++c) {
                static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[offset + i] = v;
            }
        }
    }
    // A ramp for an address other than kLevel leaves the level unchanged.
    void startRamp(uint64_t address, float value, uint32_t frames) noexcept override
    {
        if (address == kLevel) {
            level.startRamp(value, frames);
        }
    }
};

class LevelAudioUnit : public SXAudioUnit {
  public:
    void createParameters() override
    {
        setParameterTree(treeWithChildren(
            {parameterWithIdentifier("level", "Level", kLevel, 0, 1, AudioUnitParameterUnit::LinearGain)}));
        setRampDuration(SXSettings::rampDuration());
    }
    void allocateRenderResources() override
    {
        SXAudioUnit::allocateRenderResources();
        // The kernel takes its channel count and rate from the output bus at allocation, so a
        // later format change needs a new allocation to reach it.
        kernel.init(int32_t(outputBus->format().channelCount()), outputBus->format().sampleRate());
    }
    AUInternalRenderBlock internalRenderBlock() override
    {
        // The block captures the unit by raw pointer, so it must not run after the unit is
        // destroyed.
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                      const AURenderPullInputBlock &) {
            // Set before the walk, since process writes through this pointer; the host's list can
            // differ from cycle to cycle.
            kernel.outBufferListPtr = output;
            kernel.processWithEvents(timestamp, frames, events);
            return noErr;
        };
    }
    LevelKernel kernel;
};

struct SXLevelGenerator : SXComponent<SXLevelGenerator, LevelAudioUnit> {
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("lvlg");
};

TEST(KernelUnitInEngine, TreeChangeRampsFromTheNextCycleStart)
{
    // Registration has to precede instantiation, which finds the unit by its description alone.
    SXLevelGenerator::registerComponent();
    std::shared_ptr<AVAudioUnit> node;
    AVAudioUnit::instantiate(SXLevelGenerator::ComponentDescription, {},
                             [&](std::shared_ptr<AVAudioUnit> made, std::optional<NSError>) { node = made; });
    ASSERT_TRUE(node) << "instantiated before instantiate returns";
    EXPECT_EQ(node->audioUnitName(), "Local SXLevelGenerator");
    auto unit = std::dynamic_pointer_cast<LevelAudioUnit>(node->audioUnit());
    ASSERT_TRUE(unit);

    const AVAudioFormat format(44100, 2);
    auto engine = AVAudioEngine::make();
    engine->attach(node);
    engine->connect(node, engine->outputNode(), format);
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 512);
    engine->start();
    auto buffer = AVAudioPCMBuffer::make(format, 512);
    ASSERT_TRUE(unit->renderResourcesAllocated());

    ASSERT_EQ(engine->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
    // The last frame of the second channel still holds the starting level, so nothing ramped
    // during this cycle.
    EXPECT_EQ(buffer->floatChannelData()[1][511], 0.25f);

    // Set between two renders, so the change waits for the next cycle and takes effect at its
    // frame 0.
    parameterForKey(*unit->parameterTree(), "level")->setValue(0.75f);
    ASSERT_EQ(engine->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
    // 0.0002 s at 44.1 kHz: a ramp of 8 frames from 0.25 to 0.75, starting at this cycle's first frame.
    for (int i = 0; i < 8; ++i) {
        // The ramper hands out its value before stepping: frame 0 is still 0.25, frame 4 is 0.5
        // and frame 8, checked below, is the first at the full 0.75.
        EXPECT_NEAR(buffer->floatChannelData()[0][i], 0.25f + 0.5f * float(i) / 8.0f, 1e-6f) << i;
        EXPECT_EQ(buffer->floatChannelData()[1][i], buffer->floatChannelData()[0][i]);
    }
    EXPECT_EQ(buffer->floatChannelData()[0][8], 0.75f);
    EXPECT_EQ(buffer->floatChannelData()[1][511], 0.75f);
    engine->stop();
}

} // namespace
