/*
 * Draws a piano keyboard and turns touches into note-on and note-off calls to a weakly held
 * delegate. Locations become notes in noteFromTouchLocation; pressAdded and pressRemoved then
 * update onKeys, the set of notes that are down, which drawing reads to colour the keys.
 * touchedNotes separately records notes started by fingers, and verifyTouches releases those that
 * no finger covers any more. Drawing and hit-testing share one geometry, 7 white columns and 28
 * upper columns per octave, so a change to one needs the same change in the other.
 */
#include "TessalyPiano/Controls/SynthKeyboard.hpp"

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UITouch.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

std::optional<KeyboardVelocitySetting> keyboardVelocitySetting(int raw)
{
    // Tested before the cast, so a number outside the range gives none instead of a value with no
    // enumerator.
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<KeyboardVelocitySetting>(raw);
}

namespace {
const UIColor darkKeyOn{0.4599763751029968, 0.4606163501739502, 0.47959840297698975, 1};
UIColor rgb(double r, double g, double b) { return {r / 255, g / 255, b / 255, 1}; }
} // namespace

std::shared_ptr<SynthKeyboard> SynthKeyboard::make(int width, int height, int firstOctave, int octaveCount, bool)
{
    auto k = std::make_shared<SynthKeyboard>();
    k->octaveCount = octaveCount;
    k->firstOctave_ = firstOctave;
    k->initWithFrame(CGRect::make(0, 0, width, height));
    // Has to follow initWithFrame, since it reads the bounds set there.
    k->computeOctaveSize();
    k->setNeedsDisplay();
    return k;
}

void SynthKeyboard::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    setMultipleTouchEnabled(true);
}

void SynthKeyboard::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    setMultipleTouchEnabled(true);
}

void SynthKeyboard::prepareForInterfaceBuilder()
{
    computeOctaveSize();
    setContentMode(UIViewContentMode::redraw);
    setClipsToBounds(true);
}

void SynthKeyboard::setFirstOctave(int octave)
{
    firstOctave_ = octave;
    setNeedsDisplay();
}

void SynthKeyboard::setPolyphonicMode(bool on)
{
    polyphonicMode_ = on;
    // Releasing everything means that single-note playing never starts with several keys down.
    allNotesOff();
}

void SynthKeyboard::computeOctaveSize()
{
    const long w = long(bounds().width()), h = long(bounds().height()), n = octaves();
    // The subtracted part leaves room for one closing key after the last octave. The divisions are
    // on whole numbers: 700 points and 2 octaves give 350 - 25 = 325, so 50 points remain beside
    // keys about 46 wide.
    oneOctaveSize = {CGFloat(w / n - w / (7 * n * n)), CGFloat(h)};
}

void SynthKeyboard::draw(const CGRect &)
{
    // Measured again on each drawing, so a resized view also gets matching hit-testing, which
    // reuses this size.
    computeOctaveSize();
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        return;
    }
    const int n = octaves();
    for (int k = 0; k < n; ++k) {
        drawOctaveCanvas(k);
    }
    const CGFloat ow = oneOctaveSize.width, oh = oneOctaveSize.height;
    // Runs from the left edge of the last octave's seventh white key to the right edge, less 1,
    // which is about two keys; the closing key therefore takes half. With 700 points and 2
    // octaves, r is about 95.4 and the key about 47.7 wide.
    const CGFloat r = CGFloat(long(bounds().width())) - (ow / 7) * (7 * n - 1) - 1;
    ctx->setFillColor(UIColor::black().cgColor());
    ctx->fill(CGRect::make(ow * n, 0, r, oh));
    const CGRect key = CGRect::make(ow * n + xOffset, 1, r / 2, oh - 2);
    whiteKeyColor(0, n).setFill();
    UIBezierPath::roundedRect(key, {UIRectCorner::bottomLeft | UIRectCorner::bottomRight}, {5, 5}).fill();
    addLabels(0, n, key);
}

