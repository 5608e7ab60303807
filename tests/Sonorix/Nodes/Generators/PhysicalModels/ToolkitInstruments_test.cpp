// The toolkit's instruments: the kernels' note cycle (on a counting instrument), their sound,
// the raw waves they write, and the nodes over them.

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Clarinet/SXClarinet.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Flute/SXFlute.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/RhodesPiano/SXRhodesPiano.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Shaker/SXShaker.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXRawWaves.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/TubularBells/SXTubularBells.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <stk/Instrmnt.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using sxtest::Channels;
constexpr double rate = 44100.0;

/// Counts what the kernel asks of it; each tick gives the number of ticks so far.
struct CountingInstrument : stk::Instrmnt {
    // The counters are static because the kernel builds the instrument itself through the model's
    // function, so a test has no object to ask. They also outlive a rebuilt instrument.
    static inline int noteOns = 0;
    static inline int ticks = 0;
    static inline double lastFrequency = 0.0;
    static inline double lastAmplitude = 0.0;
    // Clears the two counts but not the last frequency and amplitude, so those two mean something
    // only after a note in the same test.
    static void forget() { noteOns = ticks = 0; }

    void noteOn(stk::StkFloat frequency, stk::StkFloat amplitude) override
    {
        ++noteOns;
        lastFrequency = frequency;
        lastAmplitude = amplitude;
    }
    // This and the `StkFrames` overload of `tick` exist because `stk::Instrmnt` declares them pure
    // virtual. Neither counts, so a kernel that rendered by whole frame buffers would leave
    // `ticks` unchanged.
    void noteOff(stk::StkFloat) override {}
    // The count goes up before it is returned, so the first sample is 1 and a sample's value tells
    // which tick made it.
    stk::StkFloat tick(unsigned int = 0) override { return stk::StkFloat(++ticks); }
    stk::StkFrames &tick(stk::StkFrames &frames, unsigned int = 0) override { return frames; }
};

// Borrows the Rhodes piano's parameter table but builds the counting instrument. The lambda
// captures nothing, which is why its results have to come back through static counters. As a
// namespace constant, the model outlives every fixture's kernel.
const SXToolkitModel countingModel{SXRhodesPianoParameters, 110.0f, 0.5f, {}, []() noexcept -> stk::Instrmnt * {
                                       return SXToolkit::build<CountingInstrument>();
                                   }};

struct CountingKernel : ::testing::Test {
    CountingKernel()
    {
        // The counts are shared by all tests in the process, so they are cleared before the kernel
        // is initialised and first used.
        CountingInstrument::forget();
        kernel.init(2, rate);
        // A stopped kernel writes zeros without ticking, so the counts would stay at 0 without
        // this.
        kernel.start();
    }
    Channels render(std::size_t frames, std::size_t channels = 2)
    {
        // The block of 64 frames makes `render(64)` a single render call, and a shorter render a
        // single shorter one. The trigger test relies on this, because it counts notes per call.
        sxtest::KernelRunner runner(kernel, 64);
        return runner.run(sxtest::constant(channels, frames, 9.0f));
    }
    SXToolkitInstrumentDSP kernel{countingModel};
};

TEST_F(CountingKernel, TicksOncePerFrameAndWritesTheSampleToEveryChannel)
{
    const Channels out = render(64);
    // Two channels still take 64 ticks, not 128: one sample is made per frame and then copied. The
    // first and last samples, 1 and 64, show that none is skipped.
    EXPECT_EQ(CountingInstrument::ticks, 64);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[0][0], 1.0f);
    EXPECT_EQ(out[0][63], 64.0f);
}

