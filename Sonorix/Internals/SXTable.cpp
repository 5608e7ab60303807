/*
 * Keeps a table of float points that is filled from a waveform type or handed over ready-made,
 * then indexed, edited, measured and coded as JSON. Construction checks the count and phase before
 * `fill()` picks the routine for the stored type. The periodic fills turn the phase into a point
 * offset with `phaseOffset()` and pass their formula to one of two shared loops. Points, phase and
 * type are separate state: setting the phase moves no point until a fill runs again, and editing
 * points changes neither phase nor type. Decoding restores the stored points instead of computing
 * them from the type.
 */
#include "Sonorix/Internals/SXTable.hpp"

#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// Twice 3.14159265, as the sine fills have always used; not the full-precision 2π.
constexpr double kTwoPi = 6.2831853;
// The largest phase offset kept: i + offset stays exact as a double and as an integer.
constexpr double kLargestOffset = 9007199254740992.0; // 2^53

// One generator per thread, seeded on that thread's first call, so noise fills on different
// threads share no state and need no lock.
std::mt19937_64 &randomSource()
{
    thread_local std::mt19937_64 source{std::random_device{}()};
    return source;
}

// Runs in the initializer list, before the vector is sized: converted unchecked, -1 would become
// the largest `std::size_t`. Zero is accepted and gives an empty table.
std::size_t checkedCount(int64_t count)
{
    if (count < 0) {
        throw std::invalid_argument("a table cannot have " + std::to_string(count) + " points");
    }
    return static_cast<std::size_t>(count);
}

// Rejects only infinities and NaN. Unlike `setPhase`, it does not clamp, so a table can be built
// with a phase of 1.5 or -0.25.
float checkedPhase(float phase)
{
    if (!std::isfinite(phase)) {
        throw std::invalid_argument("a table's phase must be finite, not " +
                                    Foundation::describeFloat(phase));
    }
    return phase;
}

} // namespace

// The points start as zeros at their final size because the fills overwrite in place and never
// resize. A `custom` table therefore stays all zero.
SXTable::SXTable(SXTableType type, float phase, int64_t count)
    : content_(checkedCount(count), 0.0f), phase_(checkedPhase(phase)), type_(type)
{
    fill();
}

// The type is `custom`, so a later `fill()` leaves the given points alone.
SXTable::SXTable(std::vector<float> content, float phase)
    : content_(std::move(content)), phase_(checkedPhase(phase)), type_(SXTableType::custom)
{
}

// Clamps to 0...1. The comparisons are ordered so that NaN fails both and becomes 0.
void SXTable::setPhase(float phase) noexcept
{
    phase_ = phase > 1.0f ? 1.0f : (phase > 0.0f ? phase : 0.0f);
}

// Phase times count, truncated toward zero: 0.25 of 4096 points gives 1024, and -0.25 gives -1024.
int64_t SXTable::phaseOffset() const noexcept
{
    const double offset = static_cast<double>(phase_) * static_cast<double>(count());
    if (std::isnan(offset)) {
        return 0;
    }
    // The clamp keeps the conversion to an integer defined for huge phases, and leaves room for
    // the fills to add an index without overflow.
    return static_cast<int64_t>(std::clamp(offset, -kLargestOffset, kLargestOffset));
}

// MARK: Collection access

float SXTable::operator[](int64_t index) const
{
    // The index is signed so that a negative one is caught here instead of wrapping to a large
    // position. An empty table rejects every index.
    if (index < 0 || index >= count()) {
        throw std::out_of_range("index " + std::to_string(index) + " outside a table of " +
                                std::to_string(count()) + " points");
    }
    return content_[static_cast<std::size_t>(index)];
}

float &SXTable::operator[](int64_t index)
{
    // The const reference selects the const overload, which does the range check; indexing `*this`
    // directly would call this same function without end.
    const SXTable &self = *this;
    (void)self[index];
    return content_[static_cast<std::size_t>(index)];
}

// Half-open range: `first == last` is valid, even at `count()`, and gives an empty vector.
std::vector<float> SXTable::slice(int64_t first, int64_t last) const
{
    if (first < 0 || first > last || last > count()) {
        throw std::out_of_range("range " + std::to_string(first) + "..<" + std::to_string(last) +
                                " outside a table of " + std::to_string(count()) + " points");
    }
    return std::vector<float>(content_.begin() + first, content_.begin() + last);
}

