// The FFT tap: how many values it publishes, where a sine peaks and at what level, and blocks
// of other lengths than n.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Nodes/support/NodeRender.hpp"
#include "Sonorix/Taps/SXFFTTap.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

float sine1k(std::int64_t frame, std::uint32_t)
{
    return float(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(frame) / 44100.0));
}

struct FFTTap : sxtest::GraphFixture {
    FFTTap()
    {
        SXManager::setOutput(node);
        startOffline();
    }
    void render(AVAudioFrameCount frames)
    {
        sxtest::renderOutput(frames);
        ASSERT_TRUE(node->avAudioUnitOrNode()->waitForTapDeliveries());
        DispatchQueue::runMainUntilIdle();
    }
    static std::size_t peakBin(const std::vector<double> &data, std::size_t count)
    {
        return std::size_t(std::max_element(data.begin(), data.begin() + std::ptrdiff_t(count)) -
                           data.begin());
    }

    std::shared_ptr<SXNode> node =
        std::make_shared<SXNode>(AVAudioUnit::make(std::make_shared<sxtest::SampleUnit>(sine1k)), false);
};

TEST_F(FFTTap, A1kHzSineAt1024PeaksAtBin23AtItsLevel)
{
    const auto tap = SXFFTTap::make(node, SXSettings::BufferLength::samples1024);
    ASSERT_EQ(tap->fftData().size(), 512u);
    EXPECT_TRUE(std::all_of(tap->fftData().begin(), tap->fftData().end(), [](double v) { return v == 0.0; }));
    render(4096);
    const auto &data = tap->fftData();
    EXPECT_EQ(peakBin(data, 512), 23u) << "1,000 Hz × 1,024 / 44,100 = 23.2";
    // Without a window the sine's 0.5 spreads over bins 23 and 24; together they hold most of it.
    EXPECT_GT(data[23], 0.3);
    EXPECT_LT(data[23], 0.5);
    EXPECT_LT(data[100], 0.02) << "far from the tone";
}

TEST_F(FFTTap, At2048OnlyTheFirst512ValuesChange)
{
    const auto tap = SXFFTTap::make(node, SXSettings::BufferLength::samples2048);
    ASSERT_EQ(tap->fftData().size(), 1024u);
    render(4096);
    const auto &data = tap->fftData();
    EXPECT_EQ(peakBin(data, 512), 46u) << "1,000 Hz × 2,048 / 44,100 = 46.4";
    EXPECT_TRUE(std::all_of(data.begin() + 512, data.end(), [](double v) { return v == 0.0; }));
}

TEST_F(FFTTap, SmallSizesPublishHalfTheirBinsAndShortBlocksArePadded)
{
    const auto tap = SXFFTTap::make(node, SXSettings::BufferLength::samples256);
    ASSERT_EQ(tap->fftData().size(), 128u);
    render(1024);
    EXPECT_EQ(peakBin(tap->fftData(), 128), 6u) << "1,000 Hz × 256 / 44,100 = 5.8";

    // A block longer than n: its last n frames count, not its first.
    std::vector<float> block(512, 0.0f);
    for (std::size_t i = 256; i < 512; ++i) {
        block[i] = sine1k(std::int64_t(i), 0);
    }
    tap->analyse(block.data(), block.size());
    DispatchQueue::runMainUntilIdle();
    EXPECT_GT(tap->fftData()[6], 0.2);

    // A shorter block is zero-padded: half the sine's frames, about half its level.
    const double full = tap->fftData()[6];
    tap->analyse(block.data() + 384, 128);
    DispatchQueue::runMainUntilIdle();
    EXPECT_NEAR(tap->fftData()[6], full / 2.0, full * 0.2);
}

// Removing the tap hands on the part of a block it held: too short for a spectrum of n, it
// leaves the last whole block's in place.
TEST_F(FFTTap, TheShortLastBufferOfARemovedTapLeavesTheLastSpectrum)
{
    const auto tap = SXFFTTap::make(node, SXSettings::BufferLength::samples1024);
    render(4096 + 512);
    const std::vector<double> whole = tap->fftData();
    ASSERT_GT(whole[23], 0.3);
    node->avAudioUnitOrNode()->removeTapOnBus(0);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(tap->fftData(), whole);
}

TEST_F(FFTTap, AReleasedTapOnlyLogs)
{
    LogCapture log;
    SXFFTTap::make(node, SXSettings::BufferLength::samples1024);
    render(2048);
    const auto messages = log.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string &m) {
                                return m.find("Unable to create strong reference to self") !=
                                       std::string::npos;
                            }),
              2);
    node->avAudioUnitOrNode()->removeTapOnBus(0);
}

} // namespace
