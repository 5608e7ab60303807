#include "DemoPiece.hpp"

#include <algorithm>
#include <string>
#include <tuple>

namespace TessalyRender {

namespace {

constexpr int kTicksPerBeat = 480;
constexpr int kMicrosecondsPerBeat = 714286; // 84 beats per minute

struct TimedMessage {
    int tick;
    int order; // at one tick: offs, then pedal, then ons
    std::vector<std::uint8_t> bytes;
};

void variableLength(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = std::uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 0) {
        --count;
        out.push_back(std::uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
    }
}

void note(std::vector<TimedMessage> &messages, double beat, double beats, int key, int velocity)
{
    const int on = int(beat * kTicksPerBeat);
    const int off = int((beat + beats) * kTicksPerBeat) - 10;
    messages.push_back({on, 2, {0x90, std::uint8_t(key), std::uint8_t(velocity)}});
    messages.push_back({off, 0, {0x80, std::uint8_t(key), 0}});
}

void pedal(std::vector<TimedMessage> &messages, double beat, bool down)
{
    messages.push_back({int(beat * kTicksPerBeat) + (down ? 20 : 0), 1, {0xB0, 64, std::uint8_t(down ? 127 : 0)}});
}

void sortInTime(std::vector<TimedMessage> &messages)
{
    std::stable_sort(messages.begin(), messages.end(), [](const TimedMessage &a, const TimedMessage &b) {
        return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
    });
}

// Four bars of arpeggiated chords under a melody, each bar pedalled, and a held final chord.
std::vector<TimedMessage> composition()
{
    std::vector<TimedMessage> messages;
    const int chords[][4] = {
        {45, 52, 57, 60}, // A minor
        {41, 48, 53, 57}, // F major
        {36, 43, 48, 52}, // C major
        {43, 50, 55, 59}, // G major
        {45, 52, 57, 60}, // A minor
        {38, 45, 50, 53}, // D minor
        {40, 47, 52, 56}, // E major
    };
    const int melody[][3] = {
        // bar, beat (in eighths), key
        {0, 0, 76}, {0, 4, 74}, {0, 6, 72}, {1, 0, 72}, {1, 4, 69}, {2, 0, 67}, {2, 2, 69}, {2, 4, 72},
        {3, 0, 71}, {3, 4, 67}, {4, 0, 69}, {4, 4, 72}, {4, 6, 76}, {5, 0, 77}, {5, 4, 74}, {6, 0, 71},
        {6, 4, 68},
    };
    const double barBeats = 4;
    for (int bar = 0; bar < 7; ++bar) {
        const double start = bar * barBeats;
        pedal(messages, start, true);
        pedal(messages, start + barBeats, false);
        for (int step = 0; step < 8; ++step) {
            const int key = chords[bar][step % 4] + (step >= 4 ? 12 : 0);
            note(messages, start + step * 0.5, 0.5, key, 52 + (step % 4 == 0 ? 14 : 0));
        }
    }
    for (const auto &m : melody) {
        note(messages, m[0] * barBeats + m[1] * 0.5, 2.0 - (m[1] % 4) * 0.25, m[2], 92);
    }
    const double end = 7 * barBeats;
    pedal(messages, end, true);
    for (int key : {45, 52, 57, 60, 64, 69}) {
        note(messages, end, 4, key, 70);
    }
    pedal(messages, end + 4.5, false);
    sortInTime(messages);
    return messages;
}

void bigEndian(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(std::uint8_t(value >> shift));
    }
}

std::vector<std::uint8_t> formatZeroFile(const std::string &title, const std::vector<TimedMessage> &messages)
{
    std::vector<std::uint8_t> track;
    const auto meta = [&](std::uint8_t type, const std::vector<std::uint8_t> &data) {
        track.push_back(0);
        track.push_back(0xFF);
        track.push_back(type);
        variableLength(track, std::uint32_t(data.size()));
        track.insert(track.end(), data.begin(), data.end());
    };
    meta(0x03, std::vector<std::uint8_t>(title.begin(), title.end()));
    meta(0x51, {std::uint8_t(kMicrosecondsPerBeat >> 16), std::uint8_t(kMicrosecondsPerBeat >> 8),
                std::uint8_t(kMicrosecondsPerBeat)});
    int tick = 0;
    for (const auto &message : messages) {
        variableLength(track, std::uint32_t(message.tick - tick));
        tick = message.tick;
        track.insert(track.end(), message.bytes.begin(), message.bytes.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    bigEndian(file, 6, 4);
    bigEndian(file, 0, 2); // format 0
    bigEndian(file, 1, 2); // one track
    bigEndian(file, kTicksPerBeat, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    bigEndian(file, std::uint32_t(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// Eight-note chords on every eighth under a running sixteenth line, both hands, the pedal
// changed each bar: up to 64 voices sound at once.
std::vector<TimedMessage> densePassage(double seconds)
{
    std::vector<TimedMessage> messages;
    const int chords[][8] = {{36, 48, 55, 60, 64, 67, 72, 76}, {41, 53, 60, 65, 69, 72, 77, 81},
                             {43, 55, 62, 67, 71, 74, 79, 83}, {38, 50, 57, 62, 65, 69, 74, 77}};
    const double beats = seconds * 84.0 / 60.0;
    const int bars = int(beats / 4);
    for (int bar = 0; bar < bars; ++bar) {
        const double start = bar * 4.0;
        const int *chord = chords[bar % 4];
        pedal(messages, start, true);
        pedal(messages, start + 4, false);
        for (int eighth = 0; eighth < 8; ++eighth) {
            for (int voice = 0; voice < 8; ++voice) {
                note(messages, start + eighth * 0.5, 0.5, chord[voice] + (eighth % 2) * 12, 60 + (voice * 7 + eighth * 5) % 40);
            }
        }
        for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
            note(messages, start + sixteenth * 0.25, 0.25, chord[4 + sixteenth % 4] + 12, 70 + sixteenth % 3 * 10);
        }
    }
    sortInTime(messages);
    return messages;
}

// Bars of a chord held in the left hand under the pedal, a sixteenth arpeggio of it rising and
// falling over two octaves, and a melody above, the pedal changed each bar: at most 24 notes are
// struck in a bar, so with the last bar's ringing on past the change, at most 48 sound at once.
std::vector<TimedMessage> pedalledPiece(double seconds)
{
    std::vector<TimedMessage> messages;
    // Bass, fifth and tenth of each chord; the arpeggio takes the chord's tones from the third up.
    const int chords[][4] = {
        {36, 43, 52, 55}, {45, 52, 60, 64}, {41, 48, 57, 60}, {43, 50, 59, 62},
        {40, 47, 55, 59}, {45, 52, 60, 64}, {38, 45, 53, 57}, {43, 50, 59, 62},
    };
    // The melody's keys over each chord, on beats 1, 2, 2 and a half, 3 and 4.
    const int tunes[][5] = {
        {76, 74, 72, 79, 76}, {76, 72, 71, 69, 72}, {77, 76, 74, 72, 69}, {74, 71, 72, 74, 79},
        {76, 79, 77, 76, 71}, {72, 76, 81, 79, 76}, {77, 74, 72, 69, 74}, {79, 77, 74, 71, 74},
    };
    const double onsets[] = {0, 1, 1.5, 2, 3};
    const double lengths[] = {1, 0.5, 0.5, 1, 1};
    const double beats = seconds * 84.0 / 60.0;
    const int bars = std::max(1, int(beats / 4) - 1);
    for (int bar = 0; bar < bars; ++bar) {
        const double start = bar * 4.0;
        const int *chord = chords[bar % 8];
        const int lift = (bar / 8) % 2 == 1 ? 12 : 0; // every other round an octave higher
        pedal(messages, start, true);
        pedal(messages, start + 4, false);
        for (int voice = 0; voice < 3; ++voice) {
            note(messages, start, 4, chord[voice], 58 + voice * 4);
        }
        const int tones[] = {chord[2], chord[3], chord[1] + 12, chord[2] + 12,
                             chord[3] + 12, chord[1] + 24, chord[2] + 24, chord[3] + 24};
        for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
            const int step = sixteenth < 8 ? sixteenth : 15 - sixteenth;
            note(messages, start + sixteenth * 0.25, 0.25, tones[step], 48 + (sixteenth % 4 == 0 ? 14 : 0));
        }
        for (int n = 0; n < 5; ++n) {
            note(messages, start + onsets[n], lengths[n], tunes[bar % 8][n] + lift, 84 + (n == 0 ? 10 : 0));
        }
    }
    const double end = bars * 4.0;
    pedal(messages, end, true);
    for (int key : {36, 48, 55, 64, 72, 76}) {
        note(messages, end, 4, key, 70);
    }
    pedal(messages, end + 4.5, false);
    sortInTime(messages);
    return messages;
}

} // namespace

std::vector<std::uint8_t> demoPieceMIDIFile()
{
    return formatZeroFile("Tessaly Morning", composition());
}

std::vector<std::uint8_t> densePassageMIDIFile(double seconds)
{
    return formatZeroFile("Dense passage", densePassage(seconds));
}

std::vector<std::uint8_t> pedalledPieceMIDIFile(double seconds)
{
    return formatZeroFile("Pedalled piece", pedalledPiece(seconds));
}

} // namespace TessalyRender
