#pragma once

// The waveform tables a kernel owns and its voices read. Writes outside a table are refused
// with a log line. A table that is set up again stays alive (voices started earlier still
// read it) until the kernel goes; the kernel frees every table it made.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

struct sp_data;
struct sp_ftbl;

/// One shared table (the plain, FM and phase-distortion members).
class SXWaveformTable {
  public:
    SXWaveformTable() = default;
    SXWaveformTable(const SXWaveformTable &) = delete;
    SXWaveformTable &operator=(const SXWaveformTable &) = delete;
    ~SXWaveformTable();

    /// A new table of zeros in the context; sizes below 1 are refused.
    void setup(sp_data *sp, int32_t size);
    void setValue(float value, uint32_t index);
    /// The table voices bind to when they start; null before any set-up.
    sp_ftbl *current() const noexcept { return table_.load(std::memory_order_acquire); }
    /// The size last given to setup (4096 before).
    uint32_t size() const noexcept { return size_; }

  private:
    std::atomic<sp_ftbl *> table_{nullptr};
    std::vector<sp_ftbl *> made_;
    uint32_t size_ = 4096;
};

/// The four tables of the morphing members. Voices sound only while all four exist with one
/// size; otherwise they stay silent.
class SXMorphTables {
  public:
    static constexpr uint32_t slotCount = 4;
    SXMorphTables() = default;
    SXMorphTables(const SXMorphTables &) = delete;
    SXMorphTables &operator=(const SXMorphTables &) = delete;
    ~SXMorphTables();

    void setup(sp_data *sp, uint32_t slot, int32_t size);
    void setValue(uint32_t slot, float value, uint32_t index);
    bool ready() const noexcept { return ready_.load(std::memory_order_acquire); }
    sp_ftbl **tables() noexcept { return slots_.data(); }
    uint32_t size() const noexcept { return size_; }

  private:
    std::array<sp_ftbl *, slotCount> slots_{};
    std::vector<sp_ftbl *> made_;
    std::atomic<bool> ready_{false};
    uint32_t size_ = 4096;
};
