#pragma once

#include <any>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

/// A moment as seconds since the platform's reference date (1 January 2001, UTC).
struct Date {
    double timeIntervalSinceReferenceDate = 0.0;

    static Date now();
    auto operator<=>(const Date &) const = default;
};

/// A property-list value: bool, integer, real, string, data, date, array or dictionary.
/// User info may also carry an arbitrary object (an exception, an engine) that no file can hold.
class PropertyList {
  public:
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList>;
    using Data = std::vector<std::uint8_t>;
    using Object = std::shared_ptr<const std::any>;

    enum class Kind { none, boolean, integer, real, string, data, date, array, dictionary, object };

    PropertyList() = default;
    PropertyList(const PropertyList &) = default;
    /// Out of line: GCC 12, inlining the variant's move into a caller that has just built the
    /// value, warns that the alternatives not built may be read uninitialized. They are not:
    /// the move reads only the alternative the index names.
    PropertyList(PropertyList &&other) noexcept;
    PropertyList &operator=(const PropertyList &) = default;
    PropertyList &operator=(PropertyList &&) = default;
    ~PropertyList() = default;
    PropertyList(bool value) : value_(value) {}
    template <class Integer>
    requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) PropertyList(Integer value)
        : value_(static_cast<std::int64_t>(value))
    {
    }
    PropertyList(double value) : value_(value) {}
    PropertyList(float value) : value_(static_cast<double>(value)) {}
    PropertyList(std::string value) : value_(std::move(value)) {}
    /// A null pointer gives no value.
    PropertyList(const char *value)
    {
        if (value) {
            value_ = std::string(value);
        }
    }
    PropertyList(Data value) : value_(std::move(value)) {}
    PropertyList(Date value) : value_(value) {}
    PropertyList(Array value) : value_(std::move(value)) {}
    PropertyList(Dictionary value) : value_(std::move(value)) {}

    /// Wraps any object; equality of objects is identity.
    template <class T> static PropertyList object(T value)
    {
        PropertyList list;
        list.value_ = std::make_shared<const std::any>(std::move(value));
        return list;
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNone() const { return kind() == Kind::none; }

    // Typed reads: a value of another kind reads as absent.
    std::optional<bool> boolean() const;
    /// Integers, and reals that hold a whole number.
    std::optional<std::int64_t> integer() const;
    /// Reals and integers.
    std::optional<double> real() const;
    const std::string *string() const { return std::get_if<std::string>(&value_); }
    const Data *data() const { return std::get_if<Data>(&value_); }
    std::optional<Date> date() const;
    const Array *array() const { return std::get_if<Array>(&value_); }
    Array *array() { return std::get_if<Array>(&value_); }
    const Dictionary *dictionary() const { return std::get_if<Dictionary>(&value_); }
    Dictionary *dictionary() { return std::get_if<Dictionary>(&value_); }
    template <class T> const T *objectAs() const
    {
        const Object *object = std::get_if<Object>(&value_);
        return object && *object ? std::any_cast<T>(object->get()) : nullptr;
    }

    /// The entry under a key of a dictionary; null when absent or not a dictionary.
    const PropertyList *find(const std::string &key) const;

    /// Text in the platform's style for logs and error descriptions.
    std::string description() const;

    friend bool operator==(const PropertyList &a, const PropertyList &b);

  private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary,
                 Object>
        value_;
};

/// Reads one key of a dictionary of user info.
inline const PropertyList *find(const PropertyList::Dictionary &dictionary, const std::string &key)
{
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}
