/*
 * Checks font lookup, text measuring and text drawing. Names resolve to faces installed on the
 * machine, so the face names below hold only where those fonts are present. Measurements are
 * mostly compared with each other and not with fixed numbers, which leaves room for small
 * differences in metrics. The draw calls take no context, so each test pushes one before drawing
 * and pops it afterwards.
 */
#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

#include <gtest/gtest.h>

namespace {
// Long enough to need several lines at 80 points, which the wrapping test relies on.
const std::string sentence = "The quick brown fox jumps over the lazy dog";
NSStringDrawingOptions wrapping{NSStringDrawingOptions::usesLineFragmentOrigin};
} // namespace

TEST(UIFontTable, NamesMapToInstalledFacesAndUnknownNamesAreNull)
{
    // A font keeps the name it was asked for, while the face is the one really used for drawing. A
    // face name and a family name both work as keys, as the first two rows show.
    struct Case {
        const char *name;
        const char *family;
        const char *face;
    } cases[] = {
        {"AvenirNextCondensed-Regular", "Avenir Next Condensed", "DejaVu Sans Condensed"},
        {"Avenir Next Condensed", "Avenir Next Condensed", "DejaVu Sans Condensed"},
        {"AvenirNext-Regular", "Avenir Next", "DejaVu Sans"},
    };
    for (const auto &k : cases) {
        auto font = UIFont::named(k.name, 20);
        ASSERT_TRUE(font) << k.name;
        EXPECT_EQ(font->fontName(), k.name);
        EXPECT_EQ(font->familyName(), k.family);
        EXPECT_EQ(font->faceDescription(), k.face) << "the installed face is drawn with";
        EXPECT_EQ(font->pointSize(), 20);
        EXPECT_GT(font->ascender(), 0);
        EXPECT_LT(font->descender(), 0);
        // The descender is negative, so subtracting it adds the depth below the baseline; the 1
        // allows a point of slack.
        EXPECT_GE(font->lineHeight(), font->ascender() - font->descender() - 1);
    }
    EXPECT_EQ(UIFont::named("Helvetica-Nonexistent", 12), nullptr);
    EXPECT_EQ(UIFont::systemFontSize(), 14);
    EXPECT_EQ(UIFont::systemFont(14)->faceDescription(), "DejaVu Sans");
    EXPECT_EQ(UIFont::boldSystemFont(14)->faceDescription(), "DejaVu Sans Bold");

    // Adds a name for an installed face to the shared table, and it must be taken out again so
    // that other tests do not find it.
    UIFont::registerName("Test-Face", "DejaVu Sans Bold");
    EXPECT_TRUE(UIFont::named("Test-Face", 10));
    UIFont::unregisterName("Test-Face");
    EXPECT_FALSE(UIFont::named("Test-Face", 10));
}

TEST(UIFontTable, CondensedFaceIsNarrower)
{
    auto condensed = UIFont::named("AvenirNextCondensed-Regular", 20);
    auto regular = UIFont::named("AvenirNext-Regular", 20);
    CGFloat narrow = size(sentence, {condensed, {}, {}}).width, wide = size(sentence, {regular, {}, {}}).width;
    // Asks for at least 5 percent less width, so two names falling back to the same face would
    // fail.
    EXPECT_LT(narrow, wide * 0.95);
}

TEST(TextLayout, WrapsAtTheWidthAndGrowsTaller)
{
    NSStringAttributes a{UIFont::systemFont(14), {}, {}};
    // At 10000 points the sentence fits on one line, which gives the height the others are
    // compared with. The height of 0 sets no limit, as the wrapped text grows well past it.
    CGRect oneLine = boundingRect(sentence, {10000, 0}, wrapping, a);
    CGRect narrow = boundingRect(sentence, {80, 0}, wrapping, a);
    EXPECT_EQ(oneLine.origin, (CGPoint{0, 0}));
    EXPECT_GT(narrow.height(), 2.5 * oneLine.height()) << "narrower wraps into more lines";
    EXPECT_LE(narrow.width(), 80);
    // Same width limit but no options: the text stays on one line and runs past 80.
    CGRect unwrapped = boundingRect(sentence, {80, 0}, {}, a);
    EXPECT_EQ(unwrapped.height(), oneLine.height()) << "without line fragments: one line";
    EXPECT_GT(unwrapped.width(), 80);
}

TEST(TextLayout, MeasuresTheSameAtEveryScale)
{
    // Hinting is off, so drawing at scale 1 or 3 records the same extents in points.
    NSStringAttributes a{UIFont::systemFont(17), UIColor::red(), {}};
    std::vector<CGRect> extents;
    for (CGFloat scale : {1.0, 3.0}) {
        auto ctx = CGContext::bitmap(300, 50, scale);
        // Must be switched on before drawing, since the record is read back afterwards.
        ctx->setRecording(true);
        UIGraphicsPushContext(*ctx);
        draw(sentence, CGPoint{5, 5}, a);
        UIGraphicsPopContext();
        ASSERT_EQ(ctx->records().size(), 1u);
        const auto &r = ctx->records()[0];
        EXPECT_EQ(r.kind, CGDrawKind::text);
        EXPECT_EQ(r.text, sentence);
        EXPECT_EQ(r.color, (CGColor{1, 0, 0, 1}));
        CGRect d = r.deviceBounds;
        // Recorded bounds are in device pixels; dividing by the scale brings both runs back to
        // points so they can be compared.
        extents.push_back(CGRect::make(d.minX() / scale, d.minY() / scale, d.width() / scale, d.height() / scale));
    }
    EXPECT_NEAR(extents[0].width(), extents[1].width(), 0.01);
    EXPECT_NEAR(extents[0].minY(), extents[1].minY(), 0.01);
}

TEST(TextLayout, DrawInRectCentresWhenAsked)
{
    auto ctx = CGContext::bitmap(200, 40, 2);
    UIGraphicsPushContext(*ctx);
    draw("Mid", CGRect::make(0, 0, 200, 40), {UIFont::systemFont(20), UIColor::black(), NSParagraphStyle{NSTextAlignment::center}});
    UIGraphicsPopContext();
    // The ink lies around the middle column, nothing at the left or right ends.
    int first = -1, last = -1;
    // Scans the 400 by 80 pixels, which is 200 by 40 points at scale 2, column by column. The
    // first inked pixel settles a column, hence the break.
    for (int x = 0; x < 400; ++x) {
        for (int y = 0; y < 80; ++y) {
            if (ctx->image()->pixel(x, y).a > 0) {
                if (first < 0) {
                    first = x;
                }
                last = x;
                break;
            }
        }
    }
    // Without any ink both ends would stay at -1 and the middle would mean nothing.
    ASSERT_GE(first, 0);
    // The middle column is 200; a tolerance of 6 pixels, or 3 points, allows for uneven space
    // around the letters.
    EXPECT_NEAR((first + last) / 2.0, 200, 6);
}

