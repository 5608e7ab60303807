/*
 * Drives a conductor built over the real asset bundle and checks what reaches the sound nodes, the
 * parameter tree and the local notification centre. Input arrives as parameter writes, presets,
 * MIDI messages or session notifications, and results are read back from the piano's nodes and
 * from the list of posted names. That list grows for the whole of a test, so a test clears it
 * before a step whose announcements it wants to see alone. Steps within a test build on the state
 * left by earlier ones, so their order matters.
 */
#include "../DataModel/PresetStorageFixture.hpp"
#include "ConductorFixture.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"

#include <gtest/gtest.h>

namespace {

// Holds one conductor and a log of notification names for each test. The observer is added after
// the conductor is built, so names posted during construction are not in the log.
class ConductorTest : public presettest::StorageTest {
  protected:
    void SetUp() override
    {
        // The base set-up comes first because the presets manager and the conductor are created on
        // top of its storage.
        StorageTest::SetUp();
        presets = std::make_shared<PresetsManager>();
        conductor = conductortest::makeConductor(presets);
        token = LocalNotificationCenter::shared().center.addObserver("", nullptr, [this](const Notification &n) {
            posted.push_back(n.name);
        });
    }
    void TearDown() override
    {
        // The callback captures this fixture and appends to its log, while the centre is shared by
        // the whole process, so the observer has to go before the fixture does.
        LocalNotificationCenter::shared().center.removeObserver(token);
        conductortest::releaseConductor(conductor);
        StorageTest::TearDown();
    }
    // The enumerator's number is used directly as the tree address. The result is dereferenced
    // unchecked, so the parameter must exist in the tree.
    AUParameter &parameter(BaseParameter p) { return *conductor->parameterTree()->parameterWithAddress(AUParameterAddress(p)); }
    TessalyPianoInstrument &piano() { return *conductor->tessalyPiano; }