void SynthKeyboard::drawOctaveCanvas(int k)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        return;
    }
    const CGFloat ow = oneOctaveSize.width, oh = oneOctaveSize.height;
    ctx->setFillColor(UIColor::black().cgColor());
    // The black ground shows through as the lines between the white keys, each of which is drawn 1
    // point narrower than its column.
    ctx->fill(CGRect::make(k * ow, 0, ow, oh));
    for (int i = 0; i < 7; ++i) {
        const CGRect key = CGRect::make(k * ow + xOffset + (ow / 7) * i, 1, ow / 7 - 1, oh - 2);
        whiteKeyColor(i, k).setFill();
        UIBezierPath::roundedRect(key, {UIRectCorner::bottomLeft | UIRectCorner::bottomRight}, {5, 5}).fill();
        addLabels(i, k, key);
    }
    // Painted after the white keys so that the black ones lie on top. Each column is a quarter of
    // a white key wide, and is widened by topKeyWidthIncrease, half of it to each side.
    for (int j = 0; j < 28; ++j) {
        const CGRect key = CGRect::make(k * ow + xOffset + (ow / 28) * j - topKeyWidthIncrease / 2, 1,
                                        ow / 28 + topKeyWidthIncrease, oh * topKeyHeightRatio);
        const UIColor c = topKeyColor(j, k);
        if (c.alpha() == 0) {
            continue; // a natural note's column paints nothing
        }
        c.setFill();
        UIBezierPath::roundedRect(key, {UIRectCorner::bottomLeft | UIRectCorner::bottomRight}, {3, 3}).fill();
    }
}

void SynthKeyboard::addLabels(int i, int octaveNumber, const CGRect &rect)
{
    // Mode 2 labels each white key, mode 1 only the first of an octave, and other modes none.
    if (!(labelMode == 2 || (labelMode == 1 && i == 0))) {
        return;
    }
    CGContext *ctx = UIGraphicsGetCurrentContext();
    auto font = UIFont::named("AvenirNextCondensed-Regular", 14);
    if (!ctx || !font) {
        return; // without the face the keys go unlabelled
    }
    const std::string text = std::string(naturalNotes[std::size_t(i)]) + std::to_string(octaveNumber + firstOctave_);
    const UIColor colour = darkMode ? UIColor(0.6, 1) : UIColor(0.5098039507865906, 0.5098039507865906, 0.529411792755127, 1);
    const NSStringAttributes attributes{font, colour, NSParagraphStyle{NSTextAlignment::center}};
    // Measured with practically unlimited height, so that the text can be placed with its lower
    // edge 6 points above the key's.
    const CGFloat h = boundingRect(text, {rect.width(), 1e9}, {NSStringDrawingOptions::usesLineFragmentOrigin}, attributes)
                          .height();
    // The saved state confines the clip to this key; without the restore the keys drawn next would
    // be cut off by it.
    ctx->saveGState();
    ctx->clip(rect);
    ::draw(text, CGRect::make(rect.minX(), rect.minY() + rect.height() - h - 6, rect.width(), h), attributes);
    ctx->restoreGState();
}

UIColor SynthKeyboard::whiteKeyColor(int i, int k)
{
    // keyOnColor is shared with topKeyColor, which may give it another colour, so each of the two
    // sets it before reading it.
    if (darkMode) {
        whiteKeyOff = rgb(34, 34, 34);
        keyOnColor = darkKeyOn;
    } else {
        whiteKeyOff = UIColor::white();
        keyOnColor = keyOnUserColor;
    }
    const int note = 12 * (k + firstOctave_) + whiteKeyNotes[std::size_t(i)] + baseMIDINote;
    // The range is tested before narrowing to eight bits; otherwise 256 would wrap to 0 and show
    // the state of the wrong note.
    return note >= 0 && note <= 255 && onKeys.count(std::uint8_t(note)) ? keyOnColor : whiteKeyOff;
}

UIColor SynthKeyboard::topKeyColor(int j, int k)
{
    blackKeyOff = darkMode ? rgb(75, 75, 80) : rgb(17, 17, 17);
    keyOnColor = darkKeyOn;
    const int offset = topKeyNotes[std::size_t(j)];
    if (std::string_view(notesWithSharps[std::size_t(offset)]).find('#') == std::string_view::npos) {
        // Full transparency tells drawOctaveCanvas to skip the column, which leaves the white key
        // visible.
        return UIColor(1, 0);
    }
    const int note = 12 * (k + firstOctave_) + offset + baseMIDINote;
    return note >= 0 && note <= 255 && onKeys.count(std::uint8_t(note)) ? keyOnColor : blackKeyOff;
}

std::vector<NoteData> SynthKeyboard::notesFromTouches(const UITouchSet &touches)
{
    std::vector<NoteData> out;
    for (const auto &t : touches) {
        if (auto n = noteFromTouchLocation(t->location(this))) {
            out.push_back(*n);
        }
    }
    return out;
}

