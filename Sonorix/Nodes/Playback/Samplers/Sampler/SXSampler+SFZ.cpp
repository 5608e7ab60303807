// The sampler's SFZ loader: a small subset of the format, read line by line. <global> and
// <group> lines give key ranges and root keys to the regions under them; each <region> line
// gives its own velocities, loop and sample, and loads that sample.

#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Error domain and codes for the errors readASCII throws. loadSFZ catches them itself and logs
// only the description, so its caller sees no exception from an unreadable file.
const std::string cocoaErrorDomain = "NSCocoaErrorDomain";
constexpr std::int64_t fileReadNoSuchFileError = 260;
constexpr std::int64_t fileReadInapplicableStringEncodingError = 261;

// Set by <global> and <group> lines.
struct KeyRange {
    // With these defaults a region that has no <global> or <group> line before it answers to keys
    // 0 to 127 with root 60.
    uint8_t root = 60;
    uint8_t lowest = 0;
    uint8_t highest = 127;
};

// Set by a <region> line, for that region only.
struct RegionValues {
    // readRegionLine starts each region from these defaults, so nothing carries over from the
    // region before. An empty loopMode counts as not looping, and an empty sampleName matches no
    // suffix in loadSFZ, so nothing is loaded for it.
    uint8_t lowestVelocity = 0;
    uint8_t highestVelocity = 127;
    std::string loopMode;
    float loopStart = 0;
    float loopEnd = 0;
    std::string sampleName;
};