    std::shared_ptr<PresetsManager> presets;
    std::shared_ptr<Conductor> conductor;
    NotificationCenter::ObserverToken token;
    std::vector<std::string> posted;
};

// Each row writes a normalized value through the tree and reads the node that should follow. All
// rows run on one conductor, so earlier values stay in force.
TEST_F(ConductorTest, TheObserverSetsTheNodesFromTheNormalizedValue)
{
    // The expected numbers are in the node's own units. The tone filter falls as its control
    // rises: 1637.5 at one half equals 300 + 10700 × 0.5³, between 11000 at the default and 300 at
    // full. The two reverb rows sit on either side of the switching point: 0.5 opens the input and
    // 0.49 closes it.
    const struct {
        BaseParameter parameter;
        float value;
        std::function<double(TessalyPianoInstrument &)> node;
        double expected;
    } cases[] = {
        {BaseParameter::toneFilter, 0.5f, [](auto &p) { return p.toneFilter->halfPowerPoint(); }, 1637.5},
        {BaseParameter::toneFilter, 1.0f, [](auto &p) { return p.toneFilter->halfPowerPoint(); }, 300},
        {BaseParameter::crushRate, 0.5f, [](auto &p) { return p.crusher->sampleRate(); }, 9438.1875},
        {BaseParameter::crushRate, 0.5f, [](auto &p) { return p.crushMixer->balance(); }, 0.5},
        {BaseParameter::reverbEnable, 0.5f, [](auto &p) { return p.reverbInputBypass->volume(); }, 1},
        {BaseParameter::reverbEnable, 0.49f, [](auto &p) { return p.reverbInputBypass->volume(); }, 0},
        {BaseParameter::volume, 1.0f, [](auto &p) { return p.masterAttenuator->volume(); }, 0.555},
        {BaseParameter::release, 1.0f, [](auto &p) { return p.core->noiseSampler->releaseDuration(); }, 6},
        {BaseParameter::tremoloRate, 0.25f, [](auto &p) { return p.tremolo->frequency(); }, 2.5},
        {BaseParameter::noiseVolume, 1.0f, [](auto &p) { return p.core->noiseSampler->masterVolume(); }, 1.5},
        {BaseParameter::crushEnable, 1.0f, [](auto &p) { return p.masterLimiter->dryWetMix(); }, 1},
        {BaseParameter::tuningSemi, 1.0f, [](auto &p) { return p.core->sampler2->pitchBend(); }, 1},
    };
    for (const auto &c : cases) {
        parameter(c.parameter).setValue(c.value);
        // The tolerance is relative above 1 and absolute below it: about 0.0016 for 1637.5, but
        // 1e-6 for an expected 0, where a purely relative one would allow no error.
        EXPECT_NEAR(c.node(piano()), c.expected, 1e-6 * std::max(1.0, c.expected)) << key(c.parameter) << " " << c.value;
        if (c.parameter != BaseParameter::reverbEnable) { // a switch reads back as 0 or 1
            EXPECT_NEAR(parameter(c.parameter).value(), c.value, 1e-5) << "the provider reads it back";
        }
    }
    // The text shows the mapped value, not the normalized one: 0.25 gives 2.50, matching the
    // tremolo row above.
    EXPECT_EQ(parameter(BaseParameter::tremoloRate).stringFromValue(0.25f), "2.50");
    // This depends on the tuning row being last in the table; a row added after it changes the
    // expected name.
    EXPECT_EQ(posted.back(), "tuningSemi") << "announced by key";
}

TEST_F(ConductorTest, StartsAtTheBuiltInDefaults)
{
    // This is 0.777 of the 0.555 that full volume gives in the table test.
    EXPECT_NEAR(piano().masterAttenuator->volume(), 0.431235, 1e-6);
    EXPECT_NEAR(piano().core->sampler1->releaseDuration(), 0.1, 1e-6);
    EXPECT_NEAR(piano().toneFilter->halfPowerPoint(), 11000, 1e-6);
    EXPECT_EQ(piano().reverbInputBypass->volume(), 0);
}

TEST_F(ConductorTest, HoldsAnIdleSquareTestOscillator)
{
    const auto &osc = conductor->testOsc;
    // These two checks stop the test at once on a null pointer, since the lines below dereference
    // both.
    ASSERT_TRUE(osc);
    ASSERT_TRUE(osc->waveform());
    EXPECT_EQ(osc->waveform()->type(), SXTableType::square);
    EXPECT_EQ(osc->waveform()->count(), 4096);
    EXPECT_EQ(osc->frequency(), 440.0);
    EXPECT_EQ(osc->amplitude(), 1.0);
    EXPECT_EQ(osc->detuningOffset(), 0.0);
    EXPECT_EQ(osc->detuningMultiplier(), 1.0);
    // Neither started nor connected to anything, the oscillator adds nothing to the piano's sound.
    EXPECT_FALSE(osc->isStarted());
    EXPECT_TRUE(osc->connectionPoints().empty());
}

TEST_F(ConductorTest, TheReverbSwitchAloneOpensTheReverbInput)
{
    TessalyPianoPreset preset("Wet but off");
    // The pair shows that the two controls act on different nodes: the switch sets the input
    // volume, while the mix sets the output amplifier even with the input closed.
    preset.parameterValues = {ParameterValuePair("tessalyPianoreverbEnable", 0.0f),
                              ParameterValuePair("tessalyPianoreverbMix", 0.3f)};
    conductor->loadPreset(preset, false);
    EXPECT_EQ(piano().reverbInputBypass->volume(), 0) << "switched off, the mix does not open it";
    EXPECT_NEAR(piano().reverbOutputAmplifier->volume(), 0.3, 1e-6);
}

TEST_F(ConductorTest, PresetsLoadIntoTheControls)
{
    TessalyPianoPreset preset("Short");
    preset.parameterValues = {ParameterValuePair("tessalyPianotremoloDepth", 0.4f)};
    preset.modWheelDestination = ModwheelDestination::tremolo;
    // Release is first moved away from its default, so the 0.1 seen after loading must come from
    // the preset load and not from the starting state.
    parameter(BaseParameter::release).setValue(1.0f);
    posted.clear();
    conductor->loadPreset(preset, false);
    EXPECT_NEAR(piano().core->sampler1->releaseDuration(), 0.1, 1e-6) << "a missing value takes its default";
    EXPECT_NEAR(piano().tremolo->depth(), 0.4, 1e-6);
    EXPECT_EQ(conductor->modwheelDest(), ModwheelDestination::tremolo);
    EXPECT_EQ(conductor->currentPreset()->name, "Short");
    EXPECT_EQ(posted.back(), "PresetLoaded");

    posted.clear();
    // This preset carries no values, and the flag is now true: the load is treated as a restore,
    // which neither replaces the current preset nor announces one.
    TessalyPianoPreset restored("savedState");
    conductor->loadPreset(restored, true);
    EXPECT_EQ(conductor->currentPreset()->name, "Short") << "a restore leaves the current preset";
    EXPECT_EQ(std::count(posted.begin(), posted.end(), "PresetLoaded"), 0);

    posted.clear();
    // An identifier that matches no preset clears the current preset and posts nothing, so
    // observers get no signal of the change.
    conductor->loadPreset(std::string("no-such-uid"));
    EXPECT_FALSE(conductor->currentPreset());
    EXPECT_TRUE(posted.empty());
}

TEST_F(ConductorTest, TheWheelBendsBothPianoLayers)
{
    // The 14-bit wheel is centred on 8192, and each side has its own range. Fully up gives (16383
    // - 8192) / 8192 × 2 = 1.99976, just short of 2; fully down gives -1 × 12 = -12, using the
    // lower range alone.
    const struct {
        float upper, lower;
        std::uint16_t wheel;
        double bend;
    } cases[] = {{2, 2, 16383, 1.99976}, {2, 12, 0, -12}, {2, 2, 8192, 0}};
    for (const auto &c : cases) {
        conductor->pitchBendUpperSemitones = c.upper;
        conductor->pitchBendLowerSemitones = c.lower;
        conductor->receivedMIDIPitchWheel(c.wheel, 3, std::nullopt, 0);
        EXPECT_NEAR(piano().core->sampler1->pitchBend(), c.bend, 1e-4) << c.wheel;
        EXPECT_NEAR(piano().core->sampler2->pitchBend(), c.bend, 1e-4) << "the second layer too";
    }
    // The last row left the wheel at 8192, so only the tuning shows: 0.75 maps to 2 × 0.75 - 1 =
    // 0.5.
    parameter(BaseParameter::tuningSemi).setValue(0.75f); // +0.5 semitone, wheel at the centre
    EXPECT_NEAR(piano().core->sampler2->pitchBend(), 0.5, 1e-6);
}

TEST_F(ConductorTest, ControllersDriveLearnedControlsTheWheelAndThePedal)
{
    // Two controls share controller 7, so one message must move both. The volume identifier ends
    // in volumeControl, not in the enumerator's name, so these strings cannot be built from the
    // enumerators.
    conductor->applyMIDICCDefinitions({{"tessalyPianovolumeControl", {7}}, {"tessalyPianoreverbMix", {7}},
                                       {"tessalyPianonothing", {9}}});
    conductor->receivedMIDIController(7, 127, 0, std::nullopt, 0);
    EXPECT_FLOAT_EQ(parameter(BaseParameter::volume).value(), 1.0f);
    EXPECT_FLOAT_EQ(parameter(BaseParameter::reverbMix).value(), 1.0f);
    EXPECT_EQ(conductor->midiCCDefinitions()[0], (MIDICCDefinition{"tessalyPianovolumeControl", {7}}));

    conductor->receivedMIDIController(1, 127, 0, std::nullopt, 0);
    EXPECT_NEAR(piano().core->sampler2->vibratoDepth(), 0.25, 1e-6);
    // Changing the destination must also clear the vibrato that the wheel has already applied, or
    // it would stay on with no controller left to remove it.
    conductor->setModwheelDest(ModwheelDestination::tremolo);
    EXPECT_EQ(piano().core->sampler1->vibratoDepth(), 0);
    conductor->receivedMIDIController(1, 127, 0, std::nullopt, 0);
    EXPECT_FLOAT_EQ(parameter(BaseParameter::tremoloDepth).value(), 1.0f);
    EXPECT_EQ(posted.back(), "ModWheelViaMIDI");

    // With omni off only the chosen channel counts. The message below carries value 0 on channel
    // 3, so if it got through, the volume would drop from 1 to 0.
    conductor->omniMode = false;
    conductor->midiChannelIn = 2;
    conductor->receivedMIDIController(7, 0, 3, std::nullopt, 0);
    EXPECT_FLOAT_EQ(parameter(BaseParameter::volume).value(), 1.0f) << "another channel is filtered out";
}

TEST_F(ConductorTest, WhileRenderingTheTreeAndTheAnnouncementsFollowLater)
{
    conductor->applyMIDICCDefinitions({{"tessalyPianotoneFilter", {20}}});
    posted.clear();
    // Passing a sample time in place of nullopt selects the deferred path: the node is set inside
    // the call, and the rest waits for deliverRenderThreadWork.
    conductor->receivedMIDIController(20, 127, 0, std::uint64_t(0)); // the unit's render-thread entry
    EXPECT_NEAR(piano().toneFilter->halfPowerPoint(), 300, 1e-6) << "the sound changes at once";
    EXPECT_TRUE(posted.empty()) << "nothing is posted on the render thread";
    conductor->deliverRenderThreadWork();
    EXPECT_FLOAT_EQ(parameter(BaseParameter::toneFilter).value(), 1.0f);
    // The whole list is compared, so the deferred change must be announced exactly once.
    EXPECT_EQ(posted, std::vector<std::string>{"toneFilter"});
}

TEST_F(ConductorTest, SessionHandlersRestartAndAnnounce)
{
    // Each row calls a handler directly through a member pointer. Interruption type 1 announces
    // the beginning and 0 the end; an unknown type or a missing key posts nothing, as does an
    // engine configuration change sent to the route handler.
    const struct {
        void (Conductor::*handler)(const Notification &);
        Notification notification;
        std::vector<std::string> posts;
    } cases[] = {
        {&Conductor::handleInterruption, {"i", nullptr, {{AVAudioSessionInterruptionTypeKey, std::int64_t(1)}}},
         {"AudioInterruptionBegan"}},
        {&Conductor::handleInterruption, {"i", nullptr, {{AVAudioSessionInterruptionTypeKey, std::int64_t(0)}}},
         {"AudioInterruptionEnded"}},
        {&Conductor::handleInterruption, {"i", nullptr, {{AVAudioSessionInterruptionTypeKey, std::int64_t(7)}}}, {}},
        {&Conductor::handleInterruption, {"i", nullptr, {}}, {}},
        {&Conductor::handleRouteChange, {"r", nullptr, {{AVAudioSessionRouteChangeReasonKey, std::int64_t(3)}}},
         {"AudioRouteChange"}},
        {&Conductor::handleRouteChange, {AVAudioEngineConfigurationChangeNotification, nullptr, {}}, {}},
    };
    for (const auto &c : cases) {
        posted.clear();
        ((*conductor).*c.handler)(c.notification);
        EXPECT_EQ(posted, c.posts) << c.notification.name;
    }
    // The first wake gives a known starting state, whatever the handlers above left behind.
    conductor->wakeIfNeeded();
    EXPECT_FALSE(conductor->isSleeping);
    conductor->sleepIfNeeded();
    EXPECT_TRUE(conductor->isSleeping);
    conductor->wakeIfNeeded();
    EXPECT_FALSE(conductor->isSleeping);
}

} // namespace