// The table may change size: putting 5 points in place of 2..<4 in a table of 8 leaves 11. An
// empty range inserts, and empty `points` deletes.
void SXTable::replaceSubrange(int64_t first, int64_t last, std::span<const float> points)
{
    (void)slice(first, first); // checks first
    // `first` is already known to lie in 0...count, so only `last` remains to check. Both checks
    // come before the erase, so a bad range leaves the table untouched.
    if (last < first || last > count()) {
        throw std::out_of_range("range " + std::to_string(first) + "..<" + std::to_string(last) +
                                " outside a table of " + std::to_string(count()) + " points");
    }
    // Copied first: the points may be this table's own.
    std::vector<float> replacement(points.begin(), points.end());
    // The insertion must use the iterator returned by `erase`, since those at or after the erased
    // range are no longer valid.
    const auto at = content_.erase(content_.begin() + first, content_.begin() + last);
    content_.insert(at, replacement.begin(), replacement.end());
}

// MARK: Fills

namespace {

// Runs `value(k)` for every point, where k is the point's index rotated by the phase offset
// (the remainder of truncating division, so a negative phase gives negative k).
template <class Value> void fillRotated(std::vector<float> &points, int64_t offset, Value value)
{
    const auto n = static_cast<int64_t>(points.size());
    for (int64_t i = 0; i < n; ++i) {
        // With 8 points and an offset of 2, point 0 takes k = 2 and point 6 wraps to k = 0. An
        // empty table never enters the loop, so the remainder is never taken by zero.
        points[static_cast<std::size_t>(i)] = value((i + offset) % n);
    }
}

// The sine fills use i + offset unreduced.
template <class Value> void fillSineLike(std::vector<float> &points, int64_t offset, Value value)
{
    const auto n = static_cast<int64_t>(points.size());
    const double size = static_cast<float>(n);
    for (int64_t i = 0; i < n; ++i) {
        // No wrap is needed because the sine repeats by itself. Position and size pass through
        // single precision first, which holds whole numbers exactly up to 2^24.
        const double position = static_cast<float>(i + offset);
        points[static_cast<std::size_t>(i)] = static_cast<float>(value(std::sin(kTwoPi * position / size)));
    }
}

} // namespace

// Recomputes the points in place from the current type and phase, discarding earlier edits except
// in a `custom` table.
void SXTable::fill()
{
    switch (type_) {
    case SXTableType::sine:
        fillSine();
        break;
    case SXTableType::triangle:
        fillTriangle();
        break;
    case SXTableType::square:
        fillSquare();
        break;
    case SXTableType::sawtooth:
        fillSawtooth();
        break;
    case SXTableType::reverseSawtooth:
        fillReverseSawtooth();
        break;
    case SXTableType::positiveSine:
        fillPositiveSine();
        break;
    case SXTableType::positiveTriangle:
        fillPositiveTriangle();
        break;
    case SXTableType::positiveSquare:
        fillPositiveSquare();
        break;
    case SXTableType::positiveSawtooth:
        fillPositiveSawtooth();
        break;
    case SXTableType::positiveReverseSawtooth:
        fillPositiveReverseSawtooth();
        break;
    case SXTableType::zero:
        fillZero();
        break;
    case SXTableType::custom:
        break;
    case SXTableType::noise:
        // Noise ignores the phase and differs on each fill; runs last 50 to 256 points.
        fillNoise(50, 256);
        break;
    }
}

void SXTable::fillSine()
{
    fillSineLike(content_, phaseOffset(), [](double s) { return s; });
}

void SXTable::fillPositiveSine()
{
    fillSineLike(content_, phaseOffset(), [](double s) { return 0.5 * s + 0.5; });
}

// With 8 points the slope is 0.5: k = 0 gives -1, k = 2 gives 0, k = 4 switches to the falling
// line at 1, and k = 7 gives -0.5.
void SXTable::fillTriangle()
{
    const int64_t half = count() / 2;
    const float slope = 4.0f / static_cast<float>(count());
    fillRotated(content_, phaseOffset(), [=](int64_t k) {
        const float x = static_cast<float>(k);
        return k < half ? slope * x - 1.0f : 3.0f - slope * x;
    });
}

// The same shape over 0...1: with 8 points the slope is 0.25, so k = 2 gives 0.5 and k = 4 gives
// the peak, 1.
void SXTable::fillPositiveTriangle()
{
    const int64_t half = count() / 2;
    const float slope = 2.0f / static_cast<float>(count());
    fillRotated(content_, phaseOffset(), [=](int64_t k) {
        const float x = static_cast<float>(k);
        return k < half ? slope * x : 2.0f - slope * x;
    });
}

