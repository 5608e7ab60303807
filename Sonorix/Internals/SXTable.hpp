#pragma once

// A single-cycle waveform table: the points, the type that filled them and the fill phase.

#include <cstdint>
#include <optional>
#include <vector>

enum class SXTableType : int64_t {
    sine = 0,
    triangle = 1,
    square = 2,
    sawtooth = 3,
    reverseSawtooth = 4,
    positiveSine = 5,
    positiveTriangle = 6,
    positiveSquare = 7,
    positiveSawtooth = 8,
    positiveReverseSawtooth = 9,
    zero = 10,
    custom = 11,
    noise = 12,
};

class SXTable {
  public:
    /// `count` points filled by the type, rotated by `phase` of a cycle. The fills this
    /// build makes are sine, triangle, square, sawtooth and positive sine; other types leave
    /// the points at 0.
    explicit SXTable(SXTableType type = SXTableType::sine, float phase = 0.0f, int64_t count = 4096);

    const std::vector<float> &content() const noexcept { return content_; }
    int64_t count() const noexcept { return int64_t(content_.size()); }
    float operator[](int64_t index) const { return content_.at(std::size_t(index)); }
    float phase() const noexcept { return phase_; }
    SXTableType type() const noexcept { return type_; }
    /// phase × count, truncated.
    int64_t phaseOffset() const noexcept;

  private:
    std::vector<float> content_;
    float phase_;
    SXTableType type_;
};