bool isNewline(char c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    const auto strip = [](char c) { return isBlank(c) || isNewline(c); };
    while (!text.empty() && strip(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && strip(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Each newline character ends a line, so "a\r\nb" gives "a", an empty line and "b"; loadSFZ skips
// the empty one. The views point into the given text, which must outlive them.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // Runs one step past the last character so that a final line without a newline is still added.
    // The size test has to come first, because text[i] must not be read at that step.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isNewline(text[i])) {
            result.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return result;
}

/// Split at every blank or tab; runs of them give empty tokens.
std::vector<std::string_view> tokens(std::string_view text)
{
    // For "key=60  lokey=50" the result is "key=60", an empty token and "lokey=50". The empty one
    // matches no opcode prefix and drops out in the readers.
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isBlank(text[i])) {
            result.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return result;
}

/// The text between the token's first "=" and the next one (or its end); none without "=".
std::optional<std::string_view> valueText(std::string_view token)
{
    const auto equals = token.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto rest = token.substr(equals + 1);
    // "key=60=x" gives "60". Without a second "=" find returns npos and substr keeps everything,
    // while "key=" gives an empty text that the number parsers turn down.
    return rest.substr(0, rest.find('='));
}

/// Unsigned decimal 0…255, with an optional leading "+".
std::optional<uint8_t> keyNumber(std::string_view text)
{
    // from_chars accepts no leading plus sign, so it is taken off here first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check turns down trailing characters, so "60x" fails instead of reading as 60. The
    // limit of 255 keeps the cast below from wrapping: 300 would otherwise become 44.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 255) {
        return std::nullopt;
    }
    return uint8_t(value);
}

/// The whole text must form the number.
std::optional<float> loopPoint(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // As in keyNumber, parsing must reach the end of the text: "1200.5" passes, "1200s" gives no
    // value and the region keeps its former loop point.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

/// The shortest text that reads back as the same float, "440.0" for whole numbers.
std::string floatText(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string result(text, end);
    // A point, an exponent, "nan" or "inf" each contain one of these characters and stay as they
    // are; plain digits such as "440" get ".0" added.
    if (result.find_first_of(".eni") == std::string::npos) {
        result += ".0";
    }
    return result;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the length of the text, so a text shorter than the prefix just compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}
bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first: with a shorter text the unsigned subtraction would wrap and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void rejected(std::string_view token)
{
    SXLog({"SFZ opcode ignored: " + std::string(token)});
}

// Shared path for every "name=value" opcode except the sample name. Parse turns the text into an
// optional and store runs only when it holds a value; otherwise the token is logged and the target
// keeps what it had, so one bad opcode does not stop the load.
template <class Parse, class Store> void readValue(std::string_view token, Parse parse, Store store)
{
    const auto text = valueText(token);
    const auto value = text ? parse(*text) : std::nullopt;
    if (value) {
        store(*value);
    } else {
        rejected(token);
    }
}

void readKeyLine(std::string_view rest, KeyRange &keys)
{
    // Tokens apply from left to right and later ones win: "key=60 lokey=50" ends with keys 50 to
    // 60, "lokey=50 key=60" with key 60 alone. Tokens with other names are passed over without a
    // log entry.
    for (const std::string_view token : tokens(rest)) {
        if (startsWith(token, "key")) {
            readValue(token, keyNumber, [&](uint8_t k) { keys.root = keys.lowest = keys.highest = k; });
        } else if (startsWith(token, "lokey")) {
            readValue(token, keyNumber, [&](uint8_t k) { keys.lowest = k; });
        } else if (startsWith(token, "hikey")) {
            readValue(token, keyNumber, [&](uint8_t k) { keys.highest = k; });
        } else if (startsWith(token, "pitch_keycenter")) {
            readValue(token, keyNumber, [&](uint8_t k) { keys.root = k; });
        }
    }
}

RegionValues readRegionLine(std::string_view line, std::string_view rest)
{
    RegionValues region;
    // readValue expects a parser that returns an optional, so plain text is wrapped in one; this
    // parser accepts an empty value too.
    const auto copyText = [](std::string_view text) { return std::optional<std::string>(text); };
    // The words of a sample name that holds blanks pass through this loop as well: for
    // "sample=Grand Piano.wav" the token "Piano.wav" matches no prefix and is ignored.
    for (const std::string_view token : tokens(rest)) {
        if (startsWith(token, "lovel")) {
            readValue(token, keyNumber, [&](uint8_t v) { region.lowestVelocity = v; });
        } else if (startsWith(token, "hivel")) {
            readValue(token, keyNumber, [&](uint8_t v) { region.highestVelocity = v; });
        } else if (startsWith(token, "loop_mode")) {
            readValue(token, copyText, [&](std::string mode) { region.loopMode = std::move(mode); });
        } else if (startsWith(token, "loop_start")) {
            readValue(token, loopPoint, [&](float p) { region.loopStart = p; });
        } else if (startsWith(token, "loop_end")) {
            readValue(token, loopPoint, [&](float p) { region.loopEnd = p; });
        } else if (startsWith(token, "sample")) {
            // The name runs from the first "sample=" of the line to the next one or the end,
            // so it may hold blanks.
            constexpr std::string_view opcode = "sample=";
            // Searches the whole line and not the token, because the token was already cut at the
            // first blank of the name.
            const auto at = line.find(opcode);
            if (at == std::string_view::npos) {
                rejected(token);
                continue;
            }
            const auto name = line.substr(at + opcode.size());
            region.sampleName = std::string(name.substr(0, name.find(opcode)));
        }
    }
    return region;
}

/// Only the looping modes loop: "no_loop" and "one_shot" play once.
bool loops(const std::string &mode)
{
    return mode == "loop_continuous" || mode == "loop_sustain";
}

SXSampleDescriptor descriptorFor(const KeyRange &keys, const RegionValues &region)
{
    SXSampleDescriptor d;
    d.noteNumber = keys.root;
    // Equal temperament with key 69 at 440 Hz: the default root 60 gives 440 · 2^(-9/12), about
    // 261.63 Hz.
    d.noteFrequency = float(440.0 * std::pow(2.0, (double(keys.root) - 69.0) / 12.0));
    d.minimumNoteNumber = keys.lowest;
    d.maximumNoteNumber = keys.highest;
    d.minimumVelocity = region.lowestVelocity;
    d.maximumVelocity = region.highestVelocity;
    d.isLooping = loops(region.loopMode);
    d.loopStartPoint = region.loopStart;
    d.loopEndPoint = region.loopEnd;
    d.startPoint = 0;
    d.endPoint = 0;
    return d;
}

/// The file as ASCII text, or the error that kept it from being read.
std::string readASCII(const std::filesystem::path &url)
{
    const std::string name = url.filename().string();
    std::ifstream file(url, std::ios::binary);
    // On some platforms a directory opens as a stream without an error, so it is tested for
    // separately and reported like a file that does not exist.
    if (!file || std::filesystem::is_directory(url)) {
        throw NSError(
            cocoaErrorDomain, fileReadNoSuchFileError,
            {{NSLocalizedDescriptionKey,
              "The file \u201c" + name + "\u201d couldn\u2019t be opened because there is no such file."}});
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const char c : text) {
        // The cast matters where char is signed: bytes above 127 would be negative there and pass
        // the comparison. One such byte anywhere, even in a comment line, refuses the whole file.
        if (static_cast<unsigned char>(c) > 127) {
            throw NSError(
                cocoaErrorDomain, fileReadInapplicableStringEncodingError,
                {{NSLocalizedDescriptionKey, "The file \u201c" + name +
                                                 "\u201d couldn\u2019t be opened using text encoding "
                                                 "US-ASCII."}});
        }
    }
    return text;
}

/// A name appended as a path component: a leading "/" does not leave the folder.
std::filesystem::path inFolder(const std::filesystem::path &folder, std::string_view name)
{
    // Joining a path with an absolute one replaces the folder, so every leading slash goes first:
    // "/piano/a.wav" becomes "piano/a.wav" below the folder.
    while (!name.empty() && name.front() == '/') {
        name.remove_prefix(1);
    }
    return folder / std::filesystem::path(name);
}

} // namespace

void SXSampler::loadSFZ(const std::string &path, const std::string &fileName)
{
    loadSFZ(std::filesystem::path(path) / fileName);
}

// Replaces the loaded samples with those of one SFZ file. Voices stop before the samples are
// unloaded, and the key map is built only after the last region is in. Errors are logged and not
// passed on: reading ends there, regions loaded before it stay, and the key map and the voice
// restart still follow.
void SXSampler::loadSFZ(const std::filesystem::path &url)
{
    stopAllVoices();
    unloadAllSamples();
    const std::filesystem::path folder = url.parent_path();
    try {
        // Must stay alive for the whole loop, since lines, tokens and names are views into it.
        const std::string text = readASCII(url);
        KeyRange global, group;
        for (const std::string_view rawLine : lines(text)) {
            const std::string_view line = trimmed(rawLine);
            if (line.empty() || startsWith(line, "//")) {
                continue;
            }
            if (startsWith(line, "<global>")) {
                global = KeyRange{};
                readKeyLine(line.substr(8), global);
                // Regions that follow <global> directly use its keys, and the values of an earlier
                // group are dropped.
                group = global;
            }
            if (startsWith(line, "<group>")) {
                // Every group starts from the global values, not from the previous group. After
                // "<global> lokey=40" and "<group> key=60", a new "<group> hikey=50" covers 40 to
                // 50 with root 60.
                group = global;
                readKeyLine(line.substr(7), group);
            }
            // Headers are recognised only at the start of a trimmed line. Lines handled above also
            // leave here, since they do not begin with <region>.
            if (!startsWith(line, "<region>")) {
                continue;
            }
            const RegionValues region = readRegionLine(line, line.substr(8));
            SXSampleDescriptor descriptor = descriptorFor(group, region);
            SXLog({"load " + std::to_string(group.root) + " " + floatText(descriptor.noteFrequency) +
                   " NN range " + std::to_string(group.lowest) + "-" + std::to_string(group.highest) +
                   " vel " + std::to_string(region.lowestVelocity) + "-" +
                   std::to_string(region.highestVelocity) + " " + region.sampleName});

            const std::string &name = region.sampleName;
            const std::filesystem::path sampleURL = inFolder(folder, name);
            // The suffix decides the loader, and case counts. A name with any other ending has
            // been logged above but loads nothing.
            if (endsWith(name, ".wv")) {
                const std::string samplePath = sampleURL.string();
                loadCompressedSampleFile({descriptor, samplePath.c_str()});
            } else if (endsWith(name, ".aif") || endsWith(name, ".wav")) {
                // Both suffixes have four characters, so "a.wav" and "a.aif" each look for "a.wv"
                // in the same place. If that file exists it is loaded instead of the named one.
                const std::filesystem::path twin = inFolder(folder, name.substr(0, name.size() - 4) + ".wv");
                if (std::filesystem::exists(twin)) {
                    const std::string twinPath = twin.string();
                    loadCompressedSampleFile({descriptor, twinPath.c_str()});
                } else {
                    SXAudioFile file(forReading, sampleURL);
                    loadSXAudioFile(descriptor, file);
                }
            }
        }
    } catch (const NSError &error) {
        SXLog({"Could not load SFZ: " + error.localizedDescription()});
    } catch (const std::exception &error) {
        SXLog({"Could not load SFZ: " + std::string(error.what())});
    }
    // Runs outside the try block so that voices stopped at the top are restarted after a failed
    // load too.
    buildKeyMap();
    restartVoices();
}