TEST_F(CountingKernel, ATriggerPrecedesEveryTickOfTheCallThatTakesItAndNoOther)
{
    kernel.triggerFrequencyAmplitude(220.0f, 0.25f);
    render(64);
    // The note is started again before every one of the call's 64 ticks, not once per trigger. The
    // count therefore depends on the length of the call that takes the trigger.
    EXPECT_EQ(CountingInstrument::noteOns, 64);
    EXPECT_EQ(CountingInstrument::lastFrequency, 220.0);
    EXPECT_EQ(CountingInstrument::lastAmplitude, 0.25);
    render(64);
    // The trigger was used up by the previous call, so a further 64 frames add no notes.
    EXPECT_EQ(CountingInstrument::noteOns, 64);
    kernel.trigger();
    kernel.trigger();
    render(64);
    // 64 from the first trigger plus 64 from this call. If both pending triggers counted, it would
    // be 192.
    EXPECT_EQ(CountingInstrument::noteOns, 128) << "two triggers before a call start one note";
}

TEST_F(CountingKernel, AStoppedKernelWritesZerosAndLeavesTheInstrumentWhereItStood)
{
    render(8);
    kernel.stop();
    const Channels silent = render(64);
    EXPECT_EQ(sxtest::peak(silent[0]), 0.0);
    EXPECT_EQ(sxtest::peak(silent[1]), 0.0);
    // Still the 8 ticks from before the stop: the 64 silent frames didn't advance the instrument.
    EXPECT_EQ(CountingInstrument::ticks, 8);
    kernel.start();
    // The sound resumes where it was left, so this is the ninth tick.
    EXPECT_EQ(render(1)[0][0], 9.0f);
}

TEST_F(CountingKernel, ARampedValueReadsBackAtTheNextEightFrameStepAndReachesTheNextNote)
{
    kernel.setParameter(SXToolkitInstrumentDSP::frequency, 300.0f, true);
    // With no ramp time, a value set with `false` still waits for the next step, but then arrives
    // whole.
    kernel.setParameter(SXToolkitInstrumentDSP::rampDuration, 0.0f, false);
    render(8);
    kernel.setParameter(SXToolkitInstrumentDSP::frequency, 600.0f, false);
    EXPECT_EQ(kernel.getParameter(SXToolkitInstrumentDSP::frequency), 300.0f) << "read back after the next step";
    // A single frame is enough to reach that step, after which 600 reads back.
    render(1);
    EXPECT_EQ(kernel.getParameter(SXToolkitInstrumentDSP::frequency), 600.0f);
    kernel.trigger();
    render(8);
    EXPECT_EQ(CountingInstrument::lastFrequency, 600.0);
}

TEST_F(CountingKernel, AnInitBuildsANewInstrumentAndReleasesTheOld)
{
    render(8);
    kernel.init(2, rate);
    // The frame is ticked without another `start`, so `init` leaves this kernel running, unlike
    // the vocal tract's. Eight ticks of the old instrument and one of the new make 9.
    render(1);
    EXPECT_EQ(CountingInstrument::ticks, 9) << "the count goes on: the static counters are shared";
    EXPECT_TRUE(kernel.hasInstrument());
}

/// A started kernel of a real member, rendered after a note at a frequency.
Channels playNote(std::unique_ptr<SXDSPBase> kernel, float frequency, std::size_t frames, int channels = 2)
{
    // `init` has to come before the note because it builds a new instrument, and a note given to
    // the old one would go with it. The kernel is owned here and destroyed on return, so a call
    // renders one note from a fresh state.
    kernel->init(channels, rate);
    kernel->triggerFrequencyAmplitude(frequency, 1.0f);
    sxtest::KernelRunner runner(*kernel);
    return runner.run(sxtest::constant(std::size_t(channels), frames, 0.0f));
}

