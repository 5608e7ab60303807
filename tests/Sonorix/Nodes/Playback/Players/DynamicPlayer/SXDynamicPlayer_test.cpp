/*
 * Checks when SXDynamicPlayer puts a time pitch node between its player and its fader, and what is
 * heard through it. A rate off 1 or a pitch off 0 creates the node; back at both neutral values it
 * is taken out, unless a pitch change brings them there during a play. The wiring is read from the
 * engine's connection points and from the log, the sound from offline renders. Position tests use
 * a ramp file, whose samples tell the frame being played, and pitch tests a sine.
 */
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Nodes/Playback/Players/DynamicPlayer/SXDynamicPlayer.hpp"
#include "Sonorix/Nodes/Playback/Players/PlayerTestSupport.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>

namespace {

struct DynamicPlayer : sxtest::GraphFixture {
    sxtest::ScratchFolder folder;

    std::shared_ptr<SXDynamicPlayer> playerOf(const char *name, double rate, std::uint32_t channels,
                                              double seconds, bool ramp = false)
    {
        // The file is a 441 Hz sine unless `ramp` asks for rising samples instead.
        auto player = SXDynamicPlayer::make(
            playertest::sineFile(folder.path() / name, rate, channels, seconds, 441.0, ramp));
        engine()->connect(player->outputNode(), engine()->mainMixerNode(), SXSettings::audioFormat());
        return player;
    }
    /// The node feeding the fader.
    static std::shared_ptr<AVAudioNode> intoFader(const SXDynamicPlayer &player)
    {
        // Asks the engine, not the player, so a chain the player merely believes in would not
        // pass. The connection point holds its node weakly; an unconnected input gives null.
        const auto point = engine()->inputConnectionPoint(player.faderNode->avAudioUnitOrNode(), 0);
        return point ? point->node.lock() : nullptr;
    }
    static void settle(const SXPlayer &player)
    {
        // Completions reach the player in two steps: the player node finishes its callbacks, then
        // the main queue runs what they posted. Checking isPlaying without both could miss a stop
        // that is still on its way.
        ASSERT_TRUE(player.playerNode->waitForCompletions());
        DispatchQueue::runMainUntilIdle();
    }
};

TEST_F(DynamicPlayer, RateAndPitchPutTheTimePitchNodeInAndTakeItOut)
{
    const auto player = playerOf("chain.caf", 44100.0, 2, 1.0);
    LogCapture capture;
    // Setting the neutral values must not build or log anything.
    player->setRate(1.0);
    player->setPitch(0.0);
    EXPECT_EQ(player->timePitchNode(), nullptr);
    EXPECT_EQ(player->rate(), 1.0);
    EXPECT_EQ(player->pitch(), 0.0);
    EXPECT_TRUE(capture.messages().empty());

    // Even this small step off 1 needs the node; there is no tolerance around the neutral rate
    // that would swallow it.
    player->setRate(1.0001);
    const auto node = player->timePitchNode();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isStarted());
    EXPECT_EQ(node->overlap(), 8.0);
    // Together with the next check this pins the whole chain: player into time pitch, time pitch
    // into fader.
    EXPECT_EQ(intoFader(*player), node->avAudioUnitOrNode());
    EXPECT_EQ(engine()->inputConnectionPoint(node->avAudioUnitOrNode(), 0)->node.lock(), player->playerNode);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(playertest::logged(messages, "createTimePitch()", ":👉 Creating SXTimePitch "));
    EXPECT_TRUE(playertest::logged(messages, "connectNodes()",
                                   ":👉 Player → Time Pitch → Fader using " +
                                       AVAudioFormat(44100.0, 2).description() + " "));

    player->setRate(100.0);
    // The rate is limited to 32 at the top.
    EXPECT_EQ(player->rate(), 32.0);
    player->setPitch(300.0);
    EXPECT_EQ(player->timePitchNode(), node) << "made once";

