/*
 * Runs the style kits on recording bitmaps and checks what they painted, in which colour and
 * where. record pushes a context at scale 2, runs the drawing and returns its paints in order;
 * ofColor then picks those of one kind and colour, which is how a test finds a pointer, a thumb or
 * a lit segment. Recorded bounds are in device pixels, so tests halve them before comparing them
 * with canvas points. Other tests cover the mapping of a canvas into a frame, colour mixing and
 * percent texts. Tests that unregister an image or a font face register it again, because later
 * drawings look it up by name.
 */
#include "TessalyPiano/Drawing/ButtonStyleKits.hpp"
#include "TessalyPiano/Drawing/Float+TessalyPiano.hpp"
#include "TessalyPiano/Drawing/KnobStyleKits.hpp"
#include "TessalyPiano/Drawing/PickerStyleKits.hpp"
#include "TessalyPiano/Drawing/SwitchStyleKits.hpp"
#include "TessalyPiano/Drawing/TessalyPianoImages.hpp"
#include "TessalyPiano/Drawing/UIColor+TessalyPiano.hpp"

#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "TessalyPiano/AudioUnit/BaseParameter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>

namespace {
// Every paint of the drawing on a recording context of the size at scale 2; the context's
// state must come back as it was.
std::vector<CGDrawRecord> record(CGSize size, const std::function<void()> &drawing)
{
    auto ctx = CGContext::bitmap(size.width, size.height, 2);
    // Recording has to be on before the drawing runs, or there would be no paints to return.
    ctx->setRecording(true);
    const CGAffineTransform before = ctx->ctm();
    // The kits take no context argument and draw into the current one, so it must be pushed around
    // the call and popped again. Without the pop, the test that expects no current context would
    // fail.
    UIGraphicsPushContext(*ctx);
    drawing();
    UIGraphicsPopContext();
    // A restore without a matching save would take away state belonging to the caller.
    EXPECT_EQ(ctx->unbalancedRestoreCount(), 0);
    const CGAffineTransform after = ctx->ctm();
    EXPECT_EQ(before.a, after.a);
    EXPECT_EQ(before.tx, after.tx);
    // Opaque black is the fill colour expected after the drawing. Another colour here means that a
    // kit set its fill without saving and restoring the state around it.
    EXPECT_EQ(ctx->fillColor(), (CGColor{0, 0, 0, 1})) << "the kit left its state behind";
    EXPECT_FALSE(ctx->shadow());
    return ctx->records();
}

// Allows a tiny difference, as components may be computed from fractions such as 141/255 and not
// come out bit for bit the same.
bool same(const CGColor &a, const CGColor &b)
{
    return std::abs(a.red - b.red) < 1e-6 && std::abs(a.green - b.green) < 1e-6 && std::abs(a.blue - b.blue) < 1e-6 &&
           std::abs(a.alpha - b.alpha) < 1e-6;
}

// Keeps the drawing order, so the first element is the paint that was drawn first.
std::vector<CGDrawRecord> ofColor(const std::vector<CGDrawRecord> &records, const CGColor &c, CGDrawKind kind)
{
    std::vector<CGDrawRecord> out;
    for (const auto &r : records) {
        if (r.kind == kind && same(r.color, c)) {
            out.push_back(r);
        }
    }
    return out;
}

void writeSnapshot(const std::string &name, CGSize size, const std::function<void()> &drawing)
{
    const auto png = UIGraphicsImageRenderer(size, 2).pngData([&](CGContext &) { drawing(); });
    // The path is relative to the working directory, so the pictures land wherever the tests are
    // started. The directory must exist before the stream opens, because a file stream does not
    // create it.
    std::filesystem::create_directories("snapshots/controls");
    std::ofstream("snapshots/controls/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
}
} // namespace

TEST(ResizingBehavior, ApplyMapsTheCanvasIntoTheTarget)
{
    const CGRect canvas = CGRect::make(0, 0, 100, 50);
    const CGRect target = CGRect::make(10, 20, 200, 200);
    // Fit takes the smaller of the scales 200/100 and 200/50, so 2, giving 200 by 100 at y = 20 +
    // (200 - 100) / 2 = 70. Fill takes the larger, 4, giving 400 by 200 at x = 10 + (200 - 400) /
    // 2 = -90. Center keeps the size and only moves it. An empty target yields the canvas itself,
    // which avoids a scale of 0.
    struct Case {
        ResizingBehavior behaviour;
        CGRect target;
        CGRect want;
    } cases[] = {
        {ResizingBehavior::aspectFit, target, CGRect::make(10, 70, 200, 100)},
        {ResizingBehavior::aspectFill, target, CGRect::make(-90, 20, 400, 200)},
        {ResizingBehavior::stretch, target, target},
        {ResizingBehavior::center, target, CGRect::make(60, 95, 100, 50)},
        {ResizingBehavior::aspectFit, CGRect::zero(), canvas},
        {ResizingBehavior::aspectFill, canvas, canvas},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.behaviour.apply(canvas, c.target), c.want) << c.behaviour.rawValue();
    }
    EXPECT_EQ(ResizingBehavior::fromRawValue(3), ResizingBehavior::center);
    // Numbers just outside the known cases give no value instead of some default.
    EXPECT_FALSE(ResizingBehavior::fromRawValue(4));
    EXPECT_FALSE(ResizingBehavior::fromRawValue(-1));
}

