/*
 * Plays a two-octave keyboard with simulated touches and checks the notes it reports, the keys it
 * holds and the redraws it asks for. KeyboardScreen shows the keyboard with NoteLog as its
 * delegate, which writes note-ons and note-offs to one list so that their order can be compared.
 * The keyboard keeps two sets that the tests follow separately: the keys now on, and the keys
 * turned on from code. Polyphonic and monophonic mode differ in the order of press and release and
 * in what happens to keys already held.
 */
#include "../Controls/KitTestSupport.hpp"

#include "SonorixUI/Keyboard/SXKeyboardView.hpp"

#include <string>
#include <vector>

namespace {

struct NoteLog : SonorixUI::SXKeyboardDelegate {
    std::vector<std::string> calls;
    void noteOn(std::uint8_t note) override { calls.push_back("on " + std::to_string(note)); }
    void noteOff(std::uint8_t note) override { calls.push_back("off " + std::to_string(note)); }
};

using Calls = std::vector<std::string>;

// Points of the default 1024 × 84 keyboard (octave 476 wide, white keys 68, black zone to 46.2).
constexpr CGPoint c72{10, 80}, d74{100, 80}, e76{147, 80};

struct KeyboardScreen : KitScreen {
    std::shared_ptr<SXKeyboardView> keyboard;
    std::shared_ptr<NoteLog> log = std::make_shared<NoteLog>();
    explicit KeyboardScreen(bool polyphonic = false)
    {
        // Wide enough to hold all 1024 points of the keyboard.
        window->setFrame(CGRect::make(0, 0, 1100, 300));
        keyboard = show(SXKeyboardView::make(1024, 84, 4, 2, polyphonic));
        keyboard->setDelegate(log);
        recordDrawing(*keyboard);
    }
};

} // namespace

TEST(SXKeyboardView, OctaveRuleAndHitTest)
{
    KeyboardScreen s;
    EXPECT_EQ(s.keyboard->oneOctaveSize(), (CGSize{476, 84}));
    EXPECT_TRUE(s.keyboard->isMultipleTouchEnabled());
    // The black zone includes y 46.2; at y 50 the same x gives C again. 951 − 476 = 475 falls in
    // the seventh white key of the second octave, 84 + 11 = 95. Beyond 2 · 476 = 952 lies the
    // closing C, 96, which has no black key, so y 30 gives 96 there too.
    struct Case {
        CGPoint p;
        int note;
    } cases[] = {
        {{10, 80}, 72},  {{60, 30}, 73},   {{60, 46.2}, 73}, {{60, 50}, 72},  {{100, 50}, 74},
        {{0.5, 80}, 72}, {{1020, 30}, 96}, {{1023, 70}, 96}, {{960, 30}, 96}, {{951, 80}, 95},
    };
    for (const auto &c : cases) {
        auto note = s.keyboard->noteFromTouchLocation(c.p);
        ASSERT_TRUE(note) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(*note, c.note) << c.p.x << ", " << c.p.y;
    }
    // The right edge itself is outside, so x 1023 hits a key and 1024 does not.
    EXPECT_FALSE(s.keyboard->noteFromTouchLocation({1024, 40})) << "outside the bounds";
    EXPECT_FALSE(s.keyboard->noteFromTouchLocation({10, -1}));
}

