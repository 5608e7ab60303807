#pragma once

#include <vector>

// What every tuning table holds: the frequency in Hz of each MIDI note number 0–127.
class SXTuningTableBase {
  public:
    virtual ~SXTuningTableBase() = default;
    std::vector<double> tableData;
};

class SXTuningTable : public SXTuningTableBase {
  public:
    static constexpr double middleCFrequency = 261.6255653006;
    /// 12-tone equal temperament with note 60 at `middleCFrequency`.
    SXTuningTable();
};