/// The strongest frequency between two bounds, to a hertz.
double strongestFrequency(std::span<const float> x, double from, double to)
{
    double best = from;
    double bestMagnitude = 0.0;
    // A coarse pass in steps of 10 Hz, then a fine one in steps of 1 Hz around its winner. A peak
    // at 437 Hz is first found as 440, then searched for from 430 to 450. The best magnitude
    // carries over, so the fine pass replaces the coarse result only with something stronger. A
    // silent input returns `from`.
    for (double step : {10.0, 1.0}) {
        // The bounds are fixed before the inner loop starts, because `best` moves while it runs.
        const double low = step == 10.0 ? from : best - 10.0;
        const double high = step == 10.0 ? to : best + 10.0;
        for (double f = low; f <= high; f += step) {
            const double magnitude = sxtest::magnitudeAt(x, f, rate);
            if (magnitude > bestMagnitude) {
                bestMagnitude = magnitude;
                best = f;
            }
        }
    }
    return best;
}

struct ToolkitSound : ::testing::Test {
    // Members are destroyed after the destructor's body, so the file manager has dropped this
    // folder before `scratch` ends. The file manager is shared by the process, and without the
    // reset later tests would inherit the folder.
    sxtest::ScratchFolder scratch;
    ToolkitSound() { FileManager::defaultManager().setTemporaryDirectory(scratch.path()); }
    ~ToolkitSound() override { FileManager::defaultManager().resetLocations(); }
};

TEST_F(ToolkitSound, AFluteAt440HertzPeaksThere)
{
    const Channels out = playNote(createFluteDSP(2, rate), 440.0f, 22050);
    // Only the second half is searched, from 0.25 s on, when the attack is over. The tolerance
    // below is 2 percent, or 8.8 Hz, about a third of a semitone.
    const std::span<const float> held = std::span<const float>(out[0]).subspan(11025);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    EXPECT_NEAR(strongestFrequency(held, 200.0, 1000.0), 440.0, 0.02 * 440.0);
}

TEST_F(ToolkitSound, StereoIsTheMonoRenderOnBothChannels)
{
    const Channels stereo = playNote(createRhodesPianoDSP(2, rate), 440.0f, 8192, 2);
    const Channels mono = playNote(createRhodesPianoDSP(1, rate), 440.0f, 8192, 1);
    EXPECT_EQ(stereo[0], stereo[1]);
    // Exact equality holds because both kernels start fresh and the channel count has no part in
    // making the sample.
    EXPECT_EQ(stereo[0], mono[0]);
    EXPECT_GT(sxtest::rms(mono[0]), 0.01);
    const std::span<const float> held = std::span<const float>(mono[0]).subspan(2048);
    // 311 Hz isn't a harmonic of 440 Hz, so it stands for the level between the partials.
    EXPECT_GT(sxtest::magnitudeAt(held, 440.0, rate), 5.0 * sxtest::magnitudeAt(held, 311.0, rate));
}

TEST_F(ToolkitSound, EveryMemberPlaysAndAClarinetBesideAFlute)
{
    for (auto make : {createRhodesPianoDSP, createTubularBellsDSP, createFluteDSP, createClarinetDSP}) {
        const Channels out = playNote(make(2, rate), 330.0f, 8192);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
        EXPECT_GT(sxtest::rms(out[0]), 0.005);
    }
}

TEST_F(ToolkitSound, TheFMMembersWriteTheToolkitsRawWavesIntoAFolderPerInit)
{
    auto kernel = createRhodesPianoDSP(2, rate);
    // The factory has already initialised the kernel once, so this second `init` brings the
    // folders to two. Every `init` writes its own set.
    kernel->init(2, rate);
    std::vector<std::filesystem::path> folders(std::filesystem::directory_iterator(scratch.path()), {});
    ASSERT_EQ(folders.size(), 2u);
    for (const auto &folder : folders) {
        for (const char *name : {"sinewave.raw", "fwavblnk.raw"}) {
            SCOPED_TRACE(name);
            std::ifstream written(folder / name, std::ios::binary);
            // The comparison needs STK's raw waves installed in this directory; without them `b`
            // is empty and the test fails.
            std::ifstream original(std::string("/usr/share/stk/rawwaves/") + name, std::ios::binary);
            const std::string a((std::istreambuf_iterator<char>(written)), {});
            const std::string b((std::istreambuf_iterator<char>(original)), {});
            // Two files that can't be read would compare equal as empty strings, so the written
            // one must have content.
            EXPECT_FALSE(a.empty());
            EXPECT_EQ(a, b);
        }
    }
    EXPECT_TRUE(static_cast<SXToolkitInstrumentDSP &>(*kernel).hasInstrument());
}

