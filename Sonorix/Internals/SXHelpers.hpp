#pragma once

// Small value helpers: ranges and tapers, four-character codes, random values, MIDI note and
// frequency conversions, tolerance comparisons, emptiness and the default parameter flags.

#include "Platform/AVFoundation/AVAudioSession.hpp"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <type_traits>

// MARK: Ranges and tapers

/// A closed range lowerBound...upperBound; making one with lowerBound > upperBound (or a NaN
/// bound) throws std::invalid_argument.
template <class Bound> struct SXClosedRange {
    Bound lowerBound;
    Bound upperBound;

    constexpr SXClosedRange(Bound lower, Bound upper) : lowerBound(lower), upperBound(upper)
    {
        if (!(lower <= upper)) {
            throw std::invalid_argument("a range's lower bound cannot lie above its upper bound");
        }
    }
    constexpr bool contains(const Bound &value) const { return lowerBound <= value && value <= upperBound; }
    /// The value limited to the range.
    constexpr Bound clamp(const Bound &value) const
    {
        return std::min(std::max(value, lowerBound), upperBound);
    }
    friend constexpr bool operator==(const SXClosedRange &, const SXClosedRange &) = default;
};

/// v's position in the range: ((v - lo) / (hi - lo))^(1 / taper) for a positive taper, else
/// logarithmic (a bound of exactly 0 counts as 1e-11).
double normalized(double value, const SXClosedRange<double> &range, double taper);
/// The value of the range at position v (0...1): lo + (hi - lo) × v^taper for a positive taper,
/// else lo × (hi / lo)^v; lo for a span below 1e-5.
double denormalized(double value, const SXClosedRange<double> &range, double taper);
/// Over minimum...maximum; throw std::invalid_argument when minimum > maximum.
double normalized(double value, double minimum, double maximum, double taper);
double denormalized(double value, double minimum, double maximum, double taper);
/// In place.
void normalize(double &value, double minimum, double maximum, double taper);
void denormalize(double &value, double minimum, double maximum, double taper);

// MARK: Four-character codes

/// The code of a text of exactly four UTF-8 bytes, the first byte most significant. Any other
/// length throws std::invalid_argument (a compile error where the text is a constant).
constexpr uint32_t fourCC(std::string_view text)
{
    if (text.size() != 4) {
        throw std::invalid_argument("a four-character code needs exactly four bytes");
    }
    uint32_t code = 0;
    for (char c : text) {
        code = (code << 8) | static_cast<uint32_t>(static_cast<unsigned char>(c));
    }
    return code;
}

// MARK: Random values

/// From minimum up to, not including, maximum, in millionths of the span (minimum when the two
/// are equal). Throws std::invalid_argument when minimum > maximum.
double random(double minimum, double maximum);
double random(const SXClosedRange<double> &range);

// MARK: MIDI notes and frequencies (ref: the frequency of note 69)

double midiNoteToFrequency(double note, double ref = 440.0);
inline double midiNoteToFrequency(int64_t note, double ref = 440.0)
{
    return midiNoteToFrequency(static_cast<double>(note), ref);
}
inline double midiNoteToFrequency(int note, double ref = 440.0)
{
    return midiNoteToFrequency(static_cast<double>(note), ref);
}
inline double midiNoteToFrequency(uint8_t note, double ref = 440.0)
{
    return midiNoteToFrequency(static_cast<double>(note), ref);
}
/// Fractional, not rounded.
double frequencyToMIDINote(double frequency, double ref = 440.0);
inline double frequencyToMIDINote(int64_t frequency, double ref = 440.0)
{
    return frequencyToMIDINote(static_cast<double>(frequency), ref);
}
inline double frequencyToMIDINote(int frequency, double ref = 440.0)
{
    return frequencyToMIDINote(static_cast<double>(frequency), ref);
}

// MARK: Numbers

/// The values operations take as numbers: signed integers, floats and doubles.
template <class T>
concept Numeric =
    std::same_as<T, int> || std::same_as<T, int64_t> || std::same_as<T, float> || std::same_as<T, double>;

template <Numeric T> constexpr double numericValue(T number)
{
    return static_cast<double>(number);
}
/// Arithmetic on the values as doubles, whatever the operands' types (3 / 2 is 1.5).
template <Numeric A, Numeric B> constexpr double numericSum(A a, B b)
{
    return numericValue(a) + numericValue(b);
}
template <Numeric A, Numeric B> constexpr double numericDifference(A a, B b)
{
    return numericValue(a) - numericValue(b);
}
template <Numeric A, Numeric B> constexpr double numericProduct(A a, B b)
{
    return numericValue(a) * numericValue(b);
}
template <Numeric A, Numeric B> constexpr double numericQuotient(A a, B b)
{
    return numericValue(a) / numericValue(b);
}

/// The absolute tolerance of the comparisons, the same at every magnitude.
inline constexpr double SXComparisonTolerance = 1e-15;

/// |b - a| <= 1e-15. A NaN makes every comparison false but approxNotEqual.
constexpr bool approxEqual(double a, double b)
{
    const double d = b - a;
    return (d < 0 ? -d : d) <= SXComparisonTolerance;
}
constexpr bool approxNotEqual(double a, double b)
{
    return !approxEqual(a, b);
}
constexpr bool approxLess(double a, double b)
{
    return b - a > SXComparisonTolerance;
}
constexpr bool approxLessOrEqual(double a, double b)
{
    return approxLess(a, b) || approxEqual(a, b);
}
constexpr bool approxGreater(double a, double b)
{
    return b - a < -SXComparisonTolerance;
}
constexpr bool approxGreaterOrEqual(double a, double b)
{
    return approxGreater(a, b) || approxEqual(a, b);
}

// MARK: Emptiness

template <class C>
concept Occupiable = requires(const C &c)
{
    {
        c.empty()
        } -> std::convertible_to<bool>;
};

template <Occupiable C> bool isEmpty(const C &collection)
{
    return collection.empty();
}
template <Occupiable C> bool isNotEmpty(const C &collection)
{
    return !isEmpty(collection);
}
/// Empty when no option bit is set.
inline bool isEmpty(const AVAudioSession::CategoryOptions &options)
{
    return options.isEmpty();
}
inline bool isNotEmpty(const AVAudioSession::CategoryOptions &options)
{
    return options.isNotEmpty();
}

/// `count` zeros (none for a count of 0 or less), for any collection of numbers.
template <class C> C zeros(int64_t count)
{
    return C(count > 0 ? static_cast<typename C::size_type>(count) : 0, typename C::value_type(0));
}

// MARK: Parameters

/// The parameter flags readable (0x40000000), writable (0x80000000) and can ramp (0x02000000).
inline constexpr uint32_t SXDefaultParameterOptions = 0x40000000u | 0x80000000u | 0x02000000u;
