/*
 * Checks how the on-screen keyboard turns a touch point into a note and velocity, what it tells
 * its delegate, and what it draws. Touches go through the screen's driver to the keyboard, which
 * updates its lit keys and calls the delegate; the log turns those calls into lines whose order is
 * compared exactly. Keys lit through pressAdded stand for MIDI input. Drawing is checked by
 * counting recorded fills and texts, not by comparing pixels.
 */
#include "TessalyPiano/Controls/SynthKeyboard.hpp"

#include "Platform/UIKit/UIFont.hpp"
#include "tests/TessalyPiano/Controls/ControlTestSupport.hpp"

#include <cmath>

using namespace controls_test;

namespace {
// Writes what the keyboard tells its delegate as "on 62 105" and "off 60".
struct DelegateLog : Tessaly_Piano_AU::SXKeyboardDelegate {
    std::vector<std::string> lines;
    void noteOn(std::uint8_t note, std::uint8_t velocity, int offset) override
    {
        EXPECT_EQ(offset, 0);
        lines.push_back("on " + std::to_string(note) + " " + std::to_string(velocity));
    }
    void noteOff(std::uint8_t note, int offset) override
    {
        EXPECT_EQ(offset, 0);
        lines.push_back("off " + std::to_string(note));
    }
};

// The fixed velocity of 80 is what shows up in the expected lines, as the keyboard starts with the
// fixed velocity setting. The log is kept here as well as given to the keyboard, so that tests can
// read and clear it.
struct Keys {
    Screen s;
    std::shared_ptr<SynthKeyboard> keyboard = s.add<SynthKeyboard>(CGRect::make(0, 0, 1024, 84));
    std::shared_ptr<DelegateLog> log = std::make_shared<DelegateLog>();
    explicit Keys(bool polyphonic = true)
    {
        keyboard->delegate = log;
        keyboard->setPolyphonicMode(polyphonic);
        keyboard->currentVelocity = 80;
    }
};

using Lines = std::vector<std::string>;
// Points of the 1024 × 84 keyboard with first octave 3: C4 (60), D4 (62), E4 (64).
constexpr CGPoint C{30, 70}, D{100, 70}, E{170, 70};
} // namespace

// A white key is 68 wide, so an octave is 7 · 68 = 476. Two octaves take 952 of the 1024 points,
// and the remaining 72 hold one more C. The upper part of an octave is divided into 28 columns of
// 17 points.
TEST(SynthKeyboard, GeometryOfTwoOctaves)
{
    Keys k;
    k.keyboard->computeOctaveSize();
    EXPECT_EQ(k.keyboard->oneOctaveSize.width, 476);
    EXPECT_EQ(k.keyboard->oneOctaveSize.height, 84);
    EXPECT_EQ(k.keyboard->oneOctaveSize.width / 7, 68);
    EXPECT_EQ(k.keyboard->oneOctaveSize.width / 28, 17);
    EXPECT_EQ(k.keyboard->intrinsicContentSize()->width, 1024);
}

// Below 55 % of the height (46.2 of 84) the white key counts, so 100 / 68 gives the second key, D.
// On or above that line the 17-point column decides: 60 / 17 falls in column 3, which is C sharp.
// The extra C at the right has no black key, so x = 1010 gives 84 even near the top. It is 72
// points wide, so 1022 − 952 = 70 already passes 68 and gives 86.
TEST(SynthKeyboard, TouchLocationsGiveNotes)
{
    Keys k; // no drawing yet: the first touch works out the octave size
    struct Case {
        CGPoint p;
        int note;
    } cases[] = {
        {{100, 70}, 62}, {{60, 20}, 61}, {{477, 70}, 72}, {{1010, 20}, 84}, {{1022, 70}, 86},
        {{0.5, 70}, 60}, {{30, 0.55 * 84}, 60}, {{60, 0.55 * 84}, 61}, // exactly on the line: black region
    };
    for (const auto &c : cases) {
        auto n = k.keyboard->noteFromTouchLocation(c.p);
        ASSERT_TRUE(n) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(n->noteNumber, c.note) << c.p.x << ", " << c.p.y;
    }
    // The right edge itself is outside: x must be below 1024.
    EXPECT_FALSE(k.keyboard->noteFromTouchLocation({1024, 40})) << "outside the bounds";
    EXPECT_FALSE(k.keyboard->noteFromTouchLocation({-1, 40}));
}

// The first C is 12 · (octave + 2), so octave 8 starts at 120. The point at x = 500 is 24 points
// into the second octave, on its C, which would be 132 and beyond the MIDI limit of 127.
TEST(SynthKeyboard, NotesAboveMIDIAreNoNotes)
{
    Keys k;
    k.keyboard->setFirstOctave(8); // 12 · 9 + 24 = 132 in the second octave
    EXPECT_TRUE(k.keyboard->noteFromTouchLocation({30, 70})); // 120
    EXPECT_FALSE(k.keyboard->noteFromTouchLocation({500, 70}));
}

