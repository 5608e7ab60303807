/*
 * Checks the traffic between audio units, their parameter trees and their kernels. A probe kernel
 * logs calls that its owning unit makes on it, and a second kind of unit logs the events its
 * render block receives when parameters change. Tests write through the tree or the unit, render a
 * cycle where timing matters, and compare the logs. The rest covers parameter helpers, component
 * descriptions and registration under a node's name.
 */
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Core/SXAudioUnitBase.hpp"
#include "Sonorix/Core/SXComponent.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes down what the unit asks of its kernel.
struct ProbeKernel : SXDSPBase {
    std::vector<std::string> calls;
    float value = 0.0f;
    void process(uint32_t frames, uint32_t offset) noexcept override
    {
        calls.push_back("process " + std::to_string(frames) + " " + std::to_string(offset));
    }
    void setParameter(uint64_t address, float v, bool immediate) override
    {
        value = v;
        calls.push_back("set " + std::to_string(address) + (immediate ? " immediate" : " ramped"));
    }
    // The answer depends on the address alone, not on what was set, so a read of 4.5 points to
    // this method being asked for address 4.
    float getParameter(uint64_t address) override { return float(address) + 0.5f; }
    void init(int32_t channelCount, double rate) override
    {
        SXDSPBase::init(channelCount, rate);
        calls.push_back("init " + std::to_string(channelCount) + " " + std::to_string(int(rate)));
    }
    void reset() override { calls.push_back("reset"); }
    void deinit() override { calls.push_back("deinit"); }
    void triggerTypeAmplitude(float type, float amplitude) override { value = type * amplitude; }
    void startRamp(uint64_t address, float v, uint32_t frames) noexcept override
    {
        // Ends with the kernel's time when the ramp arrives, which lets a test check where in the
        // cycle the event was handled.
        calls.push_back("ramp " + std::to_string(address) + " " + std::to_string(int(v)) + " " +
                        std::to_string(frames) + " at " + std::to_string(now));
    }
};

template <class Base> class ProbeUnit : public Base {
  public:
    // Not owned: the unit holds the kernel, so this pointer dangles once the unit is gone.
    ProbeKernel *probe = nullptr;
    bool canProcessInPlace() const override { return true; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        auto kernel = std::make_unique<ProbeKernel>();
        kernel->init(int32_t(channelCount), sampleRate);
        // The raw pointer is taken before ownership leaves with the return value. The init call
        // above has already put an entry in the log, which tests clear before comparing.
        probe = kernel.get();
        return kernel;
    }
};
using EffectUnit = ProbeUnit<SXAudioUnitBase>;
using GeneratorUnit = ProbeUnit<SXGeneratorAudioUnitBase>;

const AudioComponentDescription description = effectDescription("prob");

TEST(SXAudioUnitBase, TreeReadsAndWritesGoToTheKernel)
{
    auto unit = AUAudioUnit::make<EffectUnit>(description);
    auto gain = parameterWithIdentifier("gain", "Gain", 4, 0, 1, AudioUnitParameterUnit::Generic);
    unit->setParameterTree(treeWithChildren({gain}));
    // Drops what construction and tree installation logged, so the comparison below sees only the
    // three writes.
    unit->probe->calls.clear();

    // A write through the tree reaches the kernel as a ramped set, the same as
    // setParameterWithAddress; the Immediately variant is the one that passes immediate as true.
    gain->setValue(0.25f);
    unit->setParameterImmediatelyWithAddress(4, 0.75f);
    unit->setParameterWithAddress(4, 0.5f);
    EXPECT_EQ(unit->probe->calls,
              (std::vector<std::string>{"set 4 ramped", "set 4 immediate", "set 4 ramped"}));
    EXPECT_EQ(gain->value(), 4.5f) << "reads come from the kernel's getParameter";
    EXPECT_EQ(unit->parameterWithAddress(2), 2.5f);
    EXPECT_EQ(gain->stringFromValue(0.5f), "0.50");
}

TEST(SXAudioUnitBase, ATreeThatOutlivesItsUnitNoLongerReachesTheKernel)
{
    auto unit = AUAudioUnit::make<EffectUnit>(description);
    auto gain = parameterWithIdentifier("gain", "Gain", 4, 0, 1, AudioUnitParameterUnit::Generic);
    unit->setParameterTree(treeWithChildren({gain}));
    const auto tree = unit->parameterTree();
    unit.reset();
    gain->setValue(0.25f); // the kernel is gone: nothing may touch it
    // Neither the kernel's 4.5 nor the 0.25 just written comes back: with the unit gone, a read
    // gives 0.
    EXPECT_EQ(gain->value(), 0.0f);
}

