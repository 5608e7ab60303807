// The mixer's buses, volume, pan and silence, and the dry/wet mixer's balance, by state and
// by what reaches the output.

#include "Sonorix/Nodes/Mixing/SXDryWetMixer.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"

namespace {

using sxtest::Channels;

// Tests here look at a mixer twice: through the node's own values and through the engine's mixer
// unit behind it, which can differ.
struct SXMixerTest : sxtest::GraphFixture {
    // Finds the bus from the source's side, by searching its connections for this mixer's unit.
    // Gives -1 when there is none, a value no real bus has.
    static AVAudioNodeBus busOf(const std::shared_ptr<SXNode> &source, const std::shared_ptr<SXMixer> &mixer)
    {
        for (const auto &point : source->connectionPoints()) {
            // A connection point holds its node weakly, so it is locked for the comparison; a node
            // that is gone gives null and does not match.
            if (point.node.lock() == mixer->mixerAU()) {
                return point.bus;
            }
        }
        return -1;
    }
};

TEST_F(SXMixerTest, ANewMixerStoresPanOneButStaysCentred)
{
    const auto mixer = SXMixer::make();
    EXPECT_EQ(mixer->volume(), 1.0);
    EXPECT_EQ(mixer->pan(), 1.0);
    // The stored pan of 1 has not been passed on to the unit, which stays at 0 until setPan() is
    // called.
    EXPECT_EQ(mixer->mixerAU()->pan(), 0.0f);
    EXPECT_EQ(mixer->mixerAU()->outputVolume(), 1.0f);
    EXPECT_TRUE(mixer->isStarted());
    EXPECT_EQ(mixer->avAudioNode(), mixer->mixerAU());
    EXPECT_EQ(mixer->mixerAU()->engine(), engine()) << "attached at creation";
}

TEST_F(SXMixerTest, PanIsClampedAndApplied)
{
    const auto mixer = SXMixer::make();
    // The first case sets a pan the node already reads as 1 while its unit is still at 0, so the
    // value must be passed on even if the stored number does not change.
    const struct {
        double set, stored;
    } cases[] = {{2.0, 1.0}, {-1.5, -1.0}, {-0.25, -0.25}, {1.0, 1.0}, {-1.0, -1.0}};
    for (const auto &c : cases) {
        mixer->setPan(c.set);
        EXPECT_EQ(mixer->pan(), c.stored) << c.set;
        EXPECT_EQ(mixer->mixerAU()->pan(), float(c.stored)) << c.set;
    }
}

TEST_F(SXMixerTest, VolumeHasAFloorAndNoCeiling)
{
    const auto mixer = SXMixer::make();
    // Volumes above 1 amplify and are kept as given; only the lower end is held, so -0.5 becomes 0
    // and counts as stopped.
    mixer->setVolume(3.0);
    EXPECT_EQ(mixer->volume(), 3.0);
    EXPECT_EQ(mixer->mixerAU()->outputVolume(), 3.0f);
    mixer->setVolume(-0.5);
    EXPECT_EQ(mixer->volume(), 0.0);
    EXPECT_FALSE(mixer->isStarted());
    mixer->start();
    // The 3.0 set earlier does not come back: it is stop() that remembers a volume, and here it
    // was never called.
    EXPECT_EQ(mixer->volume(), 1.0) << "no stop stored another volume";
}

TEST_F(SXMixerTest, StopAndStartKeepTheVolumeAcrossTheSilence)
{
    const auto mixer = SXMixer::make();
    mixer->setVolume(0.3);
    mixer->stop();
    EXPECT_EQ(mixer->volume(), 0.0);
    EXPECT_EQ(mixer->mixerAU()->outputVolume(), 0.0f);
    EXPECT_TRUE(mixer->isBypassed());
    // Storing the volume again at this point would replace 0.3 with 0.
    mixer->stop();
    mixer->start();
    EXPECT_EQ(mixer->volume(), 0.3) << "a second stop did not store the silence";
    mixer->setVolume(0.6);
    // The volume remembered by the last stop is still 0.3. Restoring it on a mixer that is already
    // running would pull 0.6 down.
    mixer->start();
    EXPECT_EQ(mixer->volume(), 0.6) << "starting a started mixer changes nothing";
}

TEST_F(SXMixerTest, InputsTakeTheFreeBusesInOrder)
{
    const auto a = std::make_shared<sxtest::ToneNode>(), b = std::make_shared<sxtest::ToneNode>();
    // The null entry is skipped without leaving a gap, so b lands on bus 1, not 2.
    const auto mixer = SXMixer::make({a, nullptr, b});
    EXPECT_EQ(busOf(a, mixer), 0);
    EXPECT_EQ(busOf(b, mixer), 1);

    const auto c = std::make_shared<sxtest::ToneNode>(), d = std::make_shared<sxtest::ToneNode>();
    mixer->connectInput(nullptr);
    mixer->connectInput(nullptr, 3);
    EXPECT_EQ(mixer->mixerAU()->nextAvailableInputBus(), 2) << "absent inputs take no bus";
    // An explicit bus leaves the ones below it free. The next input without a number takes bus 2,
    // the lowest free one, and not 6.
    mixer->connectInput(c, 5);
    mixer->connectInput(d);
    EXPECT_EQ(busOf(c, mixer), 5);
    EXPECT_EQ(busOf(d, mixer), 2);

    // An input keeps feeding its other destinations.
    const auto other = SXMixer::make({a});
    EXPECT_EQ(busOf(a, other), 0);
    EXPECT_EQ(busOf(a, mixer), 0);
}

// Left: (0.25 + 0.125) · 2 = 0.75. Right: (0.5 - 0.25) · 2 = 0.5. All of these are exact in
// binary, so whole blocks can be compared for equality.
TEST_F(SXMixerTest, SumsItsInputsAtItsVolumeAndFallsSilentWhenStopped)
{
    const auto mixer =
        SXMixer::make({sxtest::constantNode(0.25f, 0.5f), sxtest::constantNode(0.125f, -0.25f)});
    mixer->setVolume(2.0);
    SXManager::setOutput(mixer);
    startOffline();
    EXPECT_EQ(sxtest::renderOutput(512),
              (Channels{std::vector<float>(512, 0.75f), std::vector<float>(512, 0.5f)}));
    mixer->stop();
    // The block after a stop is zero from its first frame, and the one after a start is at full
    // volume at once: the mixer does not fade.
    EXPECT_EQ(sxtest::renderOutput(512), sxtest::constant(2, 512, 0.0f));
    mixer->start();
    EXPECT_EQ(sxtest::renderOutput(512)[0], std::vector<float>(512, 0.75f));
}

TEST_F(SXMixerTest, DryWetMixerCrossFadesLinearly)
{
    const SXDryWetMixer fresh;
    EXPECT_EQ(fresh.balance(), 0.5);
    // The first input is the dry side, at 1 - balance, and the second the wet side, at the balance
    // itself.
    EXPECT_EQ(fresh.input1Attenuator()->volume(), 0.5);
    EXPECT_EQ(fresh.input2Attenuator()->volume(), 0.5);
    EXPECT_TRUE(fresh.isStarted);
    EXPECT_EQ(fresh.avAudioNode(), fresh.mixer()->avAudioNode());

    // The balance is clamped before it is split: 1.2 is stored as 1, which gives dry 0 and wet 1.
    const struct {
        double set, stored, dryVolume;
    } cases[] = {{0.25, 0.25, 0.75}, {1.2, 1.0, 0.0}, {-3.0, 0.0, 1.0}};
    SXDryWetMixer mixer;
    for (const auto &c : cases) {
        mixer.setBalance(c.set);
        EXPECT_EQ(mixer.balance(), c.stored) << c.set;
        EXPECT_EQ(mixer.input1Attenuator()->volume(), c.dryVolume) << c.set;
        EXPECT_EQ(mixer.input2Attenuator()->volume(), 1.0 - c.dryVolume) << c.set;
    }
}

TEST_F(SXMixerTest, DryWetMixerPassesDryAtZeroAndWetAtOne)
{
    const auto dry = sxtest::constantNode(0.5f, 0.5f), wet = sxtest::constantNode(-0.25f, -0.25f);
    const auto mixer = std::make_shared<SXDryWetMixer>(dry, wet, 0.0);
    // Each input of the node leads to its own attenuating mixer, and these two feed the third,
    // whose output is the node's.
    EXPECT_EQ(mixer->dryInput().node.lock(), mixer->input1Attenuator()->avAudioNode());
    EXPECT_EQ(mixer->wetInput().node.lock(), mixer->input2Attenuator()->avAudioNode());
    SXManager::setOutput(std::static_pointer_cast<SXNode>(mixer));
    startOffline();
    // The last case is 0.75 · 0.5 + 0.25 · (-0.25) = 0.3125.
    const struct {
        double balance;
        float out;
    } cases[] = {{0.0, 0.5f}, {1.0, -0.25f}, {0.25, 0.75f * 0.5f + 0.25f * -0.25f}};
    for (const auto &c : cases) {
        // The balance changes while the engine runs, and the whole next block must already have
        // the new mix.
        mixer->setBalance(c.balance);
        const Channels out = sxtest::renderOutput(256);
        EXPECT_EQ(out[0], std::vector<float>(256, c.out)) << c.balance;
        EXPECT_EQ(out[1], out[0]);
    }
}

// Each of the three mixers attaches itself to the engine when it is made, so detaching the node
// has to release every one of them.
TEST_F(SXMixerTest, DryWetMixerDetachesAllThreeMixers)
{
    SXDryWetMixer mixer;
    mixer.detach();
    EXPECT_EQ(mixer.mixer()->mixerAU()->engine(), nullptr);
    EXPECT_EQ(mixer.input1Attenuator()->mixerAU()->engine(), nullptr);
    EXPECT_EQ(mixer.input2Attenuator()->mixerAU()->engine(), nullptr);
}

} // namespace