TEST(KnobStyleKits, PointerTurnsByTwoHundredFortyDegreesPerValue)
{
    const CGColor pointer{0.855, 0.914, 0.918, 1};
    // The pointer bar's middle lies 35.21 units out from the centre (64, 65).
    const double out = 53.11 - 35.8 / 2;
    // The angle is 240 + 240 * value, clockwise from straight up. 0.5 gives 360, so the pointer
    // stands upright. 1.5 gives 600, which points the same way as 240: the value is not clamped
    // but turns on past the end.
    struct Case {
        CGFloat value;
        double degrees;
    } cases[] = {{0, 240}, {0.5, 360}, {1, 480}, {1.5, 600}};
    for (const auto &c : cases) {
        const auto fills = ofColor(record(FlatKnobStyleKit::canvas, [&] {
                                       FlatKnobStyleKit::drawFlatKnob(CGRect::make(0, 0, 130, 132),
                                                                      ResizingBehavior::aspectFit, c.value);
                                   }),
                                   pointer, CGDrawKind::fill);
        // The pointer must be the only fill in its colour, otherwise the first element could be
        // some other shape.
        ASSERT_EQ(fills.size(), 1u) << c.value;
        const double a = c.degrees * std::numbers::pi / 180;
        // Sine moves right and cosine moves up, hence the minus for y, which grows downward. At
        // 0.5 the middle lies at (64, 29.79); at 0 it lies at about (33.5, 82.6), to the lower
        // left.
        EXPECT_NEAR(fills[0].deviceBounds.midX() / 2, 64 + out * std::sin(a), 0.6) << c.value;
        EXPECT_NEAR(fills[0].deviceBounds.midY() / 2, 65 - out * std::cos(a), 0.6) << c.value;
    }
}

TEST(KnobStyleKits, TessalyKnobDrawsThePointerImageOrNothing)
{
    // The pointer is an image found by name, so the images must be registered before the first
    // drawing.
    TessalyPianoImages::registerAll();
    const CGRect frame = CGRect::make(0, 0, 100, 96);
    auto images = [&] {
        int n = 0;
        for (const auto &r : record({100, 96}, [&] { TessalyKnobStyleKit::drawKnobOne(frame, ResizingBehavior::aspectFit, 0.5); })) {
            // The comparison counts as 1 or 0, so n ends as the number of images painted.
            n += r.kind == CGDrawKind::image;
        }
        return n;
    };
    EXPECT_EQ(images(), 1);
    writeSnapshot("TessalyKnobStyleKit", {100, 96}, [&] { TessalyKnobStyleKit::drawKnobOne(frame, ResizingBehavior::aspectFit, 0.3); });
    // Without the image the knob must still draw without failing and simply paint no pointer. The
    // snapshot is written before this line so that it shows the complete knob.
    UIImage::unregisterNamed("knob2Pointer.png");
    EXPECT_EQ(images(), 0);
    // Puts the image back for tests that run later in the same process.
    TessalyPianoImages::registerAll();
}