TEST(SXKeyboardView, ChoicesOutsideTheModel)
{
    KitScreen s;
    // A hit test before any drawing sizes the octave from the frame first.
    auto framed = UIView::make<SXKeyboardView>(CGRect::make(0, 0, 1024, 84));
    EXPECT_EQ(framed->oneOctaveSize(), (CGSize{0, 0}));
    // The zero size has to be read before this call replaces it. The result, 72 + 2, shows that
    // the first octave defaults to 4.
    EXPECT_EQ(framed->noteFromTouchLocation({100, 50}), std::optional<std::uint8_t>(74));
    EXPECT_EQ(framed->oneOctaveSize(), (CGSize{476, 84}));

    // No octaves count as one: 1024 − 146 = 878 wide, the closing C at 24 + 4·12 + 12.
    auto none = SXKeyboardView::make(1024, 84, 4, 0, false);
    EXPECT_EQ(none->oneOctaveSize(), (CGSize{878, 84}));
    EXPECT_EQ(none->noteFromTouchLocation({1000, 80}), std::optional<std::uint8_t>(84));

    // Octave 9 starts at note 132: no MIDI note.
    auto high = SXKeyboardView::make(1024, 84, 8, 2, false);
    EXPECT_EQ(high->noteFromTouchLocation({10, 80}), std::optional<std::uint8_t>(120));
    EXPECT_FALSE(high->noteFromTouchLocation({500, 80}));
    // The first C would be 24 − 3 · 12 = −12, which eight unsigned bits would turn into 244, so
    // the result has to be empty.
    auto low = SXKeyboardView::make(1024, 84, -3, 2, false);
    EXPECT_FALSE(low->noteFromTouchLocation({10, 80})) << "a negative note is none";
}

TEST(SXKeyboardView, MonophonicFallsBackToTheHighestTouchedKey)
{
    KeyboardScreen s;
    auto first = s.driver.begin({c72});
    EXPECT_EQ(s.log->calls, (Calls{"on 72"}));
    // In monophonic mode the old note goes off before the new one comes on, both here and when the
    // fallback returns to C.
    auto second = s.driver.begin({e76});
    EXPECT_EQ(s.log->calls, (Calls{"on 72", "off 72", "on 76"}));
    s.log->calls.clear();
    s.driver.end(second);
    EXPECT_EQ(s.log->calls, (Calls{"off 76", "on 72"}));
    s.driver.end(first);
    EXPECT_EQ(s.log->calls, (Calls{"off 76", "on 72", "off 72"}));
    EXPECT_TRUE(s.keyboard->onKeys().empty());
}

TEST(SXKeyboardView, PolyphonicMovePressesAndTheCleanUpReleases)
{
    KeyboardScreen s(true);
    auto ids = s.driver.begin({c72, e76});
    EXPECT_EQ(s.log->calls, (Calls{"on 72", "on 76"}));
    s.log->calls.clear();
    // The new key goes on first and the old one is released afterwards, the reverse of the
    // monophonic order.
    s.driver.move(ids[0], d74);
    EXPECT_EQ(s.log->calls, (Calls{"on 74", "off 72"}));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{74, 76}));
}

TEST(SXKeyboardView, SlidingOffReleasesWithoutARedraw)
{
    KeyboardScreen s(true);
    auto id = s.driver.begin({c72});
    const int redraws = s.keyboard->displayRequestCount();
    // y 200 is below the 84-point keyboard, so the touch no longer has a note.
    s.driver.move(id[0], {10, 200});
    EXPECT_EQ(s.log->calls, (Calls{"on 72", "off 72"}));
    EXPECT_EQ(s.keyboard->displayRequestCount(), redraws);
}

TEST(SXKeyboardView, TwoFingersOnOneKeyReleaseWithTheSecond)
{
    KeyboardScreen s;
    // Both points lie on C, so the second finger adds no second note-on.
    auto ids = s.driver.begin({c72, {12, 70}});
    EXPECT_EQ(s.log->calls, (Calls{"on 72"}));
    s.driver.end({ids[0]});
    EXPECT_EQ(s.log->calls, (Calls{"on 72"}));
    s.driver.end({ids[1]});
    EXPECT_EQ(s.log->calls, (Calls{"on 72", "off 72"}));
}

