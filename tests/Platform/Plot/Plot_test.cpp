/*
 * Feeds sample blocks to a plot view and to an FFT and checks what they keep, draw and report.
 * Plot updates are stored at once while the redraw waits for the main queue, so that queue is run
 * before redraw counts or pixels are read. FFT results arrive during compute, through a delegate
 * the test owns.
 */
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/Plot/PlotFFT.hpp"
#include "Platform/Plot/PlotView.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

TEST(PlotView, UpdatesFromAnotherThreadAreCopiedAndRedrawnOnce)
{
    auto plot = UIView::make<PlotView>(CGRect::make(0, 0, 100, 50));
    // Settles redraws left over from creation, so that the count afterwards grows only through the
    // updates.
    DispatchQueue::runMainUntilIdle();
    const int before = plot->displayRequestCount();
    std::thread feeder([&] {
        for (int i = 0; i < 3; ++i) {
            std::vector<float> block(4, 0.25f * static_cast<float>(i + 1));
            plot->updateBuffer(block.data(), 4);
        } // the caller's storage is gone here
    });
    feeder.join();
    // The last block replaces the earlier ones and can be read before the main queue has run.
    EXPECT_EQ(plot->samples(), (std::vector<float>(4, 0.75f)));
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(plot->displayRequestCount(), before + 1) << "one redraw for the three updates";
    // 0.75 of the height above the bottom edge: the line runs along y 12.5.
    auto image = plot->snapshot(1)->cgImage();
    EXPECT_GT(image->pixel(50, 12).a, 0);
    EXPECT_EQ(image->pixel(50, 30).a, 0);
}

TEST(PlotView, RollingDisplayKeepsTheLast512Peaks)
{
    auto plot = UIView::make<PlotView>(CGRect::make(0, 0, 100, 50));
    plot->setDisplayMode(PlotDisplayMode::rolling);
    for (int i = 1; i <= 600; ++i) {
        // The peak is the largest absolute value, here the negative sample. After 600 blocks the
        // oldest 88 are gone, so the history starts with block 89 at 0.178 and ends with block 600
        // at 1.2.
        const float block[2] = {0.001f * static_cast<float>(i), -0.002f * static_cast<float>(i)};
        plot->updateBuffer(block, 2);
    }
    const auto history = plot->samples();
    ASSERT_EQ(history.size(), 512u);
    EXPECT_FLOAT_EQ(history.front(), 0.002f * 89);
    EXPECT_FLOAT_EQ(history.back(), 0.002f * 600);
    DispatchQueue::runMainUntilIdle();
}

TEST(PlotView, AGonePlotRefusesUpdates)
{
    auto plot = UIView::make<PlotView>(CGRect::make(0, 0, 10, 10));
    // The sink outlives the plot and must then return false instead of reaching for the view.
    auto sink = plot->sampleSink();
    const float one = 1;
    EXPECT_TRUE(sink->update(&one, 1));
    plot.reset();
    EXPECT_FALSE(sink->isPlotAlive());
    EXPECT_FALSE(sink->update(&one, 1));
    DispatchQueue::runMainUntilIdle(); // the pending redraw finds no plot
}

namespace {

struct Spectra : PlotFFTDelegate {
    std::vector<std::vector<float>> seen;
    void fftDidCompute(PlotFFT &, const float *magnitudes, std::uint32_t count) override
    {
        // Copies the magnitudes, so the test does not depend on the pointer after the call.
        seen.emplace_back(magnitudes, magnitudes + count);
    }
};

std::vector<float> sine(double frequency, double sampleRate, std::size_t n)
{
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate));
    }
    return s;
}

} // namespace

TEST(PlotFFT, HalfTheLengthOfMagnitudesScaledToTheAmplitude)
{
    auto spectra = std::make_shared<Spectra>();
    PlotFFT fft(1024, 44100, spectra);
    const auto tone = sine(1000, 44100, 1024);
    fft.compute(tone.data(), 1024);
    ASSERT_EQ(spectra->seen.size(), 1u);
    const auto &m = spectra->seen[0];
    ASSERT_EQ(m.size(), 512u);
    EXPECT_EQ(std::max_element(m.begin(), m.end()) - m.begin(), 23) << "1000 Hz · 1024 / 44100 = 23.2";

    // On a bin the magnitude is the sine's amplitude; a shorter buffer is a shorter transform.
    const auto onBin = sine(8 * 44100.0 / 256, 44100, 256);
    // 8 · 44100 / 256 = 1378.125 Hz puts exactly eight cycles into the 256 samples, so bin 8 holds
    // the whole amplitude and bin 20 next to nothing.
    fft.compute(onBin.data(), 256);
    ASSERT_EQ(spectra->seen.size(), 2u);
    ASSERT_EQ(spectra->seen[1].size(), 128u);
    EXPECT_NEAR(spectra->seen[1][8], 1.0, 1e-4);
    EXPECT_NEAR(spectra->seen[1][20], 0.0, 1e-4);
}

TEST(PlotFFT, OddOrOversizedBuffersAreLoggedAndNotReported)
{
    auto spectra = std::make_shared<Spectra>();
    PlotFFT fft(64, 48000, spectra);
    std::vector<float> samples(128, 0.5f);
    LogCapture log;
    // 63 is odd, 128 exceeds the 64 given at construction and 0 is empty; each logs one message
    // and leaves the delegate uncalled.
    fft.compute(samples.data(), 63);
    fft.compute(samples.data(), 128);
    fft.compute(samples.data(), 0);
    EXPECT_TRUE(spectra->seen.empty());
    EXPECT_EQ(log.messages().size(), 3u);
    spectra.reset();
    fft.compute(samples.data(), 64); // no delegate left: nothing to tell
}