TEST(SwitchStyleKits, ToggleMovesOnlyTheThumb)
{
    const CGColor thumb{0.306, 0.306, 0.325, 1}, dark{0.133, 0.133, 0.133, 1};
    for (bool on : {false, true}) {
        const auto records = record(ToggleSwitchStyleKit::canvas, [&] {
            ToggleSwitchStyleKit::drawToggleSwitch(CGRect::make(0, 0, 60, 31), ResizingBehavior::aspectFit, on);
        });
        const auto thumbs = ofColor(records, thumb, CGDrawKind::fill);
        ASSERT_EQ(thumbs.size(), 1u);
        // The thumb's left edge moves from 3 to 23 points, a travel of 20, while the track checked
        // below stays at 8 in both states.
        EXPECT_NEAR(thumbs[0].deviceBounds.minX() / 2, on ? 23 : 3, 0.1);
        const auto track = ofColor(records, dark, CGDrawKind::fill);
        ASSERT_FALSE(track.empty());
        EXPECT_NEAR(track[0].deviceBounds.minX() / 2, 8, 0.1);
    }
}

TEST(SwitchStyleKits, ShadowsDoubleAtTwiceTheCanvas)
{
    // Returns the blur of the first paint that has a shadow, or -1 if there is none, which the
    // check for a positive value below turns into a failure.
    auto glow = [](CGFloat factor) {
        const auto records = record({33 * factor, 24 * factor}, [&] {
            LedToggleStyleKit::drawLedButton(CGRect::make(0, 0, 33 * factor, 24 * factor), ResizingBehavior::aspectFit,
                                             true, UIColor(0.169, 0.169, 0.169, 1));
        });
        for (const auto &r : records) {
            if (r.shadow) {
                return r.shadow->blur;
            }
        }
        return CGFloat(-1);
    };
    const CGFloat one = glow(1), two = glow(2);
    ASSERT_GT(one, 0);
    // Core Graphics does not apply the transformation matrix to shadows, so the kit has to scale
    // the blur itself. A fixed blur would look half as wide on a button of twice the size.
    EXPECT_DOUBLE_EQ(two, 2 * one);
    const auto off = record({33, 24}, [] {
        LedToggleStyleKit::drawLedButton(CGRect::make(0, 0, 33, 24), ResizingBehavior::aspectFit, false, UIColor(0.2, 1));
    });
    ASSERT_EQ(off.size(), 1u) << "off: the bar in its colour, no glow";
    EXPECT_FALSE(off[0].shadow);
}

TEST(SwitchStyleKits, SliderThumbHeldWithinItsTravel)
{
    const CGColor line{141.0 / 255, 158.0 / 255, 154.0 / 255, 1};
    // The position is held between the limits 0 and 132 passed to the kit: -50 draws like 0, and
    // 500 like 132.
    struct Case {
        CGFloat sliderY, thumbY;
    } cases[] = {{-50, 0}, {0, 0}, {60, 60}, {132, 132}, {500, 132}};
    for (const auto &c : cases) {
        const auto fills = ofColor(record(SliderStyleKit::canvas, [&] {
                                       SliderStyleKit::drawVerticalSlider(CGRect::make(0, 0, 42, 160),
                                                                          ResizingBehavior::aspectFit, c.sliderY, 0, 132);
                                   }),
                                   line, CGDrawKind::fill);
        ASSERT_EQ(fills.size(), 1u);
        // The line sits 13.5 points below the thumb's top, so its middle runs from 13.5 to 145.5
        // on the 160 point canvas.
        EXPECT_NEAR(fills[0].deviceBounds.midY() / 2, c.thumbY + 13.5, 0.1) << c.sliderY;
    }
}

TEST(ButtonStyleKits, StepperLightsThePressedSegmentOnly)
{
    const CGColor pressed{0.369, 0.369, 0.388, 1}, normal{0.243, 0.243, 0.263, 1};
    struct Case {
        CGFloat valuePressed;
        // 1 lights the left segment and 2 the right. 1.5 lights neither, so the value is matched
        // exactly and not rounded.
        bool left, right;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {1.5, false, false}};
    for (const auto &c : cases) {
        const auto records = record(StepperStyleKit::canvas, [&] {
            StepperStyleKit::drawStepper(CGRect::make(0, 0, 109, 37), ResizingBehavior::aspectFit, c.valuePressed, "3");
        });
        const auto lit = ofColor(records, pressed, CGDrawKind::fill);
        // Both segments are filled in each state, in one colour or the other, so the two counts
        // add up to 2 whichever is pressed.
        ASSERT_EQ(lit.size() + ofColor(records, normal, CGDrawKind::fill).size(), 2u);
        ASSERT_EQ(lit.size(), std::size_t(c.left) + std::size_t(c.right)) << c.valuePressed;
        if (!lit.empty()) {
            // Bounds are in device pixels, so 10 means 5 points from the edge. That tells the left
            // segment from the right one.
            EXPECT_EQ(lit[0].deviceBounds.minX() < 10, c.left) << c.valuePressed;
        }
    }
}