    // Rate 1 keeps the node while the pitch is off 0; pitch 0 with rate 1 takes it out.
    player->setRate(1.0);
    // The pitch is still 300 here.
    EXPECT_EQ(player->timePitchNode(), node);
    // Drops the lines logged so far, so the match below must come from taking the node out.
    capture.clear();
    player->setPitch(0.0);
    EXPECT_EQ(player->timePitchNode(), nullptr);
    // The local pointer keeps the node alive, which allows the check that it was detached from the
    // engine and not merely bypassed.
    EXPECT_EQ(node->avAudioUnitOrNode()->engine(), nullptr);
    EXPECT_EQ(intoFader(*player), player->playerNode);
    EXPECT_TRUE(
        playertest::logged(capture.messages(), "connectNodes()",
                           ":👉 Player → Fader using " + AVAudioFormat(44100.0, 2).description() + " "));
    EXPECT_EQ(player->rate(), 1.0);

    // Stopping bypasses the node and keeps it; the next play starts it.
    player->setPitch(-1200.0);
    ASSERT_NE(player->timePitchNode(), nullptr);
    startOffline(4096);
    player->play();
    player->stop();
    EXPECT_FALSE(player->timePitchNode()->isStarted());
    // A stopped node stays in the chain, so the next play can start it without rewiring.
    EXPECT_EQ(intoFader(*player), player->timePitchNode()->avAudioUnitOrNode());
    player->play();
    EXPECT_TRUE(player->timePitchNode()->isStarted());

    // Detaching takes the node out of the engine with the rest.
    player->detach();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->timePitchNode()->avAudioUnitOrNode()->engine(), nullptr);
    EXPECT_EQ(player->playerNode->engine(), nullptr);
}

TEST_F(DynamicPlayer, TheChainLineNamesTheFormatBetweenTheNodes)
{
    // The stereo file already has the engine's format and runs straight from the player into the
    // node. The 22,050 Hz mono file goes through a mixer first, so the node receives the engine's
    // format and not the file's.
    const struct {
        double rate;
        std::uint32_t channels;
        AVAudioFormat between;
    } rows[] = {
        {44100.0, 2, AVAudioFormat(44100.0, 2)},
        // Through the mixer.
        {22050.0, 1, SXSettings::audioFormat()},
    };
    for (const auto &row : rows) {
        const auto player =
            playerOf(row.channels == 1 ? "mono.caf" : "stereo.caf", row.rate, row.channels, 0.1);
        LogCapture capture;
        player->setRate(2.0);
        EXPECT_TRUE(
            playertest::logged(capture.messages(), "connectNodes()",
                               ":👉 Player → Time Pitch → Fader using " + row.between.description() + " "))
            << row.rate;
        // The mixer is present just for files that need converting, so it decides which node must
        // feed the time pitch input.
        EXPECT_EQ(
            engine()->inputConnectionPoint(player->timePitchNode()->avAudioUnitOrNode(), 0)->node.lock(),
            player->mixerNode ? std::shared_ptr<AVAudioNode>(player->mixerNode)
                              : std::shared_ptr<AVAudioNode>(player->playerNode));
        EXPECT_EQ(player->timePitchNode()->avAudioUnitOrNode()->outputFormat(0), row.between);
    }

    // Without a file nothing is connected; the node is made all the same.
    const auto bare = SXDynamicPlayer::make();
    LogCapture capture;
    bare->setPitch(100.0);
    ASSERT_NE(bare->timePitchNode(), nullptr);
    EXPECT_TRUE(
        playertest::logged(capture.messages(), "connectNodes()",
                           ":Error: the audioFile processingFormat is nil, so nothing can be connected."));
    EXPECT_FALSE(engine()->inputConnectionPoint(bare->faderNode->avAudioUnitOrNode(), 0));
}

