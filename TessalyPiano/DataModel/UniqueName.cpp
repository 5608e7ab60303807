#include "TessalyPiano/DataModel/UniqueName.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <charconv>
#include <limits>
#include <set>
#include <sstream>

namespace {

// Canonically equivalent texts count as the same name, so names are compared in NFC.
std::string canonical(const std::string &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return text;
    }
    const icu::UnicodeString normalized = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) {
        return text;
    }
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

std::vector<std::string> words(const std::string &name)
{
    std::vector<std::string> result;
    std::string current;
    for (const char c : name) {
        if (c == ' ') {
            if (!current.empty()) {
                result.push_back(std::move(current));
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        result.push_back(std::move(current));
    }
    return result;
}

// An optional sign and decimal digits, nothing else, within the signed 64-bit range.
bool readCounter(const std::string &word, std::int64_t &counter)
{
    std::size_t start = 0;
    bool negative = false;
    if (word[0] == '+' || word[0] == '-') {
        negative = word[0] == '-';
        start = 1;
    }
    if (start == word.size()) {
        return false;
    }
    // from_chars takes a minus sign but no plus, so parse the digits with the sign in front.
    const std::string digits = (negative ? "-" : "") + word.substr(start);
    if (digits.find_first_not_of("-0123456789") != std::string::npos ||
        digits.find('-', 1) != std::string::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), counter);
    return error == std::errc{} && end == digits.data() + digits.size();
}

} // namespace

std::string uniqueName(const std::string &name, const std::vector<std::string> &existingNames)
{
    std::set<std::string> taken;
    for (const auto &existing : existingNames) {
        taken.insert(canonical(existing));
    }
    if (taken.count(canonical(name)) == 0) {
        return name;
    }
    const auto parts = words(name);
    std::string base = name;
    std::int64_t counter = 1;
    std::int64_t trailing = 0;
    if (parts.size() >= 2 && readCounter(parts.back(), trailing)) {
        base.clear();
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            base += (i == 0 ? "" : " ") + parts[i];
        }
        counter = trailing;
    }
    std::string candidate = name;
    while (taken.count(canonical(candidate)) != 0) {
        candidate = base + " " + std::to_string(counter);
        if (counter == std::numeric_limits<std::int64_t>::max()) {
            // No next number: go on from the base with a new word rather than overflow.
            base = candidate;
            counter = 1;
        } else {
            ++counter;
        }
    }
    return candidate;
}

std::int64_t positiveModulo(std::int64_t a, std::int64_t n)
{
    if (a >= 0) {
        return a % n;
    }
    if (a >= -n) {
        return a + n;
    }
    return (n + (a % n)) % n;
}