TEST(ButtonStyleKits, ArpDirectionOutOfRangeLightsNothing)
{
    const CGColor selected{0.306, 0.306, 0.325, 1}, arrow{0.855, 0.855, 0.855, 1};
    // Only exactly 0, 1 and 2 select a direction. 3 is out of range and 0.5 lies between two, so
    // nothing is lit for them.
    struct Case {
        CGFloat direction;
        int lit;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {0.5, 0}};
    for (const auto &c : cases) {
        const auto records = record(ArpDirectionStyleKit::canvas, [&] {
            ArpDirectionStyleKit::drawArpDirectionButton(CGRect::make(0, 0, 109, 37), ResizingBehavior::aspectFit,
                                                         c.direction);
        });
        EXPECT_EQ(int(ofColor(records, selected, CGDrawKind::fill).size()), c.lit) << c.direction;
        // There are four arrows for three directions, and their number does not depend on the
        // selection.
        EXPECT_EQ(ofColor(records, arrow, CGDrawKind::fill).size(), 4u) << "arrows always drawn";
    }
}

TEST(PickerStyleKits, LFOFractionSelectsOneWaveform)
{
    const CGColor selected{0.455, 0.624, 0.725, 1};
    // Strokes in drawing order: square, falling sawtooth, rising sawtooth, sine.
    struct Case {
        CGFloat fraction;
        int lit;
    } cases[] = {{0.3, 3}, {0.30001, 0}, {0.6, 0}, {0.85, 2}, {1, 1}, {1.2, -1}, {-0.1, 3}};
    for (const auto &c : cases) {
        const auto records =
            record({200, 40}, [&] { LFOPickerStyleKit::drawLFOWaveformPicker(CGRect::make(0, 0, 200, 40), c.fraction); });
        // All four waveforms are stroked whether selected or not. The loop below relies on this
        // count for its indices.
        ASSERT_EQ(records.size(), 4u);
        // -1 stands for no lit waveform, the result expected for 1.2.
        int lit = -1;
        for (int i = 0; i < 4; ++i) {
            if (same(records[std::size_t(i)].color, selected)) {
                EXPECT_EQ(lit, -1) << "one waveform at most";
                lit = i;
            }
        }
        EXPECT_EQ(lit, c.lit) << c.fraction;
    }
}

TEST(PickerStyleKits, FilterIconsAndSynthWaves)
{
    const CGColor selected{0.537, 0.898, 0.976, 1};
    for (CGFloat v : {0.0, 1.0, 2.0, 3.0}) {
        const auto records = record(FilterPickerStyleKit::canvas, [&] {
            FilterPickerStyleKit::drawFilterIcons(CGRect::make(0, 0, 42, 165), ResizingBehavior::aspectFit, v);
        });
        ASSERT_EQ(records.size(), 3u);
        // The three icons are drawn in each round; 0 means no filter is chosen, and 1 to 3
        // highlight one icon.
        EXPECT_EQ(ofColor(records, selected, CGDrawKind::stroke).size(), v == 0 ? 0u : 1u);
    }
    // This kit takes no frame and draws at its own fixed place, so the bitmap only has to be large
    // enough.
    const auto waves = record({100, 80}, [] { SynthWaveKit::drawSynthWavePicker(4); });
    EXPECT_EQ(ofColor(waves, selected, CGDrawKind::stroke).size(), 1u);
}

TEST(StyleKits, NothingDrawnWithoutAContext)
{
    // Makes sure that an earlier test has not left a context pushed, as the calls below would then
    // draw into it and prove nothing.
    ASSERT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    FlatKnobStyleKit::drawFlatKnob(CGRect::make(0, 0, 50, 50), ResizingBehavior::aspectFit, 0.5);
    StepperStyleKit::drawStepper(CGRect::make(0, 0, 50, 50), ResizingBehavior::aspectFit, 1, "1");
    LFOPickerStyleKit::drawLFOWaveformPicker(CGRect::make(0, 0, 50, 50), 0.5);
    SynthWaveKit::drawSynthWavePicker(1);
    TessalyKnobStyleKit::drawKnobOne(CGRect::make(0, 0, 50, 50), ResizingBehavior::aspectFit, 0.5);
    // There is nothing to compare: reaching this line without a crash is the result.
    SUCCEED();
}