std::optional<NoteData> SynthKeyboard::noteFromTouchLocation(CGPoint p)
{
    if (!bounds().contains(p)) {
        return std::nullopt;
    }
    if (oneOctaveSize.width <= 0) {
        computeOctaveSize(); // a touch before the first drawing
    }
    const CGFloat ow = oneOctaveSize.width, oh = oneOctaveSize.height;
    if (ow <= 0) {
        return std::nullopt;
    }
    // The keys are drawn shifted by xOffset, so the shift is undone before dividing into octaves.
    // With octaves 325 wide and no offset, x = 400 falls in octave 1, 75 points in: white index 1
    // in the lower part, column 6 in the upper part.
    const CGFloat rx = p.x - xOffset;
    const long octave = long(rx / ow);
    const CGFloat within = rx - ow * octave;
    int offset;
    if (p.y > oh * topKeyHeightRatio) {
        // The clamp keeps the table index valid for a touch left of xOffset, where within is
        // negative, and for rounding at an octave's right edge.
        const long index = std::clamp(long(within / (ow / 7)), 0L, 6L);
        offset = whiteKeyNotes[std::size_t(index)];
    } else {
        const long index = std::clamp(long(within / (ow / 28)), 0L, 27L);
        offset = topKeyNotes[std::size_t(index)];
    }
    long note = 12 * (octave + firstOctave_) + offset + baseMIDINote;
    // The closing key is drawn without a black key, so a hit one semitone above it is brought back
    // down.
    if (note == 12 * (octaveCount + firstOctave_) + 25) {
        note -= 1; // the upper part of the final C
    }
    // MIDI note numbers end at 127, so keys drawn beyond that stay silent.
    if (note < 0 || note > 127) {
        return std::nullopt;
    }
    const std::uint8_t v = velocitySetting == KeyboardVelocitySetting::fixed ? currentVelocity : velocity(int(note), p.y);
    // A velocity of 0 would be a note-off: a touch always sounds.
    return NoteData{std::uint8_t(note), std::max<std::uint8_t>(v, 1)};
}

std::uint8_t SynthKeyboard::velocity(int note, CGFloat y) const
{
    const bool white = std::find(whiteKeyNotes.begin(), whiteKeyNotes.end(), note % 12) != whiteKeyNotes.end();
    // A black key is measured against its own shorter length, so both kinds of key cover the full
    // velocity range.
    const CGFloat d = white ? y / bounds().height() : y / (oneOctaveSize.height * topKeyHeightRatio);
    const CGFloat e = std::clamp(1 - d, CGFloat(0), CGFloat(1));
    const double v = 0 + (127.0 - 0) * std::pow(double(e), verticalTaper);
    // The normal setting grows louder toward the key's lower end, the other toward the top. With a
    // taper of 1, a touch a quarter of the way down a white key gives e = 0.75 and v = 95.25, so
    // 31 in the normal setting and 95 otherwise.
    const double out = velocitySetting == KeyboardVelocitySetting::normal ? 127 - v : v;
    return std::uint8_t(std::trunc(out));
}

void SynthKeyboard::noteOff(std::uint8_t note)
{
    if (auto d = delegate.lock()) {
        d->noteOff(note, 0);
    }
}

void SynthKeyboard::pressAdded(std::uint8_t note, std::uint8_t velocity, bool sendToDelegate)
{
    bool alreadyDown = false;
    // In hold mode a second press on a key that is down releases it; alreadyDown then keeps the
    // code below from starting it again.
    if (holdMode && onKeys.count(note)) {
        onKeys.erase(note);
        noteOff(note);
        setNeedsDisplay();
        alreadyDown = true;
    }
    if (!polyphonicMode_) {
        // Iterates over a copy because the loop erases from onKeys. The other notes are ended
        // before the new one starts.
        const std::set<std::uint8_t> others = onKeys;
        for (std::uint8_t other : others) {
            if (other != note) {
                onKeys.erase(other);
                noteOff(other);
                setNeedsDisplay();
            }
        }
    }
    // A key that is already down sends no second note-on, for instance when another finger lands
    // on it.
    if (!alreadyDown && !onKeys.count(note)) {
        onKeys.insert(note);
        if (sendToDelegate) {
            if (auto d = delegate.lock()) {
                d->noteOn(note, velocity, 0);
            }
        }
    }
    setNeedsDisplay();
}

