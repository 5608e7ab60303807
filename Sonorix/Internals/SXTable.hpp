#pragma once

// A single-cycle waveform table: the points, the type that filled them and the fill phase.
// Nodes copy the points when they are set up, so nothing here runs on the render thread.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class SXAudioFile;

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

namespace SXTableTypes {
inline constexpr std::array<SXTableType, 13> allCases = {
    SXTableType::sine,
    SXTableType::triangle,
    SXTableType::square,
    SXTableType::sawtooth,
    SXTableType::reverseSawtooth,
    SXTableType::positiveSine,
    SXTableType::positiveTriangle,
    SXTableType::positiveSquare,
    SXTableType::positiveSawtooth,
    SXTableType::positiveReverseSawtooth,
    SXTableType::zero,
    SXTableType::custom,
    SXTableType::noise,
};
/// None outside 0...12.
constexpr std::optional<SXTableType> fromRawValue(int64_t rawValue) noexcept
{
    if (rawValue < 0 || rawValue > 12) {
        return std::nullopt;
    }
    return static_cast<SXTableType>(rawValue);
}
} // namespace SXTableTypes

/// The keyed form of a table that cannot be read: a missing or mistyped member, a type
/// outside 0...12.
class SXTableDecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// One range of a harmonic plan: a table holding harmonics 1...harmonicCount may be played
/// for fundamentals up to topFrequency.
struct SXHarmonicRange {
    double topFrequency;
    int64_t harmonicCount;
    friend bool operator==(const SXHarmonicRange &, const SXHarmonicRange &) = default;
};

class SXTable {
  public:
    struct MinMax {
        float min;
        float max;
        float absMax;
    };
    using iterator = std::vector<float>::iterator;
    using const_iterator = std::vector<float>::const_iterator;

    /// `count` points filled by the type, rotated by `phase` of a cycle. The phase is kept as
    /// given (not clamped). Throws std::invalid_argument for a negative count or a phase that
    /// is not finite.
    explicit SXTable(SXTableType type = SXTableType::sine, float phase = 0.0f, int64_t count = 4096);
    /// The given points, unfilled, of type `custom`.
    SXTable(std::vector<float> content, float phase);
    /// Channel 0 of the file, one point per frame. Where the file has no float samples the
    /// table keeps a sine cycle of the file's length.
    explicit SXTable(SXAudioFile &file);

    const std::vector<float> &content() const noexcept { return content_; }
    float phase() const noexcept { return phase_; }
    /// Clamped to 0...1 (a NaN becomes 0). Does not refill.
    void setPhase(float phase) noexcept;
    SXTableType type() const noexcept { return type_; }
    /// Does not refill.
    void setType(SXTableType type) noexcept { type_ = type; }

    int64_t count() const noexcept { return static_cast<int64_t>(content_.size()); }
    int64_t startIndex() const noexcept { return 0; }
    int64_t endIndex() const noexcept { return count(); }
    /// phase × count in double precision, truncated toward zero; held within ±2^53 so that
    /// the fills' index arithmetic stays exact.
    int64_t phaseOffset() const noexcept;

    // Collection access. Indices and ranges outside the table throw std::out_of_range.
    float operator[](int64_t index) const;
    float &operator[](int64_t index);
    /// Points first...last - 1.
    std::vector<float> slice(int64_t first, int64_t last) const;
    /// Replaces points first...last - 1 by `points`; another length changes the table's length.
    void replaceSubrange(int64_t first, int64_t last, std::span<const float> points);
    iterator begin() noexcept { return content_.begin(); }
    iterator end() noexcept { return content_.end(); }
    const_iterator begin() const noexcept { return content_.begin(); }
    const_iterator end() const noexcept { return content_.end(); }

    // Fills, over the whole table at the current phase.
    void fillTriangle();
    /// Random values in -1...1, each held for `shortest` to `longest` points. Throws
    /// std::invalid_argument unless 1 <= shortest <= longest.
    void fillNoise(int64_t shortest, int64_t longest);
    void fillSquare();
    void fillSawtooth();
    void fillReverseSawtooth();
    void fillPositiveTriangle();
    void fillPositiveSquare();
    void fillPositiveSine();
    void fillZero();

    /// Scales the points to a largest magnitude of 1 and logs the outcome; tables whose largest
    /// magnitude is at most 1e-6 stay as they are.
    void normalize();
    void reverse();
    /// Negates every point (0 becomes -0).
    void invert();
    /// An empty table gives (999999, -999999, -1).
    MinMax minMax() const;
    /// √Σ(self[i] − t[i])² / count, in single precision; NaN for an empty table. Throws
    /// std::invalid_argument when `t` is shorter than this table.
    float msd(const SXTable &t) const;

    /// The keyed form {"content": [...], "phase": p, "type": raw}.
    nlohmann::json encode() const;
    /// The three members as stored: no fill, no clamp. Throws SXTableDecodingError.
    static SXTable decode(const nlohmann::json &json);

    // Band-limited tables. The limit is 22,050 Hz whatever the sample rate.
    /// Ranges for the frequencies root × 2^(k × step) below the limit. Throws
    /// std::invalid_argument for a root that is not positive and finite, or a step that does
    /// not raise the frequency.
    static std::vector<SXHarmonicRange> harmonicPitchRange(double rootFrequency, double octaveStepSize);
    /// Ranges for `wavetableCount` frequencies spread evenly from f0 to f1. Throws
    /// std::invalid_argument for a frequency that is not positive and finite, or a negative count.
    static std::vector<SXHarmonicRange> harmonicFrequencyRange(double f0, double f1, int64_t wavetableCount);
    /// Adds harmonics 1...harmonicCount of each wave, unscaled, onto the points (onto zeros when
    /// `clear`); the phase becomes 0. Throw std::invalid_argument for a count below 1.
    void sawtooth(int64_t harmonicCount, bool clear);
    void square(int64_t harmonicCount, bool clear);
    void triangle(int64_t harmonicCount, bool clear);
    /// A pulse high for the fraction `period` of the cycle, rising at point 0, swinging about
    /// -1...1; the phase becomes 0. Throws std::invalid_argument for a count below 1 or a
    /// period that is negative or not finite.
    void pwm(int64_t harmonicCount, float period);

    // Tables in audio files.
    /// Channel 0 of the file at the path; none (the error logged) when it cannot be read, none
    /// when its samples are not floats.
    static std::shared_ptr<SXTable> fromAudioFile(const std::string &path);
    /// Writes the points as a one-channel file name + ".caf" in the temporary directory; logs
    /// and rethrows the file creation's error.
    void writeToAudioFile(const std::string &name) const;

  private:
    void fillSine();
    void fillPositiveSawtooth();
    void fillPositiveReverseSawtooth();
    void fill();
    template <class Amplitude> void addHarmonics(int64_t harmonicCount, bool clear, Amplitude amplitude);
    /// Copies channel 0 of the file over the points, never past the channel's end.
    bool copyFirstChannel(SXAudioFile &file);

    std::vector<float> content_;
    float phase_;
    SXTableType type_;
};

void to_json(nlohmann::json &json, const SXTable &table);
void from_json(const nlohmann::json &json, SXTable &table);
