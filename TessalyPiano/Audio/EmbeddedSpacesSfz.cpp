/*
 * Reads the text line by line and word by word, and lets each known opcode change one running
 * region. A line that names a sample adds a copy of that region to the result and clears just the
 * name, so the other values carry over. The number helpers give no value for malformed text, and
 * assign then keeps the earlier one. Words end at blanks, but the sample name is cut from the
 * whole line, which is why it may contain them.
 */
#include "TessalyPiano/Audio/EmbeddedSpacesSfz.hpp"

#include "Sonorix/Internals/SXHelpers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// The carriage return is included, so lines ending in "\r\n" lose it with the other blanks.
constexpr std::string_view blanksAndNewlines = " \t\r\n\v\f";

std::string_view trimmed(std::string_view line)
{
    const auto first = line.find_first_not_of(blanksAndNewlines);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = line.find_last_not_of(blanksAndNewlines);
    return line.substr(first, last - first + 1);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // A text shorter than the prefix is compared as it is and simply differs.
    return text.substr(0, prefix.size()) == prefix;
}

// The text after the first "=" up to the next one; none when the word has no "=".
std::optional<std::string_view> valueOf(std::string_view word)
{
    const auto equals = word.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = word.substr(equals + 1);
    // "lokey=36" and "lokey=36=40" both give "36"; without a second "=" the rest is taken whole.
    return rest.substr(0, rest.find('='));
}

std::optional<int32_t> integerOf(std::string_view word)
{
    auto text = valueOf(word);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // from_chars accepts a minus but no plus, so the plus is removed here. The check after it
    // refuses a lone "+" and also "+-5", which would otherwise read as -5.
    if (text->front() == '+') {
        text->remove_prefix(1);
        if (text->empty() || text->front() == '-') {
            return std::nullopt;
        }
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The number must use up the whole text: "60x" and "12.5" are refused, and so is a value too
    // large for 32 bits.
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> decimalOf(std::string_view word)
{
    auto text = valueOf(word);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // A lone "+" leaves an empty text, which from_chars refuses, so it needs no check of its own.
    if (text->front() == '+') {
        text->remove_prefix(1);
    }
    float value = 0;
    // from_chars reads the C locale's form whatever the process locale is.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

template <class T> void assign(T &field, const std::optional<T> &value)
{
    if (value) {
        field = *value;
    }
}

// Everything after the first "sample=" up to a possible second one, slashes for backslashes.
std::optional<std::string> sampleName(std::string_view line)
{
    constexpr std::string_view opcode = "sample=";
    const auto start = line.find(opcode);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    // "sample=Grand\Soft C4.wav" gives "Grand/Soft C4.wav".
    std::string_view rest = line.substr(start + opcode.size());
    rest = rest.substr(0, rest.find(opcode));
    std::string name(rest);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

} // namespace

float EmbeddedSpacesSfzRegion::rootFrequency() const
{
    return float(midiNoteToFrequency(rootNote));
}

std::vector<EmbeddedSpacesSfzRegion> parseEmbeddedSpacesSfz(std::string_view text)
{
    std::vector<EmbeddedSpacesSfzRegion> regions;
    EmbeddedSpacesSfzRegion state;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        // On a last line without a newline the position is npos, and substr then takes everything
        // that is left.
        const std::string_view rawLine = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);

        const std::string_view line = trimmed(rawLine);
        // Only a line that begins with "//" is skipped whole.
        if (line.empty() || startsWith(line, "//")) {
            continue;
        }
        std::string_view words = line;
        while (true) {
            const auto blank = words.find_first_of(" \t");
            // Several blanks in a row give empty words, which match no opcode.
            const std::string_view word = words.substr(0, blank);
            if (startsWith(word, "<global>")) {
                // The loop mode is carried around the reset, because assigning a fresh region
                // would clear it.
                std::string loopMode = std::move(state.loopMode);
                state = EmbeddedSpacesSfzRegion{};
                state.loopMode = std::move(loopMode);
            } else if (startsWith(word, "key=")) {
                if (const auto key = integerOf(word)) {
                    // One key sets all three, and words apply from left to right: "key=60
                    // lokey=58" gives root 60 and range 58 to 60, while "lokey=58 key=60" ends
                    // with 60 to 60.
                    state.rootNote = state.lowestNote = state.highestNote = *key;
                }
            } else if (startsWith(word, "lokey")) {
                assign(state.lowestNote, integerOf(word));
            } else if (startsWith(word, "hikey")) {
                assign(state.highestNote, integerOf(word));
            } else if (startsWith(word, "pitch_keycenter")) {
                assign(state.rootNote, integerOf(word));
            } else if (startsWith(word, "lovel")) {
                assign(state.lowestVelocity, integerOf(word));
            } else if (startsWith(word, "hivel")) {
                assign(state.highestVelocity, integerOf(word));
            } else if (startsWith(word, "loop_mode")) {
                if (const auto mode = valueOf(word)) {
                    state.loopMode = std::string(*mode);
                }
            } else if (startsWith(word, "loop_start")) {
                assign(state.loopStart, decimalOf(word));
            } else if (startsWith(word, "loop_end")) {
                assign(state.loopEnd, decimalOf(word));
            } else if (startsWith(word, "sample")) {
                // Takes the line, not the word, which would end at the name's first blank.
                assign(state.sample, sampleName(line));
            }
            if (blank == std::string_view::npos) {
                break;
            }
            words.remove_prefix(blank + 1);
        }
        // Tested once the line's words are all read, so the region has the values set on that line
        // too. Clearing the name keeps a following line without a sample from adding the region
        // again; an empty "sample=" adds none.
        if (!state.sample.empty()) {
            regions.push_back(state);
            state.sample.clear();
        }
    }
    return regions;
}
