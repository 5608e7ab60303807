/*
 * Converts property-list values to XML text and back. Reading parses the text with pugixml, finds
 * the first element under the plist element and descends from it recursively, turning each element
 * into a value by its name. Writing walks a value the same way and appends indented lines to one
 * string. Both directions give up on the first fault by throwing an NSError, so callers get a
 * whole result or none.
 */
#include "Platform/Foundation/PropertyListSerialization.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/NumberText.hpp"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace PropertyListSerialization {

namespace {

constexpr std::int64_t kWriteInvalidError = 3851;
constexpr std::size_t kDeepestNesting = 512; // guards the reader's recursion
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives reading faults in the text one code and one general message; the particular reason travels
// under "NSDebugDescription".
[[noreturn]] void corrupt(const std::string &reason)
{
    throw NSError(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                  {{NSLocalizedDescriptionKey, "The data couldn't be read because it isn't in the correct format."},
                   {"NSDebugDescription", reason}});
}

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes, with missing bytes counted
// as zero and marked by '='. The single byte 0x4D becomes 0x4D0000, whose first two indexes are 19
// and 16, giving "TQ==".
std::string base64(const PropertyList::Data &data)
{
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::uint32_t b = std::uint32_t(data[i]) << 16 | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                                (i + 2 < data.size() ? data[i + 2] : 0);
        text += kBase64[b >> 18 & 63];
        text += kBase64[b >> 12 & 63];
        text += i + 1 < data.size() ? kBase64[b >> 6 & 63] : '=';
        text += i + 2 < data.size() ? kBase64[b & 63] : '=';
    }
    return text;
}

