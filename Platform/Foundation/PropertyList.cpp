/*
 * Reads, describes and compares property-list values, which are held in one variant whose active
 * alternative is the value's kind. Typed reads return nothing for a kind they do not accept, and
 * numbers convert between integer and real only as noted below. Containers hold further values, so
 * description and equality recurse through them.
 */
#include "Platform/Foundation/PropertyList.hpp"

#include "Platform/Foundation/NumberText.hpp"

#include <chrono>
#include <cmath>

Date Date::now()
{
    // 978307200 s lie between the Unix epoch and the reference date.
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{unix - 978307200.0};
}

std::optional<bool> PropertyList::boolean() const
{
    if (auto b = std::get_if<bool>(&value_)) {
        return *b;
    }
    return std::nullopt;
}

std::optional<std::int64_t> PropertyList::integer() const
{
    if (auto i = std::get_if<std::int64_t>(&value_)) {
        return *i;
    }
    if (auto r = std::get_if<double>(&value_)) {
        // The bound lies just under 2^63 (about 9.223e18), so the cast cannot overflow. 3.0 reads
        // as 3; 3.5, NaN and infinity read as absent. A bool is not taken for a number either.
        if (std::isfinite(*r) && std::trunc(*r) == *r && std::fabs(*r) < 9.2e18) {
            return static_cast<std::int64_t>(*r);
        }
    }
    return std::nullopt;
}

std::optional<double> PropertyList::real() const
{
    if (auto r = std::get_if<double>(&value_)) {
        return *r;
    }
    if (auto i = std::get_if<std::int64_t>(&value_)) {
        // Integers beyond 2^53 may be rounded here, as a double cannot hold them all.
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

std::optional<Date> PropertyList::date() const
{
    if (auto d = std::get_if<Date>(&value_)) {
        return *d;
    }
    return std::nullopt;
}

const PropertyList *PropertyList::find(const std::string &key) const
{
    const Dictionary *entries = dictionary();
    // The leading :: is needed: inside the class, the member of the same name hides the free
    // function.
    return entries ? ::find(*entries, key) : nullptr;
}

std::string PropertyList::description() const
{
    // One overload per alternative, so a kind added to the variant needs one here too. The text
    // does not tell kinds apart: an array of integer 1 and true gives "(1, 1)", and strings are
    // not quoted.
    struct Describer {
        std::string operator()(std::monostate) const { return "nil"; }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double r) const { return Foundation::describe(r); }
        std::string operator()(const std::string &s) const { return s; }
        std::string operator()(const Data &d) const { return "{length = " + std::to_string(d.size()) + "}"; }
        std::string operator()(Date d) const
        {
            return Foundation::describe(d.timeIntervalSinceReferenceDate);
        }
        std::string operator()(const Array &a) const
        {
            std::string out = "(";
            for (size_t i = 0; i < a.size(); ++i) {
                out += (i ? ", " : "") + a[i].description();
            }
            return out + ")";
        }
        std::string operator()(const Dictionary &d) const
        {
            std::string out = "{";
            bool first = true;
            // The map iterates in key order, so equal dictionaries print alike, as in "{a = 1, b =
            // 2}".
            for (const auto &[key, value] : d) {
                out += (first ? "" : ", ") + key + " = " + value.description();
                first = false;
            }
            return out + "}";
        }
        std::string operator()(const Object &) const { return "<object>"; }
    };
    return std::visit(Describer{}, value_);
}

PropertyList::PropertyList(PropertyList &&other) noexcept = default;

bool operator==(const PropertyList &a, const PropertyList &b)
{
    // The kinds must agree before the values are compared: integer 1 and real 1.0 are unequal,
    // though both read as 1 through integer().
    return a.value_ == b.value_;
}