TEST(StyleKits, MissingFaceLeavesOutOnlyTheText)
{
    // Each entry names the face that its kit uses for its text, so unregistering that face affects
    // exactly this drawing. The same pairs serve for drawing with and without it.
    const std::vector<std::pair<std::string, std::function<void()>>> kits = {
        {"AvenirNextCondensed-Regular",
         [] { StepperStyleKit::drawStepper(CGRect::make(0, 0, 109, 37), ResizingBehavior::aspectFit, 0, "7"); }},
        {"AvenirNextCondensed-Regular",
         [] { TempoStyleKit::drawTempoStepper(CGRect::make(0, 0, 82, 77), ResizingBehavior::aspectFit, 0, "120 bpm"); }},
        {"AvenirNext-Regular",
         [] {
             TopUIButtonStyleKit::drawUIButton(CGRect::make(0, 0, 70, 34), ResizingBehavior::aspectFit, true, "Hi", 13,
                                               UIColor(0.3, 1));
         }},
    };
    for (const auto &[face, draw] : kits) {
        // Counts texts in first and other paints in second. The 120 by 80 bitmap holds each of the
        // three frames.
        auto count = [&] {
            std::pair<int, int> n{0, 0};
            for (const auto &r : record({120, 80}, draw)) {
                (r.kind == CGDrawKind::text ? n.first : n.second) += 1;
            }
            return n;
        };
        const auto with = count();
        // The family to register again must match the one the face had before, or later tests
        // would draw with different text.
        const std::string pango = face == "AvenirNext-Regular" ? "DejaVu Sans" : "DejaVu Sans Condensed";
        UIFont::unregisterName(face);
        const auto without = count();
        // Registers the face again before the checks, so it is back in place even when one of them
        // fails.
        UIFont::registerName(face, pango);
        EXPECT_EQ(with.first, 1) << face;
        EXPECT_EQ(without.first, 0) << face;
        EXPECT_EQ(without.second, with.second) << face << ": everything else is drawn";
    }
}

TEST(StyleKits, TextIsCentredInItsBox)
{
    const auto records = record(StepperStyleKit::canvas, [] {
        StepperStyleKit::drawStepper(CGRect::make(0, 0, 109, 37), ResizingBehavior::aspectFit, 0, "3");
    });
    for (const auto &r : records) {
        if (r.kind == CGDrawKind::text) {
            // The box starts at 35.5 and is 35 wide, so its middle is at 53; vertically 2 + 31 / 2
            // gives 17.5. The tolerances of 3 and 4 points leave room for the shape of the glyph,
            // whose bounds need not be centred exactly.
            EXPECT_NEAR(r.deviceBounds.midX() / 2, 35.5 + 35.0 / 2, 3);
            EXPECT_NEAR(r.deviceBounds.midY() / 2, 2 + 31.0 / 2, 4);
        }
    }
}

TEST(UIColorMixed, MixesEveryComponent)
{
    const UIColor a(0.2, 0.4, 0.6, 1), b(0.6, 0.0, 1.0, 0.5);
    // Halfway means first + (second - first) * 0.5, so red is 0.2 + 0.4 * 0.5 = 0.4. Alpha is
    // mixed in the same way, from 1 and 0.5 to 0.75.
    const UIColor m = mixed(a, b, 0.5);
    CGFloat r, g, bl, al;
    m.getRed(r, g, bl, al);
    EXPECT_NEAR(r, 0.4, 1e-12);
    EXPECT_NEAR(g, 0.2, 1e-12);
    EXPECT_NEAR(bl, 0.8, 1e-12);
    EXPECT_NEAR(al, 0.75, 1e-12);
    // A fraction of 0 must give the first colour exactly, without rounding traces.
    EXPECT_EQ(mixed(a, b, 0), a);
}

TEST(PercentageString, TruncatesTheHundredfold)
{
    // 0.999 times 100 is 99.9 and shows as 99%, so 100% appears only when the value really reaches
    // 1. A negative value keeps its sign.
    struct Case {
        float value;
        const char *text;
    } cases[] = {{0, "0%"}, {0.5f, "50%"}, {0.999f, "99%"}, {1, "100%"}, {-0.25f, "-25%"}};
    for (const auto &c : cases) {
        EXPECT_EQ(percentageString(c.value), c.text) << c.value;
    }
    EXPECT_EQ(displayString(BaseParameter::reverbMix, 0.999f), "99%") << "the parameter table uses it";
}

