/*
 * Draws a piano keyboard and turns touches into note-on and note-off calls to the delegate.
 * Drawing and hit testing share one geometry, the size of an octave, and the same note tables, so
 * a touch finds the key that is drawn under it. Touch handlers press and release through
 * pressAdded and pressRemoved, then call verifyTouches to release keys that no finger holds.
 * onKeys is the set of lit keys; programmaticOnKeys marks those held from code, which
 * verifyTouches spares.
 */
#include "SonorixUI/Keyboard/SXKeyboardView.hpp"

#include "Platform/UIKit/UIGraphics.hpp"
#include "SonorixUI/Controls/SXPropertyControl.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
/// Toward zero, held inside the 64-bit range (NaN gives 0) so that no frame is undefined.
std::int64_t truncated(double v)
{
    // std::clamp passes NaN through, and casting NaN to an integer is undefined, so it is caught
    // first.
    if (std::isnan(v)) {
        return 0;
    }
    // Just below 2^63, about 9.22e18, so the cast cannot overflow.
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(v, -limit, limit));
}
} // namespace

const std::vector<std::string> &SXKeyboardView::naturalNotes()
{
    static const std::vector<std::string> names{"C", "D", "E", "F", "G", "A", "B"};
    return names;
}

const std::vector<std::string> &SXKeyboardView::notesWithSharps()
{
    static const std::vector<std::string> names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

std::shared_ptr<SXKeyboardView> SXKeyboardView::make(int width, int height, int firstOctave, int octaveCount,
                                                     bool polyphonic)
{
    auto view = std::make_shared<SXKeyboardView>();
    // The octave count must be set before octaveSize is called below, since the size is derived
    // from it.
    view->setOctaveCount(octaveCount);
    view->setFirstOctave(firstOctave);
    view->initWithFrame(CGRect::make(0, 0, width, height));
    view->setOneOctaveSize(view->octaveSize(width, height));
    view->polyphonicMode_ = polyphonic;
    return view;
}

void SXKeyboardView::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    setMultipleTouchEnabled(true);
}

void SXKeyboardView::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    setMultipleTouchEnabled(true);
}

void SXKeyboardView::prepareForInterfaceBuilder()
{
    UIView::prepareForInterfaceBuilder();
    resizeOctaveFromFrame();
    setContentMode(UIViewContentMode::redraw);
    setClipsToBounds(true);
}

CGSize SXKeyboardView::octaveSize(CGFloat width, CGFloat height) const
{
    // Whole-number division throughout. Width 1024 with 2 octaves gives 512 - 1024 / 28 = 512 - 36
    // = 476, so a white key is 68 wide and 15 of them take 1020.
    const std::int64_t W = truncated(width), H = truncated(height), n = octaves();
    // Room is left after the last octave for the closing C.
    return {static_cast<CGFloat>(W / n - W / (7 * n * n)), static_cast<CGFloat>(H)};
}

void SXKeyboardView::resizeOctaveFromFrame()
{
    setOneOctaveSize(octaveSize(frame().width(), frame().height()));
}

std::optional<std::uint8_t> SXKeyboardView::noteOf(int octaveNumber, int semitone) const
{
    // Computed in 64 bits so that a huge octave number cannot overflow before the range check.
    // First octave 4, octave index 0 and semitone 0 give 4 * 12 + 24 = 72.
    const std::int64_t note =
        (static_cast<std::int64_t>(firstOctave()) + octaveNumber) * 12 + semitone + baseMIDINote;
    if (note < 0 || note > 127) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(note);
}

void SXKeyboardView::insertOn(std::uint8_t note)
{
    // Changes a copy and stores it through the setter, so a subclass that overrides the property
    // sees each change.
    auto keys = onKeys();
    keys.insert(note);
    setOnKeys(std::move(keys));
}

void SXKeyboardView::eraseOn(std::uint8_t note)
{
    auto keys = onKeys();
    keys.erase(note);
    setOnKeys(std::move(keys));
}

void SXKeyboardView::setPolyphonicMode(bool on)
{
    polyphonicMode_ = on;
    // A copy, so a delegate that changes the key set during noteOff does not disturb the loop.
    const auto held = onKeys();
    auto d = delegate();
    for (auto note : held) {
        if (d) {
            d->noteOff(note);
        }
    }
    setOnKeys({});
    setNeedsDisplay();
}

void SXKeyboardView::programmaticNoteOn(std::uint8_t note)
{
    // The note goes into both sets: onKeys lights it, and programmaticOnKeys keeps verifyTouches
    // from releasing it when no finger is on it.
    auto keys = programmaticOnKeys();
    keys.insert(note);
    setProgrammaticOnKeys(std::move(keys));
    insertOn(note);
    setNeedsDisplay();
}

