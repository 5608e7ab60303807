/*
 * Checks the piano's parameter definitions against a table kept in the test, then the control
 * object built on top of them. Values travel normalized from 0 to 1, and the tests follow them
 * through range, taper and direction to the engine value and the display text. The last tests
 * cover how a control behaves before and after its parameter is created, and which default it
 * reports.
 */
#include "TessalyPiano/AudioUnit/TessalyPianoParameter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// One expected parameter. The bounds are in engine units and the default is given twice,
// normalized and converted, so a wrong range or taper shows up even when the normalized default is
// right.
struct Row {
    BaseParameter parameter;
    int address;
    const char *key;
    const char *name;
    double lower, upper, taper;
    float defaultNormalized;
    double defaultEngine;
};

// The published table, written out independently of the code's own.
const Row table[] = {
    {BaseParameter::volume, 0, "volumeControl", "Volume", 0, 0.555, 1, 0.777f, 0.4312},
    {BaseParameter::tremoloRate, 1, "tremoloRate", "Tremolo Rate", 0, 10, 1, 0.33333334f, 3.333},
    {BaseParameter::tremoloDepth, 2, "tremoloDepth", "Tremolo Depth", 0, 1, 1, 0, 0},
    {BaseParameter::driftRate, 3, "driftRate", "Drift Rate", 0.001, 7.77, 3, 0.3f, 0.2108},
    {BaseParameter::driftDepth, 4, "driftDepth", "Drift Depth", 0, 1, 1, 0.1f, 0.1},
    {BaseParameter::release, 10, "release", "Release", 0.01, 6, 1, 0.01502504f, 0.1},
    {BaseParameter::tuningSemi, 11, "tuningSemi", "Tuning", -1, 1, 1, 0.5f, 0},
    {BaseParameter::reverbEnable, 13, "reverbEnable", "Reverb", 0, 1, 1, 0, 0},
    {BaseParameter::reverbSize, 14, "reverbSize", "Reverb Size", 0.5, 0.98, 1, 0.5f, 0.74},
    {BaseParameter::reverbMix, 15, "reverbMix", "Reverb Mix", 0, 1, 1, 0, 0},
    {BaseParameter::cs80Volume, 18, "cs80Volume", "CS-80 Volume", 0, 1, 1, 0.1f, 0.1},
    {BaseParameter::pianoVolume, 19, "pianoVolume", "Piano Volume", 0, 1, 1, 0.9f, 0.9},
    {BaseParameter::noiseVolume, 20, "noiseVolume", "Noise Volume", 0, 1.5, 1, 0.33333334f, 0.5},
    {BaseParameter::toneFilter, 21, "toneFilter", "Darken", 300, 11000, 3, 0, 11000},
    {BaseParameter::crushEnable, 22, "crushEnable", "Crush Enable", 0, 1, 1, 0, 0},
    {BaseParameter::crushRate, 23, "crushRate", "Bit Crush", 8888, 44100, 6, 0, 44100},
    {BaseParameter::distortAmount, 24, "distortAmount", "Distortion Drive", 0.3, 1.75, 1, 0, 0.3},
};

TEST(BaseParameter, TableOfAddressesKeysRangesTapersAndDefaults)
{
    // Stops the test on a size mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(BaseParameters::allCases.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Row &row = table[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(BaseParameters::allCases[i], row.parameter) << "declaration order";
        EXPECT_EQ(int(row.parameter), row.address);
        // Converts the address back to the case, so both directions of the mapping are held to the
        // same row.
        EXPECT_EQ(BaseParameters::fromRawValue(row.address), row.parameter);
        EXPECT_EQ(key(row.parameter), row.key);
        EXPECT_EQ(identifier(row.parameter), std::string("tessalyPiano") + row.key);
        EXPECT_EQ(displayName(row.parameter), row.name);
        EXPECT_EQ(range(row.parameter), std::make_pair(row.lower, row.upper));
        EXPECT_EQ(taper(row.parameter), row.taper);
        EXPECT_FLOAT_EQ(defaultValue(row.parameter), row.defaultNormalized);
        // The engine defaults in the table are rounded, hence the loose tolerance. Volume gives
        // 0.777 * 0.555 = 0.431235 against 0.4312, and drift rate gives 0.001 + 7.769 * 0.027 =
        // 0.210763 against 0.2108.
        EXPECT_NEAR(denormalizedValue(row.parameter, row.defaultNormalized), row.defaultEngine, 0.0005);
    }
}

TEST(BaseParameter, AddressesOutsideTheTableHaveNoCase)
{
    // Addresses 5 to 9, 12, 16 and 17 are gaps inside the numbering, the others lie beyond its
    // ends. A range check alone would accept the gaps, so a lookup has to know each case.
    for (int address : {-1, 5, 6, 7, 8, 9, 12, 16, 17, 25, 100}) {
        EXPECT_FALSE(BaseParameters::fromRawValue(address)) << address;
    }
    EXPECT_EQ(BaseParameters::fromRawValue(21), BaseParameter::toneFilter);
}