TEST(SXKeyboardView, ProgrammaticNotesAndModeChanges)
{
    KeyboardScreen poly(true);
    // A note set from code joins onKeys without a call to the delegate.
    poly.keyboard->programmaticNoteOn(74);
    EXPECT_TRUE(poly.log->calls.empty());
    EXPECT_TRUE(poly.keyboard->onKeys().contains(74));
    poly.driver.tap(c72);
    EXPECT_EQ(poly.log->calls, (Calls{"on 72", "off 72"}));
    EXPECT_TRUE(poly.keyboard->onKeys().contains(74)) << "the clean-up skips keys held from code";

    KeyboardScreen mono;
    mono.keyboard->programmaticNoteOn(74);
    // The touch takes 74 out of onKeys and reports its release although no note-on was reported
    // for it; the programmatic set keeps it.
    mono.driver.begin({c72});
    EXPECT_EQ(mono.log->calls, (Calls{"off 74", "on 72"}));
    EXPECT_FALSE(mono.keyboard->onKeys().contains(74));
    EXPECT_TRUE(mono.keyboard->programmaticOnKeys().contains(74));

    // The same value still releases every held key, in ascending order.
    mono.keyboard->programmaticNoteOn(60);
    mono.log->calls.clear();
    const int redraws = mono.keyboard->displayRequestCount();
    // 60 and 72 are held at this point. The call empties onKeys and asks for one redraw, but
    // leaves the programmatic set as it was.
    mono.keyboard->setPolyphonicMode(false);
    EXPECT_EQ(mono.log->calls, (Calls{"off 60", "off 72"}));
    EXPECT_TRUE(mono.keyboard->onKeys().empty());
    EXPECT_EQ(mono.keyboard->programmaticOnKeys(), (std::set<std::uint8_t>{60, 74}));
    EXPECT_EQ(mono.keyboard->displayRequestCount(), redraws + 1);

    mono.keyboard->programmaticNoteOff(74);
    EXPECT_EQ(mono.keyboard->programmaticOnKeys(), (std::set<std::uint8_t>{60}));
}

TEST(SXKeyboardView, ATouchWithoutAnEventPressesAndReleasesAtOnce)
{
    KeyboardScreen s;
    // With a null event the keyboard has no list of fingers still down, so the clean-up releases C
    // right after the press.
    s.keyboard->touchesBegan(UITouchSet{UITouch::make(s.keyboard, c72)}, nullptr);
    EXPECT_EQ(s.log->calls, (Calls{"on 72", "off 72"}));
}

TEST(SXKeyboardView, CancelOnlyCleansUpAndLeavesNoKeyStuck)
{
    KeyboardScreen s(true);
    auto ids = s.driver.begin({c72, e76});
    const int redraws = s.keyboard->displayRequestCount();
    s.driver.cancel({ids[0]});
    EXPECT_EQ(s.log->calls, (Calls{"on 72", "on 76", "off 72"}));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{76})) << "the other finger still holds its key";
    EXPECT_EQ(s.keyboard->displayRequestCount(), redraws);
}

TEST(SXKeyboardView, HeldKeysAreDrawnInTheOnColour)
{
    KeyboardScreen s;
    // Set from code, so the keys are on while the view is drawn without any finger involved.
    s.keyboard->programmaticNoteOn(72);
    s.keyboard->programmaticNoteOn(73);
    const auto records = recordDrawing(*s.keyboard);
    const CGColor on = s.keyboard->keyOnColor().cgColor();
    int onFills = 0, clearColumns = 0;
    for (const auto &r : records) {
        if (r.kind != CGDrawKind::fill) {
            continue;
        }
        if (r.color == on) {
            ++onFills;
            // C's key (x 1…68) or C♯'s two columns (x 52…86), in pixels at scale 2.
            EXPECT_GE(r.deviceBounds.minX(), 2 - 1e-6);
            EXPECT_LE(r.deviceBounds.maxX(), 172 + 1e-6);
        }
        clearColumns += r.color.alpha == 0 ? 1 : 0;
    }
    EXPECT_EQ(onFills, 3) << "C, and C♯ in two columns";
    EXPECT_EQ(clearColumns, 2 * 18) << "the columns over white keys of both octaves";
    writeSnapshot(*s.keyboard, "keyboard");
}
