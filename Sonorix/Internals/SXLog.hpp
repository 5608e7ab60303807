#pragma once

#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/NumberText.hpp"

#include <concepts>
#include <initializer_list>
#include <memory>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

/// The framework's reverse-DNS prefix: log subsystem, error domain and notification names.
inline constexpr std::string_view SXReverseDNSPrefix = "io.sonorix";

/// The framework's log categories, each created once.
namespace SXLogCategory {
const OSLog &general();
const OSLog &settings();
const OSLog &midi();
const OSLog &fileHandling();
} // namespace SXLogCategory

/// Default textual description of a value, as log messages show it: numbers as the platform
/// prints them, absent values (null, empty optional) as "nil".
template <class T> std::string SXDescription(const T &value);

namespace SXLogDetail {
template <class T>
concept HasDescription = requires(const T &v)
{
    {
        v.description()
        } -> std::convertible_to<std::string>;
};
template <class T>
concept Streamable = requires(std::ostream &os, const T &v)
{
    os << v;
};
template <class T>
concept Describable = requires(const T &v)
{
    {
        describe(v)
        } -> std::convertible_to<std::string>;
};
template <class T> struct IsOptional : std::false_type {
};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {
};
template <class T> struct IsSmartPointer : std::false_type {
};
template <class T> struct IsSmartPointer<std::shared_ptr<T>> : std::true_type {
};
template <class T, class D> struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type {
};
} // namespace SXLogDetail

template <class T> std::string SXDescription(const T &value)
{
    using namespace SXLogDetail;
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::nullopt_t>) {
        return "nil";
    } else if constexpr (std::is_array_v<V>) {
        return std::string(value);
    } else if constexpr (std::is_same_v<V, const char *> || std::is_same_v<V, char *>) {
        return value ? std::string(value) : "nil";
    } else if constexpr (std::is_convertible_v<const V &, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<V, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<V, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_integral_v<V>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        if constexpr (std::is_same_v<V, float>) {
            return Foundation::describeFloat(value);
        } else {
            return Foundation::describe(static_cast<double>(value));
        }
    } else if constexpr (IsOptional<V>::value) {
        return value ? SXDescription(*value) : "nil";
    } else if constexpr (IsSmartPointer<V>::value || std::is_pointer_v<V>) {
        return value ? SXDescription(*value) : "nil";
    } else if constexpr (HasDescription<V>) {
        return value.description();
    } else if constexpr (Describable<V>) {
        return describe(value);
    } else if constexpr (std::is_enum_v<V>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (Streamable<V>) {
        std::ostringstream text;
        text << value;
        return text.str();
    } else {
        static_assert(sizeof(V) == 0, "SXLog cannot describe this type");
    }
}

/// One item of a log call, rendered only when the message is actually written.
class SXLogItem {
  public:
    template <class T>
    SXLogItem(const T &value)
        : value_(&value), render_([](const void *v) { return SXDescription(*static_cast<const T *>(v)); })
    {
    }
    std::string render() const { return render_(value_); }

  private:
    const void *value_;
    std::string (*render_)(const void *);
};

/// The function name as log messages show it: "name()".
std::string SXFunctionName(std::string_view signature);

/// A line of the preset printers: "    name = value", the value with three decimals.
std::string SXPresetLine(std::string_view name, double value);

/// The framework's one logging call. Writes "file:function:line:items" and the place again in
/// parentheses, to the given category, only while `SXSettings::enableLogging()` is true.
void SXLog(std::initializer_list<SXLogItem> items, const OSLog &log, OSLogType type, std::string_view file,
           std::string_view function, int line);

inline void SXLog(std::initializer_list<SXLogItem> items = {}, const OSLog &log = SXLogCategory::general(),
                  OSLogType type = OSLogType::info,
                  const std::source_location &place = std::source_location::current())
{
    SXLog(items, log, type, place.file_name(), SXFunctionName(place.function_name()),
          static_cast<int>(place.line()));
}