void SXKeyboardView::programmaticNoteOff(std::uint8_t note)
{
    auto keys = programmaticOnKeys();
    keys.erase(note);
    setProgrammaticOnKeys(std::move(keys));
    eraseOn(note);
    setNeedsDisplay();
}

// MARK: Drawing

void SXKeyboardView::draw(const CGRect &)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        SXLogNoGraphicsContext();
        return;
    }
    resizeOctaveFromFrame();
    const int n = octaves();
    for (int o = 0; o < n; ++o) {
        drawOctaveCanvas(o);
    }
    const CGFloat w = oneOctaveSize().width, h = oneOctaveSize().height;
    const CGFloat W = static_cast<CGFloat>(truncated(frame().width()));
    // For width 1024 and 2 octaves of 476 this is 1024 - 68 * 13 - 1 = 139. Starting at 952 it
    // reaches past the right edge, so the closing C fills all that is left.
    const CGFloat tail = W - (w / 7) * (7 * n - 1) - 1;
    ctx->setFillColor(UIColor::black().cgColor());
    ctx->fill(CGRect::make(w * n, 0, tail, h));
    // Key 0 of octave index n, one past the last whole octave, is the closing C.
    ctx->setFillColor(whiteKeyColor(0, n).cgColor());
    ctx->fill(CGRect::make(w * n + xOffset(), 1, tail, h - 2));
}

void SXKeyboardView::drawOctaveCanvas(int o)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        SXLogNoGraphicsContext();
        return;
    }
    resizeOctaveFromFrame();
    const CGFloat w = oneOctaveSize().width, h = oneOctaveSize().height, x0 = xOffset();
    ctx->setFillColor(UIColor::black().cgColor());
    ctx->fill(CGRect::make(o * w, 0, w, h));
    for (int i = 0; i < 7; ++i) {
        ctx->setFillColor(whiteKeyColor(i, o).cgColor());
        // One point narrower than its share, so the black background shows as a line between keys.
        ctx->fill(CGRect::make(o * w + x0 + i * (w / 7), 1, w / 7 - 1, h - 2));
    }
    // The upper part is cut into 28 slices, four to a white key. Slices 3 and 4 are C#, which
    // therefore straddles the border between C and D.
    for (int k = 0; k < 28; ++k) {
        ctx->setFillColor(topKeyColor(k, o).cgColor());
        ctx->fill(CGRect::make(k * (w / 28) + x0 + o * w, 1, w / 28, h * topKeyHeightRatio()));
    }
}

UIColor SXKeyboardView::whiteKeyColor(int n, int octaveNumber)
{
    const auto note = noteOf(octaveNumber, whiteKeyNotes[static_cast<std::size_t>(std::clamp(n, 0, 6))]);
    return note && holds(*note) ? keyOnColor() : whiteKeyOff();
}

UIColor SXKeyboardView::topKeyColor(int n, int octaveNumber)
{
    const int s = topKeyNotes[static_cast<std::size_t>(std::clamp(n, 0, 27))];
    if (notesWithSharps()[static_cast<std::size_t>(s)].find('#') == std::string::npos) {
        return UIColor(1, 1, 1, 0); // over a white key, which shows through
    }
    const auto note = noteOf(octaveNumber, s);
    return note && holds(*note) ? keyOnColor() : blackKeyOff();
}

// MARK: Hit testing

std::optional<std::uint8_t> SXKeyboardView::noteFromTouchLocation(CGPoint p)
{
    if (!bounds().contains(p)) {
        return std::nullopt;
    }
    if (oneOctaveSize().width <= 0) {
        resizeOctaveFromFrame(); // not drawn yet
    }
    const CGFloat w = oneOctaveSize().width, h = oneOctaveSize().height;
    // Written as a negation so that a NaN width is refused as well as zero.
    if (!(w > 0)) {
        return std::nullopt;
    }
    const int n = octaves();
    const CGFloat dx = p.x - xOffset();
    // Touches left of the offset fall into the first octave and those beyond the last into n. With
    // octaves 476 wide and 2 of them, dx = 952 gives 2, the closing C.
    const auto o = std::clamp<std::int64_t>(truncated(dx / w), 0, n);
    if (o == n) {
        return noteOf(n, 0); // the closing C, all of it
    }
    int s;
    // Below the black keys only the seven white ones count; above, the slice decides. With an
    // octave of 476 a slice is 17 wide, so dx = 60 is slice 3, C# near the top but C lower down.
    if (p.y > h * topKeyHeightRatio()) {
        const auto c = std::clamp<std::int64_t>(truncated((dx - w * o) / (w / 7)), 0, 6);
        s = whiteKeyNotes[static_cast<std::size_t>(c)];
    } else {
        const auto c = std::clamp<std::int64_t>(truncated((dx - w * o) / (w / 28)), 0, 27);
        s = topKeyNotes[static_cast<std::size_t>(c)];
    }
    return noteOf(static_cast<int>(o), s);
}

