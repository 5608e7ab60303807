/*
 * Reads a Scala scale text into ratios and hands them to tuningTable(). scalaFile() loads the
 * bytes and requires valid UTF-8; frequencies() then splits them into lines, trims each and
 * expects a description, a note count and pitches, with two flags recording how far it has come.
 * Failures have two grades: a pitch line that can't be parsed is logged and skipped, while a bad
 * count or an invalid ratio yields none, so tuningTable() is not called.
 */
#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/MIDI/SXMIDIBytes.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <string_view>

namespace {

// libstdc++'s regex engine recurses once per character; longer runs would exhaust the stack,
// so they are handled without it (trimming) or refused as unreadable (pitch tokens).
constexpr std::size_t kLongestRegexInput = 1024;

bool isRegexSpace(char c)
{
    // Spelled out so that the trimming of long texts doesn't depend on the global locale, as
    // std::isspace would.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Lines end at LF, CR, VT, FF, NEL, LS and PS; CR LF is one break.
std::vector<std::string_view> splitLines(std::string_view text)
{
    // The views point into the caller's text, which must outlive them. A break at the very end
    // yields one more, empty line, and an empty text yields a single empty line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Where plain char is signed, a byte such as 0xC2 would be negative and never equal the
        // constants below.
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t breakLength = 0;
        if (c == '\r') {
            breakLength = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (c == '\n' || c == '\v' || c == '\f') {
            breakLength = 1;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            breakLength = 2;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            breakLength = 3;
        }
        if (breakLength > 0) {
            lines.push_back(text.substr(start, i - start));
            i += breakLength;
            start = i;
        } else {
            ++i;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

/// A whole decimal integer with an optional sign.
bool isWholeInteger(std::string_view line)
{
    // Skips one sign; a sign with nothing after it is refused. Only the shape is tested: "+12"
    // passes, "12.0" and "3/2" don't, and a number too large for 64 bits does.
    std::size_t i = line.empty() || (line[0] != '+' && line[0] != '-') ? 0 : 1;
    if (i >= line.size()) {
        return false;
    }
    for (; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return false;
        }
    }
    return true;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    // std::from_chars takes a minus but not a plus.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow and leftover characters both give none, so "12x" is not read as 12.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string listText(const std::vector<double> &values)
{
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i ? ", " : "") + Foundation::describe(values[i]);
    }
    return text + "]";
}

} // namespace

std::optional<std::string>
SXTuningTable::stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(const std::optional<std::string> &text)
{
    if (!text) {
        return std::nullopt;
    }
    if (text->size() > kLongestRegexInput) {
        std::size_t first = 0;
        std::size_t last = text->size();
        while (first < last && isRegexSpace((*text)[first])) {
            ++first;
        }
        // Stopping at `first` makes a text of nothing but spaces come out empty.
        while (last > first && isRegexSpace((*text)[last - 1])) {
            --last;
        }
        return text->substr(first, last - first);
    }
    try {
        // Compiled once, since this runs for every line of a scale.
        static const std::regex edges("(?:^\\s+)|(?:\\s+$)");
        return std::regex_replace(*text, edges, "");
    } catch (const std::regex_error &error) {
        SXLog({std::string("ERROR: create regex: ") + error.what()});
        return std::nullopt;
    }
}

std::optional<std::vector<double>> SXTuningTable::frequencies(const std::optional<std::string> &fromScalaString)
{
    if (!fromScalaString) {
        return std::nullopt;
    }
    // The starting note, 1, is put in here because a Scala file doesn't list it.
    std::vector<double> result{1.0};
    std::int64_t noteCount = 1;
    bool descriptionSeen = false;
    bool countSeen = false;
    const auto fail = [] {
        SXLog({"FATAL ERROR: cannot parse Scala file"});
        return std::nullopt;
    };

    std::regex pitch;
    try {
        // The first alternative that matches wins, not the longest, so the order matters: with the
        // plain integer in front, "3/2" would be read as 3 and "100.5" as 100.
        pitch = std::regex("(\\d+\\/\\d+|-?\\d+\\.\\d+|-?\\.\\d+|-?\\d+\\.|-?\\d+)");
    } catch (const std::regex_error &error) {
        SXLog({std::string("ERROR: cannot parse scala file: ") + error.what()});
        return result;
    }

    for (const std::string_view rawLine : splitLines(*fromScalaString)) {
        const std::string raw(rawLine);
        const std::string line = stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(raw).value_or(raw);
        // Tested after trimming, so an indented "!" marks a comment too, and before the
        // description, so comments may precede it.
        if (!line.empty() && line[0] == '!') {
            continue;
        }
        // The first line that is not a comment is the description, even an empty one.
        if (!descriptionSeen) {
            descriptionSeen = true;
            continue;
        }
        if (line.empty()) {
            continue;
        }
        // Only the first whole number is the count. With "7" read as the count, a later "3" is a
        // pitch, the ratio 3/1.
        if (!countSeen && isWholeInteger(line)) {
            const auto count = parseInteger(line);
            const bool negative = line[0] == '-';
            if (!count && !negative) {
                SXLog({"ERROR: number of notes in scala file: " + line});
                return fail();
            }
            const std::int64_t value = count.value_or(std::numeric_limits<std::int64_t>::min());
            if (value == 0 || value >= 128) {
                SXLog({"ERROR: number of notes in scala file: " + std::to_string(value)});
                return fail();
            }
            noteCount = value;
            countSeen = true;
            continue;
        }
        // Only a warning: pitches beyond the announced count are still read.
        if (noteCount < std::int64_t(result.size())) {
            SXLog({"actual frequency cont: " + std::to_string(result.size()) + " > frequency count: " +
                   std::to_string(noteCount)});
        }
        // The token can only hold these characters; only their leading run goes to the regex.
        const std::size_t run = std::min(line.find_first_not_of("-0123456789./"), line.size());
        std::smatch match;
        // Kept in a variable because the match holds iterators into it.
        const std::string head = line.substr(0, run);
        if (run > kLongestRegexInput ||
            !std::regex_search(head, match, pitch, std::regex_constants::match_continuous)) {
            SXLog({"ERROR: error parsing: " + line});
            continue;
        }
        const std::string token = match.str(0);
        // A period marks cents, otherwise the token is a ratio: "701.955" becomes
        // 2^(701.955/1200), about 1.5, much like "3/2".
        if (token.find('.') != std::string::npos) {
            char *end = nullptr;
            const double cents = std::strtod(token.c_str(), &end);
            // In a C locale with another decimal sign strtod stops at the period; the line is then
            // dropped, not kept with a cut-off value.
            if (end != token.c_str() + token.size()) {
                continue;
            }
            // The sign is kept: -100.0 is a semitone down. Unison and octaves add nothing.
            if (cents == 0 || cents == 1200 || cents == -1200) {
                continue;
            }
            result.push_back(std::exp2(cents / 1200.0));
        } else if (const auto slash = token.find('/'); slash != std::string::npos) {
            const std::int64_t numerator = parseInteger(std::string_view(token).substr(0, slash)).value_or(0);
            const auto denominator = parseInteger(std::string_view(token).substr(slash + 1));
            // A denominator that is zero or doesn't fit 64 bits gives up the whole text, where an
            // unparsable line costs only itself.
            if (!denominator || *denominator == 0) {
                SXLog({"ERROR: invalid ratio: " + token});
                return fail();
            }
            const double ratio = double(numerator) / double(*denominator);
            // Compared after the division, so unreduced forms such as 5/5 and 4/2 are left out as
            // well.
            if (ratio != 1 && ratio != 2) {
                result.push_back(ratio);
            }
        } else {
            const auto n = parseInteger(token);
            if (!n) {
                continue;
            }
            // A bare integer n means n/1, so zero and negative numbers can't be ratios.
            if (*n < 1) {
                SXLog({"ERROR: invalid ratio: " + token});
                return fail();
            }
            // 1 and 2 are the unison and the octave, left out as in the other two notations.
            if (*n >= 3) {
                result.push_back(double(*n));
            }
        }
    }
    SXLog({"frequencies: " + listText(result)});
    return result;
}

std::optional<int> SXTuningTable::scalaFile(const std::string &filePath)
{
    // Binary mode keeps line breaks as they are in the file; splitLines() handles every kind
    // itself.
    std::ifstream file(filePath, std::ios::binary);
    std::string text;
    if (file) {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    // A file that didn't open also leaves the text empty; is_open() tells it from a file that is
    // empty.
    if (!file.is_open() || file.bad() || !SXMIDIBytes::isValidUTF8({bytes, text.size()})) {
        SXLog({"can't read filePath: " + filePath});
        return std::nullopt;
    }
    const auto ratios = frequencies(text);
    if (!ratios) {
        return std::nullopt;
    }
    return tuningTable(*ratios);
}