TEST(SynthKeyboard, OctaveCountBelowOneCountsAsOne)
{
    for (int n : {0, -3}) {
        Keys k;
        k.keyboard->octaveCount = n;
        k.keyboard->computeOctaveSize();
        // With one octave the width is 1024 − 146 = 878, as 1024 / 7 is an integer division.
        EXPECT_EQ(k.keyboard->oneOctaveSize.width, 1024 - 1024 / 7) << n;
        EXPECT_TRUE(k.keyboard->noteFromTouchLocation({100, 70})) << n;
        // Nothing is compared here; drawing just has to get through with such a count.
        recordDrawing(*k.keyboard);
    }
}

TEST(SynthKeyboard, VelocityByTouchPosition)
{
    struct Case {
        KeyboardVelocitySetting setting;
        CGPoint p;
        int velocity;
    } cases[] = {
        {KeyboardVelocitySetting::normal, {100, 70}, 105},
        {KeyboardVelocitySetting::inverted, {100, 70}, 21},
        {KeyboardVelocitySetting::normal, {60, 20}, 54},
        {KeyboardVelocitySetting::inverted, {60, 20}, 72},
        {KeyboardVelocitySetting::normal, {100, 0}, 1}, // the very top would be 0, a note-off
        {KeyboardVelocitySetting::inverted, {60, 46}, 1},
        {KeyboardVelocitySetting::inverted, {100, 1}, 125},
        {KeyboardVelocitySetting::fixed, {100, 0}, 80},
    };
    for (const auto &c : cases) {
        Keys k;
        k.keyboard->velocitySetting = c.setting;
        auto n = k.keyboard->noteFromTouchLocation(c.p);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->noteVelocity, c.velocity) << int(c.setting) << " at " << c.p.x << ", " << c.p.y;
    }
}

// Follows the floor of 1 all the way to the delegate: a note-on with velocity 0 means note-off in
// MIDI, so the key would stay silent.
TEST(SynthKeyboard, TouchAtTheTopOfAWhiteKeySounds)
{
    Keys k;
    k.keyboard->velocitySetting = KeyboardVelocitySetting::normal;
    k.s.driver.begin({{100, 0}});
    EXPECT_EQ(k.log->lines, Lines({"on 62 1"}));
}

TEST(SynthKeyboard, VelocitySettingFromRawValue)
{
    EXPECT_EQ(keyboardVelocitySetting(2), KeyboardVelocitySetting::inverted);
    EXPECT_EQ(keyboardVelocitySetting(0), KeyboardVelocitySetting::fixed);
    EXPECT_FALSE(keyboardVelocitySetting(3));
    EXPECT_FALSE(keyboardVelocitySetting(-1));
}

// Each case plays on a fresh keyboard and compares every line in order. The order matters in a
// slide: polyphonic mode starts the new note before ending the old one, while mono ends the old
// one first so that two notes never overlap.
TEST(SynthKeyboard, DelegateHearsTouchSequences)
{
    struct Case {
        const char *name;
        bool polyphonic;
        std::function<void(Keys &)> play;
        Lines want;
    } cases[] = {
        {"polyphonic slide", true,
         [](Keys &k) {
             auto t = k.s.driver.begin({C});
             k.s.driver.move(t[0], D);
             k.s.driver.end(t);
         },
         {"on 60 80", "on 62 80", "off 60", "off 62"}},
        {"mono slide", false,
         [](Keys &k) {
             auto t = k.s.driver.begin({C});
             k.s.driver.move(t[0], D);
         },
         {"on 60 80", "off 60", "on 62 80"}},
        {"mono fallback", false,
         [](Keys &k) {
             // The finger on C stays down, so lifting the one on D goes back to C with a new
             // note-on.
             auto c = k.s.driver.begin({C});
             auto d = k.s.driver.begin({D});
             k.s.driver.end(d);
         },
         {"on 60 80", "off 60", "on 62 80", "off 62", "on 60 80"}},
        {"two fingers on one key", true,
         [](Keys &k) {
             // A key already lit is not started again, and it keeps sounding while the second
             // finger is on it.
             auto a = k.s.driver.begin({{20, 70}});
             auto b = k.s.driver.begin({{40, 70}});
             k.s.driver.end(a);
         },
         {"on 60 80"}},
        {"hold", true,
         [](Keys &k) {
             k.keyboard->holdMode = true;
             // In hold a tap leaves its key lit and a second tap on the same key releases it. The
             // bar in the log separates this from what leaving hold mode releases, which is the E
             // still lit.
             k.s.driver.tap(C);
             k.s.driver.tap(E);
             k.s.driver.tap(C);
             k.log->lines.push_back("|");
             k.keyboard->holdMode = false;
             k.keyboard->allNotesOff();
         },
         {"on 60 80", "on 64 80", "off 60", "|", "off 64"}},
        {"MIDI press on a lit key in hold", true,
         [](Keys &k) {
             k.keyboard->holdMode = true;
             k.s.driver.tap(C);
             // In hold a press on a lit key releases it, wherever the press came from, and this
             // release does reach the delegate.
             k.keyboard->pressAdded(60, 127, false);
         },
         {"on 60 80", "off 60"}},
        {"cancel in hold", true,
         [](Keys &k) {
             k.keyboard->holdMode = true;
             k.s.driver.tap(C);
             auto d = k.s.driver.begin({D});
             k.s.driver.cancel(d);
         },
         {"on 60 80", "on 62 80", "off 60"}},
        {"MIDI keys are shown, not reported", true,
         [](Keys &k) {
             k.keyboard->pressAdded(67, 127, false);
             k.keyboard->pressRemoved(67, nullptr, false);
         },
         {}},
    };
    for (const auto &c : cases) {
        Keys k(c.polyphonic);
        c.play(k);
        EXPECT_EQ(k.log->lines, c.want) << c.name;
    }
}