// Gathers 6 bits per letter and emits three bytes for every four letters. White space is skipped
// anywhere, and padding is optional: "TQ" reads the same as "TQ==". Once an '=' is seen, another
// letter is a fault.
PropertyList::Data fromBase64(std::string_view text)
{
    PropertyList::Data data;
    std::uint32_t bits = 0;
    int count = 0;
    bool padded = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (c == '=') {
            padded = true;
            continue;
        }
        // strchr also finds the terminating zero of the table, so a zero character has to be ruled
        // out first or it would pass as index 64.
        const char *at = c ? std::strchr(kBase64, c) : nullptr;
        if (!at || padded) {
            corrupt("invalid base64 data");
        }
        bits = bits << 6 | std::uint32_t(at - kBase64);
        if (++count == 4) {
            data.push_back(std::uint8_t(bits >> 16));
            data.push_back(std::uint8_t(bits >> 8));
            data.push_back(std::uint8_t(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover letter carries only 6 bits, too few for a byte.
    if (count == 1) {
        corrupt("invalid base64 data");
    }
    if (count >= 2) {
        // Shifts a short group up to where a full one would stand. For "TQ", 19 and 16 make 1232;
        // shifted by 12 that is 0x4D0000, and its top byte is 0x4D.
        bits <<= 6 * (4 - count);
        data.push_back(std::uint8_t(bits >> 16));
        if (count == 3) {
            data.push_back(std::uint8_t(bits >> 8));
        }
    }
    return data;
}

// Text made only of white space comes back empty, which the integer and real readers then reject.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Dates as "2001-01-01T00:00:00Z", seconds since the reference date.
constexpr double kReferenceDateUnix = 978307200.0;

std::string dateText(Date date)
{
    // Fractions of a second are lost, rounding down: -0.5 becomes 978307199 and is written as
    // 2000-12-31T23:59:59Z. A date with a fraction therefore does not read back equal.
    const auto seconds = std::time_t(std::floor(date.timeIntervalSinceReferenceDate + kReferenceDateUnix));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

Date parseDate(const std::string &text)
{
    std::tm parts{};
    const char *end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    // The format must consume the whole text; trailing characters make the date invalid.
    if (!end || *end) {
        corrupt("invalid date: " + text);
    }
    // timegm takes the parts as UTC, matching gmtime_r on the writing side; mktime would shift the
    // date by the local time zone.
    return Date{double(timegm(&parts)) - kReferenceDateUnix};
}

// Builds the value of one element, calling itself for the contents of dictionaries and arrays. The
// top element has depth 0, and each level of nesting adds one.
PropertyList readValue(const pugi::xml_node &node, std::size_t depth)
{
    if (depth > kDeepestNesting) {
        corrupt("too deeply nested");
    }
    const std::string name = node.name();
    if (name == "dict") {
        PropertyList::Dictionary dictionary;
        for (auto child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            if (std::string(child.name()) != "key") {
                corrupt("a dictionary value without its key");
            }
            auto value = child.next_sibling();
            // Steps over nodes that are not elements, so that the key is paired with the next
            // element.
            while (value && value.type() != pugi::node_element) {
                value = value.next_sibling();
            }
            if (!value) {
                corrupt("a dictionary key without its value");
            }
            // When a key is repeated, the last value wins.
            dictionary.insert_or_assign(child.text().get(), readValue(value, depth + 1));
            // Moves on to the value just read, so that the loop's own step lands on the next key
            // instead of taking the value for one.
            child = value;
        }
        return dictionary;
    }
    if (name == "array") {
        PropertyList::Array array;
        for (auto child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) {
                array.push_back(readValue(child, depth + 1));
            }
        }
        return array;
    }
    if (name == "string") {
        // Strings are returned before the trimming below, as their leading and trailing white
        // space is part of the value.
        return std::string(node.text().get());
    }
    if (name == "true" || name == "false") {
        return name == "true";
    }
    const std::string text = trimmed(node.text().get());
    if (name == "integer") {
        std::int64_t value = 0;
        // from_chars accepts a minus sign but not a plus, so a leading plus is skipped by hand. A
        // number too large for 64 bits sets the error and is rejected.
        const char *first = text.c_str() + (text.starts_with('+') ? 1 : 0);
        const auto [end, error] = std::from_chars(first, text.c_str() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.c_str() + text.size()) {
            corrupt("invalid integer: " + text);
        }
        return value;
    }
    if (name == "real") {
        char *end = nullptr;
        // strtod also accepts "inf", "-inf" and "nan", the forms the writer gives for such reals.
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size()) {
            corrupt("invalid real: " + text);
        }
        return value;
    }
    if (name == "data") {
        return fromBase64(text);
    }
    if (name == "date") {
        return parseDate(text);
    }
    corrupt("unknown element <" + name + ">");
}

// Appends to the caller's string, one level deeper for each container. The depth becomes the
// length of the indent, so it must not be negative.
void writeValue(std::string &out, const PropertyList &value, int depth)
{
    const std::string indent(std::size_t(depth), '\t');
    const auto escaped = [](const std::string &text) { return xmlEscaped(text); };
    switch (value.kind()) {
    case PropertyList::Kind::boolean:
        out += indent + (*value.boolean() ? "<true/>\n" : "<false/>\n");
        break;
    case PropertyList::Kind::integer:
        out += indent + "<integer>" + std::to_string(*value.integer()) + "</integer>\n";
        break;
    case PropertyList::Kind::real:
        // The shortest text that reads back to the same double, so finite reals survive a round
        // trip exactly.
        out += indent + "<real>" + Foundation::describe(*value.real()) + "</real>\n";
        break;
    case PropertyList::Kind::string:
        out += indent + "<string>" + escaped(*value.string()) + "</string>\n";
        break;
    case PropertyList::Kind::data:
        out += indent + "<data>" + base64(*value.data()) + "</data>\n";
        break;
    case PropertyList::Kind::date:
        out += indent + "<date>" + dateText(*value.date()) + "</date>\n";
        break;
    case PropertyList::Kind::array:
        // An empty array takes the short form, which the reader turns back into an empty array;
        // dictionaries do likewise.
        if (value.array()->empty()) {
            out += indent + "<array/>\n";
            break;
        }
        out += indent + "<array>\n";
        for (const auto &element : *value.array()) {
            writeValue(out, element, depth + 1);
        }
        out += indent + "</array>\n";
        break;
    case PropertyList::Kind::dictionary:
        if (value.dictionary()->empty()) {
            out += indent + "<dict/>\n";
            break;
        }
        out += indent + "<dict>\n";
        // Keys come out in the map's sorted order, so the same dictionary gives the same text each
        // time.
        for (const auto &[key, element] : *value.dictionary()) {
            out += indent + "\t<key>" + escaped(key) + "</key>\n";
            writeValue(out, element, depth + 1);
        }
        out += indent + "</dict>\n";
        break;
    case PropertyList::Kind::none:
    case PropertyList::Kind::object:
        // Thrown from whatever depth the value sits at, so a single absent value or object inside
        // a container fails the whole write.
        throw NSError(NSCocoaErrorDomain, kWriteInvalidError,
                      {{NSLocalizedDescriptionKey, "Property list invalid for format"}});
    }
}

} // namespace

// Works one character at a time, so the ampersand of an added entity is not escaped again: "a<b"
// becomes "a&lt;b". Quotes stay as they are, which suits element text but not attribute values.
std::string xmlEscaped(const std::string &text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string xmlElement(const PropertyList &value, int depth)
{
    std::string out;
    writeValue(out, value, depth);
    return out;
}

PropertyList propertyListFromXML(std::string_view text)
{
    pugi::xml_document document;
    // The extra flag keeps white space that is an element's only content; without it, a string of
    // one space would read as empty.
    const auto result = document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) {
        corrupt(result.description());
    }
    const auto plist = document.child("plist");
    if (!plist) {
        corrupt("no <plist> element");
    }
    // Only the first element inside the plist element is read; later ones are ignored.
    auto top = plist.first_child();
    while (top && top.type() != pugi::node_element) {
        top = top.next_sibling();
    }
    if (!top) {
        corrupt("an empty <plist>");
    }
    return readValue(top, 0);
}

PropertyList propertyListFromFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // A file that cannot be opened carries its own code, 260, not the 3840 of malformed text.
        throw NSError(NSCocoaErrorDomain, 260, {{NSLocalizedDescriptionKey, "The file couldn't be opened."}});
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return propertyListFromXML(text);
}

std::string xmlText(const PropertyList &value)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    writeValue(out, value, 0);
    return out + "</plist>\n";
}

} // namespace PropertyListSerialization