void SynthKeyboard::pressRemoved(std::uint8_t note, const UITouchSet *touches, bool sendToDelegate)
{
    // Keeps a note from being ended twice, as when single-note mode has already released it in
    // pressAdded.
    if (!onKeys.count(note)) {
        return;
    }
    onKeys.erase(note);
    if (sendToDelegate) {
        noteOff(note);
    }
    // With one note at a time, lifting a finger returns to a key that another finger still covers,
    // the last one found if there are several. Callers that pass no touches get no such return.
    if (!polyphonicMode_) {
        std::vector<NoteData> held;
        if (touches) {
            for (const NoteData &d : notesFromTouches(*touches)) {
                if (d.noteNumber != note) {
                    held.push_back(d);
                }
            }
        }
        if (!held.empty()) {
            pressAdded(held.back().noteNumber, held.back().noteVelocity, true);
        }
    }
    setNeedsDisplay();
}

void SynthKeyboard::allNotesOff()
{
    // The loop runs over a copy, so it stays valid even if the delegate changes onKeys while
    // handling a note-off.
    const std::set<std::uint8_t> down = onKeys;
    for (std::uint8_t note : down) {
        noteOff(note);
    }
    onKeys.clear();
    setNeedsDisplay();
}

void SynthKeyboard::verifyTouches(const UITouchSet *touches)
{
    // Starts with the recorded notes and strikes out those still under a finger. After a slide
    // from 60 to 62 both are recorded but only 62 is covered, so 60 is released. With null touches
    // nothing is struck out and all recorded notes go.
    std::set<std::uint8_t> stale = touchedNotes;
    if (touches) {
        for (const NoteData &d : notesFromTouches(*touches)) {
            stale.erase(d.noteNumber);
        }
    }
    for (std::uint8_t note : stale) {
        pressRemoved(note, nullptr, true);
        touchedNotes.erase(note);
    }
}

void SynthKeyboard::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    for (const NoteData &d : notesFromTouches(touches)) {
        pressAdded(d.noteNumber, d.noteVelocity, true);
        touchedNotes.insert(d.noteNumber);
    }
    if (!holdMode) {
        // The event's full set is needed because `touches` holds only the fingers that just
        // landed; checked against those alone, the rest of a held chord would be released.
        verifyTouches(event ? &event->allTouches() : &touches);
    }
    setNeedsDisplay();
}

void SynthKeyboard::touchesMoved(const UITouchSet &touches, const UIEvent *event)
{
    for (const auto &t : touches) {
        const auto now = noteFromTouchLocation(t->location(this));
        if (!now) {
            continue;
        }
        const auto before = noteFromTouchLocation(t->previousLocation(this));
        // Movement within one key does not strike it again; entering a key, from a neighbour or
        // from outside, plays it with the velocity at the new point.
        if (!before || before->noteNumber != now->noteNumber) {
            pressAdded(now->noteNumber, now->noteVelocity, true);
            touchedNotes.insert(now->noteNumber);
            setNeedsDisplay();
        }
    }
    if (!holdMode) {
        verifyTouches(event ? &event->allTouches() : &touches);
    }
}

void SynthKeyboard::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    // Lifting a finger releases nothing in hold mode; the next press on the key does, in
    // pressAdded.
    if (holdMode) {
        return;
    }
    const UITouchSet &all = event ? event->allTouches() : touches;
    for (const auto &t : touches) {
        const auto n = noteFromTouchLocation(t->location(this));
        // A finger lifted outside the keys has no note to release here; verifyTouches below
        // handles recorded notes that are no longer covered.
        if (!n) {
            continue;
        }
        bool shared = false;
        for (const auto &other : all) {
            if (other != t) {
                const auto m = noteFromTouchLocation(other->location(this));
                shared = shared || (m && m->noteNumber == n->noteNumber);
            }
        }
        // A note that another finger also covers stays down.
        if (!shared) {
            pressRemoved(n->noteNumber, &all, true);
            touchedNotes.erase(n->noteNumber);
        }
    }
    verifyTouches(&all);
    setNeedsDisplay();
}

void SynthKeyboard::touchesCancelled(const UITouchSet &touches, const UIEvent *event)
{
    verifyTouches(event ? &event->allTouches() : &touches);
}