TEST_F(DynamicPlayer, TakingTheNodeOutDuringAPlayGoesOnFromTheSamePosition)
{
    // Frame n of the file holds (n + 1) ÷ 441,000: a sample tells where the play is.
    const auto player = playerOf("ramp.caf", 44100.0, 2, 10.0, true);
    // Blocks of 512 frames keep the positions fine: the 60 blocks before the switch are 30,720
    // frames, about 0.7 s of the ramp.
    startOffline(512);
    player->play();
    playertest::renderChannel0(512 * 20, 512);
    player->setRate(1.0001); // in during the play
    ASSERT_NE(player->timePitchNode(), nullptr);
    EXPECT_TRUE(player->timePitchNode()->isStarted());
    playertest::renderChannel0(512 * 40, 512);
    // Putting the node in mid-play may leave completions of the interrupted playback behind; once
    // handled, they must not stop the new one.
    settle(*player);
    ASSERT_TRUE(player->isPlaying());

    // The pitch back to 0 while playing keeps the node.
    player->setPitch(5.0);
    // The rate is still 1.0001, so a neutral pitch alone is no reason to remove the node.
    player->setPitch(0.0);
    ASSERT_NE(player->timePitchNode(), nullptr);

    // Taken before the node goes, as the place where playback must continue. At 0.5 s, for
    // example, frame 22,050 would be next, with the value 22,051 ÷ 441,000, about 0.05; a restart
    // would give almost 0.
    const double at = player->currentTime();
    EXPECT_GT(at, 0.4);
    player->setRate(1.0);
    EXPECT_EQ(player->timePitchNode(), nullptr);
    EXPECT_TRUE(player->isPlaying());
    const auto samples = playertest::renderChannel0(512, 512);
    EXPECT_NEAR(samples[0], (std::round(at * 44100.0) + 1.0) / 441000.0, 2.0 / 441000.0)
        << "on from " << at << " s, not from the start";
    // One frame of file per frame of output: 511 steps of the ramp.
    EXPECT_NEAR(samples[511] - samples[0], 511.0 / 441000.0, 1e-6) << "at speed 1";
    // The same check for the removal: late completions are handled first, and the following block
    // must continue with the very next frame.
    settle(*player);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(playertest::renderChannel0(512, 512)[0], samples[511] + 1.0 / 441000.0, 1e-6);
}

TEST_F(DynamicPlayer, RateAndPitchAreHeard)
{
    // A 441 Hz sine: pitch +1200 cents doubles its frequency at the same speed; rate 2 plays
    // it twice as fast at the same pitch. The file's position runs ahead of the sound by what
    // the node holds, so its speed is read over the last four blocks of eight.
    const auto player = playerOf("tone.caf", 44100.0, 2, 4.0);
    startOffline(4096);
    // Plays eight blocks and returns all their samples with the speed over the last four: seconds
    // of file passed per second rendered, where four blocks last 0.37 s. At rate 2 the eight
    // blocks use about 1.5 s of the 4 s file, so the end is not reached.
    const auto played = [&] {
        player->play();
        const auto first = playertest::renderChannel0(4096 * 4);
        const double from = player->currentTime();
        auto samples = playertest::renderChannel0(4096 * 4);
        const double speed = (player->currentTime() - from) / (4 * 4096 / 44100.0);
        samples.insert(samples.begin(), first.begin(), first.end());
        player->stop();
        return std::pair{samples, speed};
    };
    player->setPitch(1200.0);
    auto [samples, speed] = played();
    auto steady = std::span<const float>(samples).subspan(8192);
    // 1,200 cents are an octave, a factor of 2, so 441 Hz becomes 882 Hz while the speed stays at
    // 1.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, 44100.0), 882.0, 8.0);
    EXPECT_NEAR(speed, 1.0, 0.1);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(samples));

    // With the rate at 1 and the player stopped this removes the node, so the next part hears the
    // rate alone.
    player->setPitch(0.0);
    ASSERT_EQ(player->timePitchNode(), nullptr);
    player->setRate(2.0);
    std::tie(samples, speed) = played();
    // The span has to be made again: assigning new samples replaced the vector's storage, and the
    // old span pointed into it.
    steady = std::span<const float>(samples).subspan(8192);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, 44100.0), 441.0, 4.0);
    // A sine with peak 0.5 has an RMS of 0.5 ÷ √2, about 0.354, so the stretched sound must keep
    // its level as well as its pitch.
    EXPECT_NEAR(sxtest::rms(steady), 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(speed, 2.0, 0.1);
}

} // namespace
