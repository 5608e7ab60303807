// The engine skips what is not heard (muted mixer inputs, silent nodes, unread effects). The
// piano must sound the same as on the plain path, where every node renders every cycle: for
// every factory preset, a few seconds of the demo piece and of the dense passage differ by
// less than -100 dBFS peak. Both takes come from the samples in the bundle, whatever they are.

#include "DemoPiece.hpp"
#include "Platform/AVFoundation/AVAudioRenderGraph.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyRender.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace TessalyRender;

namespace {

constexpr double kRate = 22050;
constexpr double kSecondsOfEach = 2.5;
constexpr double kTailSeconds = 1;
constexpr AUParameterAddress kNoiseVolume = 20;

// The first seconds of the demo piece, then of the dense passage.
Score excerpts(const sxtest::ScratchFolder &scratch)
{
    Score score;
    double start = 0;
    for (const auto &[name, bytes] : {std::pair{"demo.mid", demoPieceMIDIFile()},
                                      std::pair{"dense.mid", densePassageMIDIFile(kSecondsOfEach)}}) {
        const auto path = scratch.path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        for (TimedMessage message : readScore(path).messages) {
            if (message.seconds < kSecondsOfEach) {
                message.seconds += start;
                score.messages.push_back(message);
            }
        }
        start += kSecondsOfEach;
    }
    score.duration = start;
    return score;
}

class UnheardWork : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override
    {
        FileManager::defaultManager().setContainerRoot(scratch.path() / "containers");
        setDebugPrintSink([](const std::string &) {});
        registerPiano();
    }
    void TearDown() override
    {
        AVAudioRenderGraph::setSkipsUnheardWork(true);
        FileManager::defaultManager().resetLocations();
    }

    /// Both channels, one after the other.
    std::vector<float> take(const Score &score, bool skipping)
    {
        AVAudioRenderGraph::setSkipsUnheardWork(skipping);
        Options options;
        options.sampleRate = kRate;
        options.preset = std::to_string(GetParam());
        const auto piano = makePiano(options);
        // The noise layer starts when its tracker thread gets to it, in one buffer or the
        // next: silent, so that the takes compare whatever the threads' timing.
        piano->parameterTree()->parameterWithAddress(kNoiseVolume)->setValue(0.0f);
        Player player(*piano, score, options);
        const auto end = AUEventSampleTime((score.duration + kTailSeconds) * kRate);
        std::vector<float> left, right;
        while (player.sampleTime() < end) {
            const AVAudioPCMBuffer &buffer = player.next(end);
            const float *const *channels = buffer.floatChannelData();
            left.insert(left.end(), channels[0], channels[0] + buffer.frameLength());
            right.insert(right.end(), channels[1], channels[1] + buffer.frameLength());
        }
        piano->deallocateRenderResources();
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }

    sxtest::ScratchFolder scratch;
};

TEST_P(UnheardWork, SkippingItLeavesEachPresetsSoundUnchanged)
{
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam() != 0) {
        GTEST_SKIP() << "every preset is compared in the build without sanitizers";
    }
#endif
    const Score score = excerpts(scratch);
    const auto plain = take(score, false);
    const auto skipping = take(score, true);
    ASSERT_EQ(plain.size(), skipping.size());
    ASSERT_GT(sxtest::rms(plain), 1e-3) << "the excerpts sound";
    double worst = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        worst = std::max(worst, std::abs(double(plain[i]) - double(skipping[i])));
    }
    EXPECT_LT(worst, std::pow(10.0, -100.0 / 20.0)) << "peak difference " << sxtest::decibels(worst) << " dBFS";
    EXPECT_TRUE(sxtest::allFiniteAndNormal(skipping));
}

// Every factory preset, by its number in the list.
INSTANTIATE_TEST_SUITE_P(FactoryPresets, UnheardWork, ::testing::Range(0, 9));

} // namespace
