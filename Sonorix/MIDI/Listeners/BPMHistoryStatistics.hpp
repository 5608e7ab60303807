#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/// A smoothing factor and its complement; kept with the tempo listener, read by nothing.
struct ValueSmoothing {
    double smoothed = 0;
    double factor = 0;
    double priorDataFactor = 1;

    explicit ValueSmoothing(double smoothing = 0) : factor(smoothing), priorDataFactor(1 - smoothing) {}
};

/// Raw tempi with their times, the mean and deviation of the newest entries over windows of
/// growing size, and a regression line of tempo over time once the 48-entry window exists.
struct BPMHistoryStatistics {
    struct Stats {
        double mean = 0;
        double std = 0;
    };
    /// tempo = c + slope × time, time in host-clock ticks.
    struct Line {
        double slope = 0;
        double c = 0;
    };

    static constexpr int regressionCountIndex = 5;
    static constexpr std::array<int, 8> historyCounts{3, 6, 12, 24, 48, 96, 192, 384};

    std::vector<double> bpmHistory;
    std::vector<std::uint64_t> actualTimeHistory;
    std::vector<double> timeHistory;
    std::vector<Stats> bpmStats;
    std::vector<Stats> timeStats;
    std::optional<Line> lineFn;

    BPMHistoryStatistics();

    /// Records a raw tempo at a time and recomputes the windows and the line. The histories
    /// keep at most one entry more than the largest window.
    void record(double bpm, std::uint64_t time);
    /// The time that fraction of the way from the first entry of the widest regression window
    /// to the newest entry, truncated to whole ticks.
    std::uint64_t timeAt(float fraction) const;
};

/// The mean and deviation of the newest `countLimit` + 1 values.
struct BPMHistoryAveraging {
    std::vector<double> bpmHistory;
    int countLimit = 0;
    struct Results {
        double avg = 0;
        double std = 0;
    };
    Results results;

    explicit BPMHistoryAveraging(int limit = 0) : countLimit(limit) {}
    void record(double bpm);
};