TEST(BaseParameter, DenormalizedValuesAtTheEndsAndOnTheTaper)
{
    // The taper is the exponent applied to the normalized value: drift rate at 0.5 uses 0.5 cubed,
    // or 0.125, of its span. Tone filter and crush rate run backwards, from the upper bound at 0
    // to the lower at 1; crush rate at 0.5 is 8888 + 35212 / 64 = 9438.1875. The two switches have
    // no values in between and turn on at exactly 0.5.
    struct Case {
        BaseParameter parameter;
        float normalized;
        double expected;
    } cases[] = {
        {BaseParameter::toneFilter, 0, 11000},
        {BaseParameter::toneFilter, 1, 300},
        {BaseParameter::toneFilter, 0.5f, 300 + 10700 * 0.125},
        {BaseParameter::crushRate, 1, 8888},
        {BaseParameter::crushRate, 0, 44100},
        {BaseParameter::crushRate, 0.5f, 8888 + (44100 - 8888) / 64.0},
        {BaseParameter::driftRate, 0.5f, 0.001 + 7.769 * 0.125},
        {BaseParameter::reverbEnable, 0.49f, 0},
        {BaseParameter::reverbEnable, 0.5f, 1},
        {BaseParameter::crushEnable, 0.51f, 1},
        {BaseParameter::tuningSemi, 0, -1},
        {BaseParameter::volume, 1, 0.555},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(key(c.parameter) + " at " + std::to_string(c.normalized));
        // The tolerance scales with the expected value, about 0.000011 for 11000. The small
        // constant keeps it above zero for cases that expect 0.
        EXPECT_NEAR(denormalizedValue(c.parameter, c.normalized), c.expected,
                    1e-9 * std::abs(c.expected) + 1e-12);
    }
}

TEST(BaseParameter, DisplayTexts)
{
    // Texts with a unit show the engine value: tuning at 0.75 is -1 + 2 * 0.75 = 0.50. Percentages
    // show the normalized value cut off, not rounded, so 0.999 reads 99% and 0.005 reads 0%. Noise
    // volume therefore reads 100% at the top, though its engine range ends at 1.5.
    struct Case {
        BaseParameter parameter;
        float normalized;
        const char *expected;
    } cases[] = {
        {BaseParameter::tuningSemi, 0.75f, "0.50 semitone"},
        {BaseParameter::tuningSemi, 0, "-1.00 semitone"},
        {BaseParameter::release, 1, "6.00 sec"},
        {BaseParameter::tremoloRate, 0.5f, "5.00 hz"},
        {BaseParameter::toneFilter, 0, "11000.00 hz"},
        {BaseParameter::driftRate, 1, "7.77 hz"},
        {BaseParameter::reverbEnable, 0.49f, "Off"},
        {BaseParameter::reverbEnable, 0.5f, "On"},
        {BaseParameter::crushEnable, 1, "On"},
        {BaseParameter::volume, 0.777f, "77%"},
        {BaseParameter::volume, 0.999f, "99%"},
        {BaseParameter::volume, 0.005f, "0%"},
        {BaseParameter::crushRate, 0.25f, "25%"}, // of the normalized value, not of the rate
        {BaseParameter::noiseVolume, 1, "100%"},
        {BaseParameter::distortAmount, 0.5f, "50%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(key(c.parameter) + " at " + std::to_string(c.normalized));
        EXPECT_EQ(displayString(c.parameter, c.normalized), c.expected);
    }
}

TEST(TessalyPianoParameter, StartsEmptyWithAPlaceholder)
{
    const TessalyPianoParameter control(BaseParameter::driftRate);
    EXPECT_EQ(control.baseParameter, BaseParameter::driftRate);
    EXPECT_TRUE(control.instrumentID.empty());
    EXPECT_TRUE(control.midiControllers().empty());
    EXPECT_FALSE(control.defaultOverride);
    // A usable parameter exists before createParameter is called, so callers need no null check on
    // a new control.
    ASSERT_TRUE(control.param);
    EXPECT_EQ(control.displayName(), "Drift Rate");
    EXPECT_FLOAT_EQ(control.defaultValue(), 0.3f);
}

TEST(TessalyPianoParameter, CreatedParameterIsNormalizedWhateverTheEngineRange)
{
    for (BaseParameter parameter : BaseParameters::allCases) {
        TessalyPianoParameter control(parameter);
        // No row of the table has 0.25 as its default, so reading it back proves that the argument
        // was used.
        control.createParameter(0.25f);
        SCOPED_TRACE(key(parameter));
        const auto &p = *control.param;
        EXPECT_EQ(p.identifier(), "tessalyPiano" + key(parameter));
        EXPECT_EQ(p.displayName(), displayName(parameter));
        EXPECT_EQ(p.address(), AUParameterAddress(parameter));
        // The bounds stay 0 and 1 even for tone filter, whose engine range is 300 to 11000; the
        // conversion happens elsewhere.
        EXPECT_EQ(p.minValue(), 0.0f);
        EXPECT_EQ(p.maxValue(), 1.0f);
        EXPECT_EQ(p.unit(), AudioUnitParameterUnit::Generic);
        EXPECT_EQ(p.flags(), 0xC2000000u);
        EXPECT_FLOAT_EQ(control.param->value(), 0.25f);
    }
    EXPECT_EQ(identifier(BaseParameter::driftRate), "tessalyPianodriftRate");
}

TEST(TessalyPianoParameter, DefaultOverrideReplacesTheTable)
{
    TessalyPianoParameter control(BaseParameter::volume);
    // The table's default for volume is 0.777, so 0.2 can only come from the override.
    control.defaultOverride = 0.2f;
    EXPECT_FLOAT_EQ(control.defaultValue(), 0.2f);
}

} // namespace