std::vector<std::uint8_t> SXKeyboardView::notesFromTouches(const UITouchSet &touches)
{
    std::vector<std::uint8_t> notes;
    for (const auto &t : touches) {
        if (auto note = noteFromTouchLocation(t->location(this))) {
            notes.push_back(*note);
        }
    }
    return notes;
}

// MARK: Pressing and releasing

void SXKeyboardView::pressAdded(std::uint8_t note)
{
    auto d = delegate();
    if (!polyphonicMode()) {
        // Walks a copy because eraseOn changes the set, and checks holds again in case the
        // delegate released the key meanwhile. The old notes go off before the new one comes on.
        for (auto key : std::set(onKeys())) {
            if (key != note && holds(key)) {
                eraseOn(key);
                if (d) {
                    d->noteOff(key);
                }
            }
        }
    }
    // A key already on sends no second noteOn.
    if (!holds(note)) {
        insertOn(note);
        if (d) {
            d->noteOn(note);
        }
    }
}

void SXKeyboardView::pressRemoved(std::uint8_t note, const UITouchSet *touches)
{
    if (!holds(note)) {
        return;
    }
    eraseOn(note);
    if (auto d = delegate()) {
        d->noteOff(note);
    }
    if (!polyphonicMode()) {
        auto remaining = touches ? notesFromTouches(*touches) : std::vector<std::uint8_t>{};
        // The lifted finger may still be among the touches, so its note is taken out before the
        // highest remaining one is chosen.
        std::erase(remaining, note);
        if (!remaining.empty()) {
            pressAdded(*std::max_element(remaining.begin(), remaining.end()));
        }
    }
}

void SXKeyboardView::verifyTouches(const UITouchSet *touches)
{
    // Null touches count as no fingers at all, which releases every key not held from code.
    const auto touched = touches ? notesFromTouches(*touches) : std::vector<std::uint8_t>{};
    auto d = delegate();
    for (auto key : std::set(onKeys())) {
        const bool underFinger = std::find(touched.begin(), touched.end(), key) != touched.end();
        if (!underFinger && !programmaticOnKeys().contains(key) && holds(key)) {
            eraseOn(key);
            if (d) {
                d->noteOff(key);
            }
        }
    }
}

void SXKeyboardView::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    for (auto note : notesFromTouches(touches)) {
        pressAdded(note);
    }
    verifyTouches(event ? &event->allTouches() : nullptr);
    setNeedsDisplay();
}

void SXKeyboardView::touchesMoved(const UITouchSet &touches, const UIEvent *event)
{
    for (const auto &t : touches) {
        const auto note = noteFromTouchLocation(t->location(this));
        if (!note) {
            continue;
        }
        const auto previous = noteFromTouchLocation(t->previousLocation(this));
        // A finger moving within one key does not press it again. Sliding from C to D presses D;
        // in polyphonic mode C is then released by verifyTouches below.
        if (!previous || *previous != *note) {
            pressAdded(*note);
            setNeedsDisplay();
        }
    }
    verifyTouches(event ? &event->allTouches() : nullptr);
}

void SXKeyboardView::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    for (const auto &t : touches) {
        const auto note = noteFromTouchLocation(t->location(this));
        if (!note || !event) {
            continue;
        }
        // With two fingers on one key, lifting the first must not silence it; the note ends only
        // when no other touch lies on the same key.
        bool stillHeld = false;
        for (const auto &other : event->allTouches()) {
            if (other != t && noteFromTouchLocation(other->location(this)) == note) {
                stillHeld = true;
            }
        }
        if (!stillHeld) {
            pressRemoved(*note, &event->allTouches());
        }
    }
    verifyTouches(event ? &event->allTouches() : nullptr);
    setNeedsDisplay();
}

void SXKeyboardView::touchesCancelled(const UITouchSet &touches, const UIEvent *event)
{
    // The cancelled touches are among the event's but no longer hold a key: left in, their
    // keys would stay on with no finger to release them.
    UITouchSet remaining;
    if (event) {
        for (const auto &t : event->allTouches()) {
            if (!touches.contains(t)) {
                remaining.insert(t);
            }
        }
    }
    verifyTouches(event ? &remaining : nullptr);
}