// The low half comes first. With an odd count the extra point is high: 5 points split into 2 low
// and 3 high.
void SXTable::fillSquare()
{
    const int64_t half = count() / 2;
    fillRotated(content_, phaseOffset(), [=](int64_t k) { return k < half ? -1.0f : 1.0f; });
}

void SXTable::fillPositiveSquare()
{
    const int64_t half = count() / 2;
    fillRotated(content_, phaseOffset(), [=](int64_t k) { return k < half ? 0.0f : 1.0f; });
}

// Four points give -1, -0.5, 0, 0.5. The value 1 is not reached, because the next cycle restarts
// at -1.
void SXTable::fillSawtooth()
{
    const double size = static_cast<float>(count());
    fillRotated(content_, phaseOffset(), [=](int64_t k) {
        return static_cast<float>(2.0 * static_cast<double>(static_cast<float>(k)) / size - 1.0);
    });
}

// Starts at the top: four points give 1, 0.5, 0, -0.5.
void SXTable::fillReverseSawtooth()
{
    const double size = static_cast<float>(count());
    fillRotated(content_, phaseOffset(), [=](int64_t k) {
        return static_cast<float>(1.0 - 2.0 * static_cast<double>(static_cast<float>(k)) / size);
    });
}

void SXTable::fillPositiveSawtooth()
{
    const float size = static_cast<float>(count());
    fillRotated(content_, phaseOffset(), [=](int64_t k) { return static_cast<float>(k) / size; });
}

// Four points give 1, 0.75, 0.5, 0.25; zero is not reached.
void SXTable::fillPositiveReverseSawtooth()
{
    const float size = static_cast<float>(count());
    fillRotated(content_, phaseOffset(), [=](int64_t k) { return 1.0f - static_cast<float>(k) / size; });
}

void SXTable::fillZero()
{
    std::fill(content_.begin(), content_.end(), 0.0f);
}

// Holds a random level for a random number of points, then draws both again. The limits are
// checked first because the distribution requires an ordered range, and a run of at least 1 keeps
// the countdown from passing below zero.
void SXTable::fillNoise(int64_t shortest, int64_t longest)
{
    if (shortest < 1 || shortest > longest) {
        throw std::invalid_argument("noise runs must last 1 point or more, the shortest no longer than the "
                                    "longest; not " +
                                    std::to_string(shortest) + " to " + std::to_string(longest));
    }
    // Single precision holds every integer up to 2^24, so a draw of 0 maps to -1, 2^23 to 0 and
    // 2^24 to 1.
    constexpr int64_t kSteps = int64_t{1} << 24;
    std::uniform_int_distribution<int64_t> level(0, kSteps);
    std::uniform_int_distribution<int64_t> runLength(shortest, longest);
    auto &random = randomSource();
    int64_t remaining = 0;
    float value = 0.0f;
    // The countdown starts at 0, so the first point draws a level; the last run is cut where the
    // table ends.
    for (float &point : content_) {
        if (remaining == 0) {
            // Both ends of -1...1 are reachable, and exact in single precision.
            value = 2.0f * static_cast<float>(level(random)) / static_cast<float>(kSteps) - 1.0f;
            remaining = runLength(random);
        }
        point = value;
        --remaining;
    }
}

// MARK: Operations and measurements

void SXTable::normalize()
{
    // Starts below any magnitude, so an empty table reports -1 and takes the branch that changes
    // nothing.
    float absMax = -1.0f;
    for (float x : content_) {
        absMax = std::max(absMax, std::fabs(x));
    }
    const std::string level = "absMax = " + Foundation::describeFloat(absMax);
    // A peak of a millionth or less is left alone, which also avoids dividing silence by zero.
    // Otherwise a peak of 0.5 turns a point of 0.25 into 0.5.
    if (absMax > 0.000001f) {
        for (float &x : content_) {
            x /= absMax;
        }
        SXLog({level + ": NOW NORMALIZED"});
    } else {
        SXLog({level + ": NOT NORMALIZED"});
    }
}

void SXTable::reverse()
{
    std::reverse(content_.begin(), content_.end());
}

void SXTable::invert()
{
    for (float &x : content_) {
        x = -x;
    }
}

SXTable::MinMax SXTable::minMax() const
{
    // Starting values that ordinary samples replace at once; an empty table returns them
    // unchanged. The tests below are independent because the first point has to set both the
    // minimum and the maximum.
    MinMax result{999999.0f, -999999.0f, -1.0f};
    for (float x : content_) {
        if (x < result.min) {
            result.min = x;
        }
        if (x > result.max) {
            result.max = x;
        }
        if (std::fabs(x) > result.absMax) {
            result.absMax = std::fabs(x);
        }
    }
    return result;
}