// Both fingers are still down when the mode changes, yet both notes end and no key stays lit. The
// log is cleared first to leave out the two note-ons.
TEST(SynthKeyboard, SwitchingModeReleasesHeldKeys)
{
    Keys k;
    k.s.driver.begin({C, E});
    k.log->lines.clear();
    k.keyboard->setPolyphonicMode(false);
    EXPECT_EQ(k.log->lines, Lines({"off 60", "off 64"}));
    EXPECT_TRUE(k.keyboard->onKeys.empty());
}

TEST(SynthKeyboard, AllNotesOffWithNothingLitOnlyRedraws)
{
    Keys k;
    const int before = k.keyboard->displayRequestCount();
    k.keyboard->allNotesOff();
    EXPECT_TRUE(k.log->lines.empty());
    EXPECT_EQ(k.keyboard->displayRequestCount(), before + 1);
}

namespace {
// Collects the texts in drawing order, which for the key labels runs from left to right.
std::vector<std::string> labels(SynthKeyboard &keyboard)
{
    std::vector<std::string> out;
    for (const auto &r : recordDrawing(keyboard)) {
        if (r.kind == CGDrawKind::text) {
            out.push_back(r.text);
        }
    }
    return out;
}
} // namespace

// Mode 0 draws no labels, 1 labels the Cs and 2 labels every white key: 2 · 7 + 1 = 15 names.
TEST(SynthKeyboard, LabelsByMode)
{
    struct Case {
        int mode;
        std::vector<std::string> want;
    } cases[] = {
        {0, {}},
        {1, {"C3", "C4", "C5"}},
        {2, {"C3", "D3", "E3", "F3", "G3", "A3", "B3", "C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5"}},
    };
    for (const auto &c : cases) {
        Keys k;
        k.keyboard->labelMode = c.mode;
        EXPECT_EQ(labels(*k.keyboard), c.want) << c.mode;
    }
    Keys k;
    EXPECT_EQ(k.keyboard->noteFromTouchLocation({30, 70})->noteNumber, 60) << "C3 labels note 60";
}

TEST(SynthKeyboard, LabelsAreLeftOutWithoutTheFace)
{
    Keys k;
    UIFont::unregisterName("AvenirNextCondensed-Regular");
    const auto texts = labels(*k.keyboard);
    // The name is put back before anything is checked, because the registration is shared with
    // later tests. The last check shows that the labels are back.
    UIFont::registerName("AvenirNextCondensed-Regular", "DejaVu Sans Condensed");
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(labels(*k.keyboard).empty());
}

// The counts follow from the layout. Of 15 white keys one is lit, which leaves 14 white fills. Ten
// black keys are painted as two columns each, 20 fills, and the lit C sharp takes 2 of them, which
// leaves 18.
TEST(SynthKeyboard, LitKeysAndDarkModeColours)
{
    Keys k;
    k.keyboard->pressAdded(60, 100, false);
    k.keyboard->pressAdded(61, 100, false);
    const auto records = recordDrawing(*k.keyboard);
    auto filledWith = [&](const CGColor &c) {
        return std::count_if(records.begin(), records.end(), [&](const CGDrawRecord &r) {
            return r.kind == CGDrawKind::fill && sameColor(r.color, c);
        });
    };
    EXPECT_EQ(filledWith(k.keyboard->keyOnUserColor.cgColor()), 1);
    EXPECT_EQ(filledWith(CGColor{0.4599763751029968, 0.4606163501739502, 0.47959840297698975, 1}), 2) << "C# lit, both of its columns";
    EXPECT_EQ(filledWith(UIColor::white().cgColor()), 14);
    EXPECT_EQ(filledWith(rgb(17, 17, 17)), 18);
    snapshot(*k.keyboard, "SynthKeyboard");
    k.keyboard->darkMode = true;
    const auto dark = recordDrawing(*k.keyboard);
    EXPECT_TRUE(std::any_of(dark.begin(), dark.end(), [](const CGDrawRecord &r) { return sameColor(r.color, rgb(34, 34, 34)); }));
    EXPECT_TRUE(sameColor(k.keyboard->blackKeyOff.cgColor(), rgb(75, 75, 80)));
    snapshot(*k.keyboard, "SynthKeyboard-dark");
}
