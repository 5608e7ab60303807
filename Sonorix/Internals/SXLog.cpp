/*
 * Builds log messages and sends them to the system log under one of four categories. SXLog first
 * asks the settings whether logging is on, then renders its items, joins them with spaces and puts
 * the source position before and after them. SXFunctionName shortens compiler signatures for that
 * position.
 */
#include "Sonorix/Internals/SXLog.hpp"

#include "Sonorix/Internals/SXSettings.hpp"

#include <cstdio>

namespace SXLogCategory {

namespace {
const OSLog &category(const char *name)
{
    // Leaked on purpose: logging may run during static destruction.
    return *new OSLog(std::string(SXReverseDNSPrefix), name);
}
} // namespace

const OSLog &general()
{
    static const OSLog &log = category("general");
    return log;
}
const OSLog &settings()
{
    static const OSLog &log = category("settings");
    return log;
}
const OSLog &midi()
{
    static const OSLog &log = category("midi");
    return log;
}
const OSLog &fileHandling()
{
    static const OSLog &log = category("fileHandling");
    return log;
}

} // namespace SXLogCategory

// The name gain with the value 0.5 gives "    gain = 0.500".
std::string SXPresetLine(std::string_view name, double value)
{
    char number[64];
    std::snprintf(number, sizeof number, "%0.3f", value);
    return "    " + std::string(name) + " = " + number;
}

std::string SXFunctionName(std::string_view signature)
{
    // "void Type::name(int) const" → "name()". Anything else is shown as it stands.
    const std::string_view whole = signature;
    // Template arguments trail in brackets ("[with T = …]", "[T = (anonymous namespace)::…]").
    if (!signature.empty() && signature.back() == ']') {
        // Searching backwards for the matching bracket keeps an inner pair, as in "[with T = int
        // [3]]", from ending the search early.
        int depth = 0;
        for (size_t i = signature.size(); i-- > 0;) {
            if (signature[i] == ']') {
                ++depth;
            } else if (signature[i] == '[' && --depth == 0) {
                signature = signature.substr(0, i);
                break;
            }
        }
        if (depth != 0) {
            return std::string(whole);
        }
    }
    const size_t close = signature.rfind(')');
    if (close == std::string_view::npos) {
        return std::string(whole);
    }
    // The parameter list can hold parentheses of its own, as in "void f(void (*)(int))", so the
    // opening one is found by depth and not as the nearest "(".
    int depth = 0;
    size_t open = std::string_view::npos;
    for (size_t i = close + 1; i-- > 0;) {
        if (signature[i] == ')') {
            ++depth;
        } else if (signature[i] == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos || open == 0) {
        return std::string(whole);
    }
    std::string_view head = signature.substr(0, open);
    const size_t start = head.find_last_of(" :*&");
    std::string_view name = start == std::string_view::npos ? head : head.substr(start + 1);
    // A lambda in main spelled "main()::<lambda()>" leaves "<lambda" here, which is no usable
    // name, so the whole signature is returned.
    if (name.empty() || name.find('<') != std::string_view::npos) {
        return std::string(whole);
    }
    return std::string(name) + "()";
}

void SXLog(std::initializer_list<SXLogItem> items, const OSLog &log, OSLogType type, std::string_view file,
           std::string_view function, int line)
{
    if (!SXSettings::enableLogging()) {
        return;
    }
    const size_t slash = file.find_last_of('/');
    const std::string fileName(slash == std::string_view::npos ? file : file.substr(slash + 1));
    std::string content;
    bool first = true;
    // Items hold only pointers to the caller's values, so they must be rendered before this call
    // returns and must not be kept for later.
    for (const SXLogItem &item : items) {
        if (!first) {
            content += ' ';
        }
        content += item.render();
        first = false;
    }
    const std::string place = fileName + ":" + std::string(function) + ":" + std::to_string(line);
    const std::string message = place + ":" + content;
    os_log(log, type, message + " (" + place + ")");
}