// The root is taken before dividing by the count: four points that each differ by 0.5 sum to 1 and
// give 0.25. Extra points in `t` are ignored, and an empty table gives 0 / 0, not a number.
float SXTable::msd(const SXTable &t) const
{
    if (t.count() < count()) {
        throw std::invalid_argument("msd needs a table of at least " + std::to_string(count()) +
                                    " points, not " + std::to_string(t.count()));
    }
    float sum = 0.0f;
    for (std::size_t i = 0; i < content_.size(); ++i) {
        const float difference = content_[i] - t.content_[i];
        sum += difference * difference;
    }
    return std::sqrt(sum) / static_cast<float>(count());
}

// MARK: Keyed coding

namespace {

// The JSON number of a float, held as the double nearest to its shortest text, so that the
// form prints "0.1" rather than the float's full binary expansion.
nlohmann::json jsonNumber(float value)
{
    if (!std::isfinite(value)) {
        return static_cast<double>(value);
    }
    const std::string text = Foundation::describeFloat(value);
    const double shortest = std::stod(text);
    // The short form is used only if it converts back to the same float; otherwise the exact
    // widened value is kept, so no precision is lost.
    return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

// Returns a reference into `json`, which must outlive its use. The object test comes first so that
// a wrong container is not reported as a missing key.
const nlohmann::json &member(const nlohmann::json &json, const char *key)
{
    if (!json.is_object()) {
        throw SXTableDecodingError("a table is a keyed container, not " + std::string(json.type_name()));
    }
    const auto found = json.find(key);
    if (found == json.end()) {
        throw SXTableDecodingError(std::string("no value for the key \"") + key + "\"");
    }
    return *found;
}

// Accepts integers as well as fractions.
float floatValue(const nlohmann::json &json, const char *what)
{
    if (!json.is_number()) {
        throw SXTableDecodingError(std::string("expected a Float for ") + what + ", found " +
                                   json.type_name());
    }
    const double value = json.get<double>();
    // Checked before the cast, since converting a double beyond the float range is undefined: 1e39
    // is refused here.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        throw SXTableDecodingError("the number " + Foundation::describe(value) + " for " + what +
                                   " does not fit in Float");
    }
    return static_cast<float>(value);
}

} // namespace

// Writes the three keys that `decode` requires, with the type as its raw integer.
nlohmann::json SXTable::encode() const
{
    nlohmann::json points = nlohmann::json::array();
    for (float x : content_) {
        points.push_back(jsonNumber(x));
    }
    return nlohmann::json{
        {"content", std::move(points)},
        {"phase", jsonNumber(phase_)},
        {"type", static_cast<int64_t>(type_)},
    };
}

SXTable SXTable::decode(const nlohmann::json &json)
{
    const nlohmann::json &points = member(json, "content");
    if (!points.is_array()) {
        throw SXTableDecodingError(std::string("expected an array for \"content\", found ") +
                                   points.type_name());
    }
    std::vector<float> content;
    content.reserve(points.size());
    for (const auto &point : points) {
        content.push_back(floatValue(point, "a point of \"content\""));
    }
    const float phase = floatValue(member(json, "phase"), "\"phase\"");

    const nlohmann::json &type = member(json, "type");
    // A fraction such as 2.0 is refused even though its value is whole.
    if (!type.is_number_integer()) {
        throw SXTableDecodingError(std::string("expected an Int for \"type\", found ") + type.type_name());
    }
    // An unsigned number above `INT64_MAX` would turn negative when read as signed and might match
    // a raw value, so it is treated as having none.
    const auto raw = type.is_number_unsigned() && type.get<uint64_t>() > uint64_t(INT64_MAX)
                         ? std::optional<int64_t>()
                         : std::optional<int64_t>(type.get<int64_t>());
    const auto tableType = raw ? SXTableTypes::fromRawValue(*raw) : std::nullopt;
    if (!tableType) {
        throw SXTableDecodingError("Cannot initialize SXTableType from invalid Int value " + type.dump());
    }

    // This constructor marks the table `custom` and runs no fill; the type is set afterwards so
    // the decoded points stay as they were stored.
    SXTable table(std::move(content), phase);
    table.type_ = *tableType;
    return table;
}

// Found by nlohmann::json through argument-dependent lookup, as is `from_json`, so tables convert
// with the library's usual syntax.
void to_json(nlohmann::json &json, const SXTable &table)
{
    json = table.encode();
}

void from_json(const nlohmann::json &json, SXTable &table)
{
    // Decoding finishes before the assignment, so a decoding error leaves `table` as it was.
    table = SXTable::decode(json);
}
