/*
 * Keeps a bounded history of tempo samples and reduces it to figures a caller can read. Each
 * record() trims, appends, rebuilds the window statistics and, once enough entries exist,
 * recomputes the line; timeAt() then picks a point in the stored time span at which to evaluate
 * it. The averaging struct is a separate smoother with its own list. Nothing here locks, so calls
 * on one object must not overlap.
 */
#include "Sonorix/MIDI/Listeners/BPMHistoryStatistics.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t largestWindow = BPMHistoryStatistics::historyCounts.back();

// Erases one entry at most, which is enough because record() trims before each single push: 385
// entries shrink to 384 and grow back to 385.
template <class T> void dropOldestBeyond(std::vector<T> &history, std::size_t limit)
{
    if (history.size() > limit)
        history.erase(history.begin());
}

// Needs 2 <= k <= values.size(), since k - 1 is a divisor. For 118, 120, 122 the mean is 120, the
// squares sum to 8 and the deviation is sqrt(8 / 2) = 2.
BPMHistoryStatistics::Stats statsOfNewest(const std::vector<double> &values, std::size_t k)
{
    const auto first = values.end() - static_cast<std::ptrdiff_t>(k);
    double sum = 0;
    for (auto it = first; it != values.end(); ++it)
        sum += *it;
    const double mean = sum / static_cast<double>(k);
    double squares = 0;
    for (auto it = first; it != values.end(); ++it)
        squares += (*it - mean) * (*it - mean);
    return {mean, std::sqrt(squares / static_cast<double>(k - 1))};
}

void windows(const std::vector<double> &values, std::vector<BPMHistoryStatistics::Stats> &into)
{
    into.clear();
    for (int count : BPMHistoryStatistics::historyCounts) {
        const auto k = static_cast<std::size_t>(count);
        // The 3-entry window appears with the fourth sample. As the counts ascend, into[i] always
        // belongs to historyCounts[i].
        if (values.size() > k)
            into.push_back(statsOfNewest(values, k));
    }
}

} // namespace

BPMHistoryStatistics::BPMHistoryStatistics()
{
    bpmHistory.reserve(largestWindow + 1);
    actualTimeHistory.reserve(largestWindow + 1);
    timeHistory.reserve(largestWindow + 1);
    bpmStats.reserve(historyCounts.size());
    timeStats.reserve(historyCounts.size());
}

void BPMHistoryStatistics::record(double bpm, std::uint64_t time)
{
    dropOldestBeyond(bpmHistory, largestWindow);
    dropOldestBeyond(timeHistory, largestWindow);
    dropOldestBeyond(actualTimeHistory, largestWindow);
    bpmHistory.push_back(bpm);
    timeHistory.push_back(static_cast<double>(time));
    actualTimeHistory.push_back(time);

    windows(bpmHistory, bpmStats);
    windows(timeHistory, timeStats);

    // j is a number of windows here: the fifth, of 48 entries, must exist, which takes 49 samples.
    // Until then lineFn stays empty.
    const auto j = static_cast<std::size_t>(regressionCountIndex);
    if (timeStats.size() < j || bpmStats.size() < j)
        return;
    const double tm = timeStats[j - 1].mean;
    const double bm = bpmStats[j - 1].mean;
    double sxy = 0;
    double sxx = 0;
    const std::size_t pairs = std::min(timeHistory.size(), bpmHistory.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const double dt = timeHistory[i] - tm;
        sxy += dt * (bpmHistory[i] - bm);
        sxx += dt * dt;
    }
    const double slope = sxy / sxx;
    lineFn = Line{slope, bm - tm * slope};
}

std::uint64_t BPMHistoryStatistics::timeAt(float fraction) const
{
    const std::size_t n = timeHistory.size();
    if (n == 0)
        return 0;
    if (n == 1)
        return static_cast<std::uint64_t>(timeHistory[0]);
    const auto k = static_cast<std::size_t>(historyCounts[regressionCountIndex]);
    // With 100 entries the span starts at index 4, with 96 or fewer at the oldest. Times from 1000
    // to 2000 and a fraction of 0.8 give 1800.
    const std::size_t s = n > k ? n - k : 0;
    const double t = timeHistory[s] + (timeHistory[n - 1] - timeHistory[s]) * static_cast<double>(fraction);
    return t > 0 ? static_cast<std::uint64_t>(t) : 0;
}

void BPMHistoryAveraging::record(double bpm)
{
    // A negative limit counts as 0, which keeps just the newest value. The loop also copes with a
    // countLimit lowered between calls.
    const auto limit = static_cast<std::size_t>(std::max(countLimit, 0));
    while (bpmHistory.size() > limit)
        bpmHistory.erase(bpmHistory.begin());
    bpmHistory.push_back(bpm);
    const auto count = static_cast<double>(bpmHistory.size());
    // A single value has no spread, and count - 1 would be a zero divisor below.
    if (bpmHistory.size() == 1) {
        results = {bpm, 0};
        return;
    }
    double sum = 0;
    for (double v : bpmHistory)
        sum += v;
    const double avg = sum / count;
    double squares = 0;
    for (double v : bpmHistory)
        squares += (v - avg) * (v - avg);
    results = {avg, std::sqrt(squares / (count - 1))};
}