TEST(StyleKits, SnapshotsForPeopleToLookAt)
{
    // The name becomes the file name, so it must be unique or a later picture overwrites an
    // earlier one. The values are chosen to show a lit, pressed or turned state.
    // TessalyKnobStyleKit is absent here because its own test writes its picture once the images
    // are registered.
    const struct {
        const char *name;
        CGSize size;
        std::function<void()> draw;
    } kits[] = {
        {"FlatKnobStyleKit", {130, 132}, [] { FlatKnobStyleKit::drawFlatKnob(CGRect::make(0, 0, 130, 132), ResizingBehavior::aspectFit, 0.7); }},
        {"KnobStyleKit2", {124, 124}, [] { KnobStyleKit2::drawFMKnob(CGRect::make(0, 0, 124, 124), ResizingBehavior::aspectFit, 0.3); }},
        {"ToggleSwitchStyleKit", {60, 31}, [] { ToggleSwitchStyleKit::drawToggleSwitch(CGRect::make(0, 0, 60, 31), ResizingBehavior::aspectFit, true); }},
        {"FlatToggleStyleKit", {35, 35}, [] { FlatToggleStyleKit::drawRoundButton(CGRect::make(0, 0, 35, 35), ResizingBehavior::aspectFit, true, UIColor(0.169, 1)); }},
        {"LedToggleStyleKit", {33, 24}, [] { LedToggleStyleKit::drawLedButton(CGRect::make(0, 0, 33, 24), ResizingBehavior::aspectFit, true, UIColor(0.169, 1)); }},
        {"TouchPointStyleKit", {40, 57}, [] { TouchPointStyleKit::drawTouchPoint(CGRect::make(0, 0, 40, 57), ResizingBehavior::aspectFit); }},
        {"SliderStyleKit", {42, 160}, [] { SliderStyleKit::drawVerticalSlider(CGRect::make(0, 0, 42, 160), ResizingBehavior::aspectFit, 50, 0, 132); }},
        {"ButtonStyleKit", {34, 34}, [] { ButtonStyleKit::drawRoundButton(CGRect::make(0, 0, 34, 34), ResizingBehavior::aspectFit, true); }},
        {"TopUIButtonStyleKit", {70, 34}, [] { TopUIButtonStyleKit::drawUIButton(CGRect::make(0, 0, 70, 34), ResizingBehavior::aspectFit, true, "Main", 13, UIColor(0.341, 0.349, 0.345, 1)); }},
        {"ArpButtonStyleKit", {35, 25}, [] { ArpButtonStyleKit::drawArpButton(CGRect::make(0, 0, 35, 25), ResizingBehavior::aspectFit, true); }},
        {"ArpDirectionStyleKit", {109, 37}, [] { ArpDirectionStyleKit::drawArpDirectionButton(CGRect::make(0, 0, 109, 37), ResizingBehavior::aspectFit, 1); }},
        {"StepperStyleKit", {109, 37}, [] { StepperStyleKit::drawStepper(CGRect::make(0, 0, 109, 37), ResizingBehavior::aspectFit, 2, "3"); }},
        {"TempoStyleKit", {82, 77}, [] { TempoStyleKit::drawTempoStepper(CGRect::make(0, 0, 82, 77), ResizingBehavior::aspectFit, 1, "120 bpm"); }},
        {"LFOPickerStyleKit", {200, 40}, [] { LFOPickerStyleKit::drawLFOWaveformPicker(CGRect::make(0, 0, 200, 40), 0.2); }},
        {"FilterPickerStyleKit", {42, 165}, [] { FilterPickerStyleKit::drawFilterIcons(CGRect::make(0, 0, 42, 165), ResizingBehavior::aspectFit, 3); }},
        {"SynthWaveKit", {100, 80}, [] { SynthWaveKit::drawSynthWavePicker(1); }},
    };
    for (const auto &k : kits) {
        writeSnapshot(k.name, k.size, k.draw);
        // Only checks that something was written; how it looks is for people to judge. file_size
        // throws if the file does not exist, which fails the test too.
        EXPECT_TRUE(std::filesystem::file_size(std::string("snapshots/controls/") + k.name + ".png") > 0) << k.name;
    }
}