TEST(SXAudioUnitBase, BypassStopsAndStartsTheKernel)
{
    auto unit = AUAudioUnit::make<EffectUnit>(description);
    EXPECT_TRUE(unit->isPlaying()) << "a kernel starts out started";
    unit->setShouldBypassEffect(true);
    EXPECT_FALSE(unit->isPlaying());
    EXPECT_TRUE(unit->shouldBypassEffect());
    unit->setShouldBypassEffect(false);
    EXPECT_TRUE(unit->isPlaying());
    EXPECT_FALSE(unit->shouldBypassEffect());
}

TEST(SXAudioUnitBase, AllocationReinitialisesTheKernelWithTheOutputFormat)
{
    auto unit = AUAudioUnit::make<GeneratorUnit>(description);
    EXPECT_EQ(unit->inputBusses()->count(), 0u);
    (*unit->outputBusses())[0]->setFormat(AVAudioFormat(48000, 1));
    // The format is set before allocation, which must pass 48000 and one channel to init; clearing
    // removes the entries from construction.
    unit->probe->calls.clear();
    unit->allocateRenderResources();

    AudioBufferList list;
    list.mNumberBuffers = 1;
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = 256;
    // An immediate time plus 16 means 16 frames into the next cycle. That cycle starts at 256, so
    // the ramp lands at 272 and splits 64 frames into 16 and 48.
    unit->scheduleParameterBlock()(AUEventSampleTimeImmediate + 16, 32, 9, 3.0f);
    AudioUnitRenderActionFlags flags = 0;
    ASSERT_EQ(unit->renderBlock()(&flags, &timestamp, 64, 0, &list, {}), noErr);
    unit->deallocateRenderResources();
    EXPECT_EQ(unit->probe->calls,
              (std::vector<std::string>{"init 1 48000", "reset", "process 16 0", "ramp 9 3 32 at 272",
                                        "process 48 16", "deinit"}));

    // The probe multiplies its arguments, so 2 and 1.5 give 3. The kernel still exists after
    // deinit, which is why it can be called here.
    unit->triggerType(2, 1.5f);
    EXPECT_EQ(unit->probe->value, 3.0f) << "the type reaches the kernel as 2.0";
}

// A unit of the ramped family that writes down the events its cycles receive.
class RampedUnit : public SXAudioUnit {
  public:
    std::vector<std::string> events;
    void createParameters() override
    {
        setParameterTree(treeWithChildren(
            {parameterWithIdentifier("cutoff", "Cutoff", 3, 20, 20000, AudioUnitParameterUnit::Hertz)}));
    }
    AUInternalRenderBlock internalRenderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount, std::int64_t,
                      AudioBufferList *, const AURenderEvent *event, const AURenderPullInputBlock &) {
            // Each entry reads type, time, ramp length, address, value. Type 2 is a ramp and type
            // 1 a plain parameter change.
            for (; event; event = event->head.next) {
                events.push_back(std::to_string(int(event->head.eventType)) + " " +
                                 std::to_string(event->parameter.eventSampleTime) + " " +
                                 std::to_string(event->parameter.rampDurationSampleFrames) + " " +
                                 std::to_string(event->parameter.parameterAddress) + " " +
                                 std::to_string(int(event->parameter.value)));
            }
            return noErr;
        };
    }
};

void renderOnce(AUAudioUnit &unit, double sampleTime)
{
    AudioBufferList list;
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = sampleTime;
    AudioUnitRenderActionFlags flags = 0;
    ASSERT_EQ(unit.renderBlock()(&flags, &timestamp, 128, 0, &list, {}), noErr);
}

TEST(SXAudioUnit, ParameterChangesArriveAsRampsOfRampDuration)
{
    auto unit = AUAudioUnit::make<RampedUnit>(description);
    EXPECT_EQ(unit->outputBus->format(), AVAudioFormat(44100, 2));
    unit->setRampDuration(0.0002); // 8.82 frames at 44.1 kHz
    unit->allocateRenderResources();
    parameterForKey(*unit->parameterTree(), "cutoff")->setValue(440.0f);
    renderOnce(*unit, 1024);
    // 0.0002 * 44100 = 8.82 is cut to 8 frames, and the change takes the time of the cycle's
    // start, 1024.
    EXPECT_EQ(unit->events, (std::vector<std::string>{"2 1024 8 3 440"}));
}