TEST_F(ToolkitSound, AFirstFileAlreadyThereStopsTheWrites)
{
    // `sinewave.raw` is the first file of the set. Finding it there is taken to mean the whole set
    // is written, so the second file is not produced even though it is absent.
    std::ofstream(scratch.path() / "sinewave.raw") << "x";
    SXToolkit::writeRawWaves(scratch.path(), SXFMRawWaves);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "fwavblnk.raw"));
    std::filesystem::remove(scratch.path() / "sinewave.raw");
    SXToolkit::writeRawWaves(scratch.path(), SXFMRawWaves);
    // 512 bytes are 256 samples of 16 bits, the sample format of STK's raw files.
    EXPECT_EQ(std::filesystem::file_size(scratch.path() / "fwavblnk.raw"), 512u);
}

TEST_F(ToolkitSound, AFolderThatCannotBeMadeIsLoggedAndTheInstrumentIsSilent)
{
    // A plain file stands where a directory is needed, so creating a folder below it fails
    // whatever rights the user has.
    std::ofstream(scratch.path() / "plain-file") << "x";
    FileManager::defaultManager().setTemporaryDirectory(scratch.path() / "plain-file");
    // The capture must exist before the kernel is made, because the factory already initialises
    // and so logs the first failure.
    LogCapture log;
    const Channels out = playNote(createTubularBellsDSP(2, rate), 440.0f, 1024);
    EXPECT_EQ(sxtest::peak(out[0]), 0.0);
    const auto messages = log.messages();
    ASSERT_FALSE(messages.empty());
    // `rfind` with position 0 tests for a prefix. The path and the system's error text vary, so
    // only the fixed words around them are checked.
    EXPECT_EQ(messages[0].rfind("Failed to create temporary directory at path ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(" with error "), std::string::npos);
}

TEST(ToolkitRawWaves, CarryTheToolkitsFilesByteForByte)
{
    for (const SXRawWave &wave : SXRawWaves::all()) {
        SCOPED_TRACE(std::string(wave.name));
        std::ifstream original("/usr/share/stk/rawwaves/" + std::string(wave.name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(original)), {});
        // The length is passed explicitly because the samples contain zero bytes, at which a C
        // string would end.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(wave.bytes.data()), wave.bytes.size()), bytes);
    }
    EXPECT_EQ(SXRawWaves::bytes("mandpluk.raw").size(), 8900u);
    // An unknown name gives an empty span, so a caller has to check for it.
    EXPECT_TRUE(SXRawWaves::bytes("none.raw").empty());
}

// The shaker.

TEST(ShakerType, HasTwentyThreeCases)
{
    EXPECT_EQ(shakerTypeFromRawValue(22), SXShakerType::tunedBambooChimes);
    EXPECT_EQ(shakerTypeFromRawValue(0), SXShakerType::maraca);
    EXPECT_FALSE(shakerTypeFromRawValue(23).has_value());
}

TEST(ShakerType, TheKernelKeepsTheLowEightBitsOfATruncatedValue)
{
    struct Case {
        float value;
        uint8_t type;
    };
    // The value is truncated and then cut to a byte: 300 - 256 = 44, and -1 has all bits set,
    // which gives 255. Values beyond the integer range stop at its ends, whose low bytes are 255
    // at the top and 0 at the bottom. NaN becomes 0. A plain cast would be undefined for NaN and
    // the huge values.
    for (const Case c : {Case{3.9f, 3}, Case{300.0f, 44}, Case{-1.0f, 255}, Case{NAN, 0}, Case{1e20f, 255},
                         Case{-1e20f, 0}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(shakerTypeByte(c.value), c.type);
    }
}

TEST(ShakerKernel, ATypeShakesAtItsNoteNumbersPitch)
{
    // The type's raw value is read as a MIDI note number: 440 × 2^((0 - 69) / 12) = 8.176 Hz, and
    // type 22 gives 29.135 Hz.
    EXPECT_NEAR(SXShakerDSP::typeFrequency(0), 8.176, 0.001);
    EXPECT_NEAR(SXShakerDSP::typeFrequency(22), 29.135, 0.001);
}

TEST(ShakerKernel, AnyMIDIEventShakesWithItsBytesAndReadsBackNothing)
{
    SXShakerDSP kernel;
    AURenderEvent event{};
    event.MIDI.eventType = AURenderEventType::MIDI;
    event.MIDI.length = 3;
    // 0x80 is a note-off status, yet the kernel still takes the second byte as the type and the
    // third as the amplitude. It keeps 64 although the enumeration ends at 22.
    event.MIDI.data[0] = 0x80;
    event.MIDI.data[1] = 0x40;
    event.MIDI.data[2] = 0x00;
    kernel.handleMIDIEvent(event.MIDI);
    EXPECT_EQ(kernel.type(), 64);
    EXPECT_EQ(kernel.amplitude(), 0.0f);
    // The type changes at once even with `false`, with no render in between, while the parameter
    // reads back as 0. Only `type()` tells what was set.
    kernel.setParameter(0, 5.0f, false);
    EXPECT_EQ(kernel.getParameter(0), 0.0f);
    EXPECT_EQ(kernel.type(), 5);
}

TEST(ShakerKernel, AShakeSoundsAndDiesAway)
{
    auto kernel = createShakerDSP(2, rate);
    kernel->triggerTypeAmplitude(float(SXShakerType::tambourine), 1.0f);
    sxtest::KernelRunner runner(*kernel);
    const Channels out = runner.run(sxtest::constant(2, 44100, 0.0f));
    EXPECT_EQ(out[0], out[1]);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    const std::span<const float> all(out[0]);
    // Compares the first and last 0.1 s of one second; a factor of 10 is a fall of 20 dB.
    EXPECT_GT(sxtest::rms(all.first(4410)), 10.0 * sxtest::rms(all.last(4410)));
}

// The nodes.

struct ToolkitNodes : sxtest::GraphFixture {
    sxtest::ScratchFolder scratch;
    // The directory is redirected before a test makes its nodes, since initialising the FM kernels
    // writes their raw waves there.
    ToolkitNodes() { FileManager::defaultManager().setTemporaryDirectory(scratch.path()); }
    ~ToolkitNodes() override { FileManager::defaultManager().resetLocations(); }
};

TEST_F(ToolkitNodes, PublishTheirDescriptionsAndTheUnitsValues)
{
    struct Case {
        std::shared_ptr<SXKernelNode> node;
        const char *subtype;
        const char *name;
        float frequency, amplitude;
    };
    const auto rhodes = SXRhodesPiano::make();
    const auto bells = SXTubularBells::make();
    const auto flute = SXFlute::make();
    for (const Case &c : {Case{rhodes, "rhod", "Local SXRhodesPiano", 110, 0.5f},
                          Case{bells, "tbel", "Local SXTubularBells", 110, 0.5f},
                          Case{flute, "flut", "Local SXFlute", 110, 0.5f}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.node->kernelUnit());
        const auto &description = c.node->kernelUnit()->componentDescription();
        EXPECT_EQ(description.componentType, fourCharCode("augn"));
        EXPECT_EQ(description.componentSubType, fourCharCode(c.subtype));
        EXPECT_EQ(description.componentFlags, 2u);
        EXPECT_EQ(c.node->kernelUnit()->audioUnitName(), c.name);
        const auto parameters = c.node->kernelUnit()->parameterTree()->allParameters();
        ASSERT_EQ(parameters.size(), 2u);
        EXPECT_EQ(parameters[0]->displayName(), "Frequency (Hz)");
        EXPECT_EQ(parameters[1]->maxValue(), 10.0f);
        EXPECT_EQ(parameters[0]->flags(), 0xC2000000u);
        // `make()` was given no frequency, so 110 is the default as read at address 0.
        EXPECT_EQ(c.node->value(0), c.frequency);
    }
}

TEST_F(ToolkitNodes, AFluteAndAClarinetInOneProcessBothPlay)
{
    const auto flute = SXFlute::make(440.0, 1.0);
    const auto clarinet = SXClarinet::make(330.0, 1.0);
    ASSERT_TRUE(flute->internalAU());
    ASSERT_TRUE(clarinet->internalAU());
    auto mixer = SXMixer::make({flute, clarinet});
    SXManager::setOutput(mixer);
    startOffline();
    // Both notes come after the engine has started, since allocation initialises the kernels and
    // would replace an instrument that had already been triggered.
    flute->trigger();
    clarinet->trigger();
    const Channels out = sxtest::renderOutput(22050);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    const std::span<const float> held = std::span<const float>(out[0]).subspan(11025);
    // The harmonics of 440 and 330 Hz first meet at 1320 Hz, so neither instrument can account for
    // the other's fundamental.
    EXPECT_GT(sxtest::magnitudeAt(held, 440.0, rate), 0.01);
    EXPECT_GT(sxtest::magnitudeAt(held, 330.0, rate), 0.01);
}

TEST_F(ToolkitNodes, ARhodesPianoPlaysOfflineInTheEngine)
{
    const auto piano = SXRhodesPiano::make();
    SXManager::setOutput(piano);
    startOffline();
    piano->trigger(440.0, 1.0);
    const Channels out = sxtest::renderOutput(8192);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    EXPECT_GT(sxtest::rms(out[0]), 0.01);
    // The trigger also stores its frequency in the node, which was made without one.
    EXPECT_EQ(piano->frequency(), 440.0);
}

TEST_F(ToolkitNodes, AShakerShakesFromTheEngineAndAnUnchangedTypeSendsNothing)
{
    const auto shaker = SXShaker::make(SXShakerType::sleighBells, 0.5);
    ASSERT_TRUE(shaker->internalAU());
    EXPECT_EQ(shaker->internalAU()->componentDescription().componentType, fourCharCode("aumu"));
    const auto parameters = shaker->internalAU()->parameterTree()->allParameters();
    EXPECT_EQ(parameters[0]->identifier(), "Type");
    EXPECT_EQ(parameters[0]->displayName(), "type");
    std::vector<AUParameterAddress> sent;
    shaker->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress address, AUValue) { sent.push_back(address); });
    // The type is the one the shaker was made with, so nothing reaches the parameter tree.
    shaker->setType(SXShakerType::sleighBells);
    // A negative amplitude leaves the stored 0.5 alone and sends nothing.
    shaker->trigger(-1.0);
    EXPECT_EQ(shaker->amplitude(), 0.5);
    shaker->trigger(0.8);
    EXPECT_EQ(shaker->amplitude(), 0.8);
    // Of the three calls only `trigger(0.8)` changed a value, so the list holds address 1, the
    // amplitude, once.
    EXPECT_EQ(sent, std::vector<AUParameterAddress>{1});
    SXManager::setOutput(shaker);
    startOffline();
    shaker->trigger();
    const Channels out = sxtest::renderOutput(4096);
    EXPECT_GT(sxtest::peak(out[0]), 0.001);
    EXPECT_EQ(out[0], out[1]);
}

} // namespace