TEST(SXAudioUnit, ObserverIsReinstalledOnlyWhenItShouldBe)
{
    auto unit = AUAudioUnit::make<RampedUnit>(description);
    unit->setRampDuration(0.001);
    unit->allocateRenderResources();
    int replaced = 0;
    // Takes the place of the unit's own observer, so the count shows whether later calls put the
    // unit's back.
    unit->parameterTree()->setImplementorValueObserver([&](AUParameter &, AUValue) { ++replaced; });
    unit->setRampDuration(0.001);
    // Resources are already allocated, so this second call throws, and it must leave the observer
    // alone.
    EXPECT_THROW(unit->allocateRenderResources(), NSError);
    parameterForKey(*unit->parameterTree(), "cutoff")->setValue(1.0f);
    EXPECT_EQ(replaced, 1) << "an unchanged duration and a failed allocation keep the observer";
    // A changed duration reinstalls the unit's observer, so the next write goes to the unit and
    // the count stays at 1.
    unit->setRampDuration(0.0);
    parameterForKey(*unit->parameterTree(), "cutoff")->setValue(2.0f);
    EXPECT_EQ(replaced, 1);
    renderOnce(*unit, 0);
    // Only the 2 arrives; the earlier write of 1 went to the replacement observer and never became
    // an event.
    EXPECT_EQ(unit->events, (std::vector<std::string>{"1 0 0 3 2"})) << "no ramp: a plain parameter event";
}

TEST(ParameterHelpers, TreesParametersAndLookups)
{
    auto plain = parameterWithIdentifier("a", "A", 1, 0, 1, AudioUnitParameterUnit::Generic);
    EXPECT_EQ(plain->flags(), 0u);
    EXPECT_FALSE(plain->unitName());
    auto ranged = createParameter("b", "B", 2, {0.0, 1.0}, AudioUnitParameterUnit::Percent,
                                  kAudioUnitParameterFlag_IsReadable);
    EXPECT_EQ(ranged->minValue(), 0.0f);
    EXPECT_EQ(ranged->maxValue(), 1.0f);
    EXPECT_EQ(ranged->flags(), kAudioUnitParameterFlag_IsReadable);

    auto tree = treeWithChildren({plain, ranged});
    ranged->setValue(0.5f);
    // Without a unit the text has three decimals; the tree installed in a unit above gave 0.50 for
    // the same number.
    EXPECT_EQ(ranged->stringFromValue(), "0.500");
    EXPECT_EQ(parameterForKey(*tree, "b"), ranged);
    EXPECT_EQ(parameterForKey(*tree, "missing"), nullptr);
}

TEST(ComponentDescriptions, FrameworkAndSystemUnits)
{
    // The expected codes are spelled as text and converted when compared. The two
    // effectDescription rows cover a string and a ready-made code.
    const struct {
        AudioComponentDescription description;
        const char *type, *subtype, *manufacturer;
        uint32_t flags;
    } cases[] = {
        {effectDescription("trem"), "aufx", "trem", "Snrx", 2},
        {effectDescription(fourCharCode("tone")), "aufx", "tone", "Snrx", 2},
        {generatorDescription("oscl"), "augn", "oscl", "Snrx", 2},
        {instrumentDescription("SXss"), "aumu", "SXss", "Snrx", 2},
        {mixerDescription("mixr"), "aumx", "mixr", "Snrx", 2},
        {componentDescription(fourCharCode("aufx"), fourCharCode("rvsc")), "aufx", "rvsc", "Snrx", 2},
        {appleEffectDescription(fourCharCode("dcmp")), "aufx", "dcmp", "appl", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.description.componentType, fourCharCode(c.type)) << c.subtype;
        EXPECT_EQ(c.description.componentSubType, fourCharCode(c.subtype));
        EXPECT_EQ(c.description.componentManufacturer, fourCharCode(c.manufacturer)) << c.subtype;
        EXPECT_EQ(c.description.componentFlags, c.flags) << c.subtype;
        EXPECT_EQ(c.description.componentFlagsMask, 0u);
    }
    // The four characters are packed with the first in the highest byte: 0x61756678 is 1635083896.
    EXPECT_EQ(effectDescription("trem").componentType, 1635083896u);
}

struct SXProbeNode : SXComponent<SXProbeNode, EffectUnit> {
    static inline const AudioComponentDescription ComponentDescription = effectDescription("prbn");
};

TEST(SXComponent, RegistersTheUnitUnderLocalAndTheNodeName)
{
    SXProbeNode::registerComponent();
    SXProbeNode::registerComponent(); // again: the same name and description
    EXPECT_EQ(AUAudioUnit::registeredName(SXProbeNode::ComponentDescription), "Local SXProbeNode");
    std::shared_ptr<AUAudioUnit> made;
    AUAudioUnit::instantiate(SXProbeNode::ComponentDescription, {},
                             [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError>) { made = unit; });
    // The cast shows that the unit built is the type given to SXComponent as its second argument.
    ASSERT_TRUE(std::dynamic_pointer_cast<EffectUnit>(made));
    EXPECT_EQ(made->componentVersion(), 4294967295u);
}

} // namespace
