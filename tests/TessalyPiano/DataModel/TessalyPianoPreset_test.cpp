/*
 * Checks how a piano preset is created, written out and read back. A preset leaves through toJSON
 * and PresetCoding::compactText, or through dictionary, and returns through one of three readers:
 * fromJSON, which throws on missing or mistyped members; fromDictionary with one argument, which
 * fills gaps with defaults; and fromDictionary with a flag, which treats uids and parameter
 * entries differently. samplePreset and sampleText hold the same preset, once as fields and once
 * as text, so a change to one needs the same change in the other. The version test replaces the
 * shared main bundle and takes it away at its end.
 */
#include "TessalyPiano/DataModel/TessalyPianoPreset.hpp"

#include "Platform/Foundation/Bundle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace {

// A sound source that answers with whatever a test puts in its two public members, so
// setParameterValues can be checked without an audio engine.
class FakeSound : public PresetSoundSource {
  public:
    std::vector<ControlValue> values;
    ModwheelDestination destination = ModwheelDestination::vibrato;
    std::vector<ControlValue> presetControlValues() const override { return values; }
    ModwheelDestination presetModwheelDestination() const override { return destination; }
};

FakeSound seventeenControls()
{
    FakeSound sound;
    for (int i = 0; i < 17; ++i) {
        // The index goes into both the identifier and the value, so a lost or reordered control
        // shows up. The values run from 0 to 16/17, about 0.94, and so stay inside the normalized
        // range.
        sound.values.push_back({"tessalyPianoControl" + std::to_string(i), static_cast<float>(i) / 17.0f});
    }
    // Differs from the vibrato a new preset starts with, so a test can tell that the destination
    // was really copied.
    sound.destination = ModwheelDestination::tremolo;
    return sound;
}

// Gives nearly each field a value other than its default, so a field that a writer or reader drops
// fails the comparison. pathOnDisk stays unset; tests that need it set it themselves.
TessalyPianoPreset samplePreset()
{
    TessalyPianoPreset preset("Soft Keys");
    preset.uid = "0E7B1F2A-1111-4222-8333-444455556666";
    // Differs from uid in its first group, so a reader that mixes up the two or copies one over
    // the other is caught.
    preset.originalUid = "9A9A9A9A-1111-4222-8333-444455556666";
    preset.position = 3;
    preset.infoText = "Warm and close";
    preset.version = "42";
    preset.modWheelDestination = ModwheelDestination::tremolo;
    preset.isUser = true;
    preset.bankNumber = 2;
    preset.programChangeNumber = 7;
    // 0.1 has no exact binary form and 0.75 has one, so the pair covers both a rounded and an
    // exact number in the text.
    preset.parameterValues = {ParameterValuePair("tessalyPianovolumeControl", 0.1f),
                              ParameterValuePair("tessalyPianotoneFilter", 0.75f)};
    return preset;
}

// The exact bytes expected for samplePreset: no spaces, members in writing order, the destination
// as the number 1 for tremolo, the version as text, and 0.1 in its short form instead of the
// longer digits of the float widened to a double.
const char *const sampleText =
    R"({"uid":"0E7B1F2A-1111-4222-8333-444455556666","name":"Soft Keys","position":3,"infoText":"Warm and close",)"
    R"("modWheelDestination":1,"isUser":true,"bankNumber":2,"programChangeNumber":7,"version":"42",)"
    R"("originalUid":"9A9A9A9A-1111-4222-8333-444455556666","parameterValues":[)"
    R"({"identifier":"tessalyPianovolumeControl","value":0.1},{"identifier":"tessalyPianotoneFilter","value":0.75}]})";

// Compares field by field so that a failure names the field that differs. Values are compared
// exactly, without tolerance, because reading back must give the same float.
void expectSameFields(const TessalyPianoPreset &a, const TessalyPianoPreset &b)
{
    EXPECT_EQ(a.uid, b.uid);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.infoText, b.infoText);
    EXPECT_EQ(a.modWheelDestination, b.modWheelDestination);
    EXPECT_EQ(a.isUser, b.isUser);
    EXPECT_EQ(a.bankNumber, b.bankNumber);
    EXPECT_EQ(a.programChangeNumber, b.programChangeNumber);
    EXPECT_EQ(a.pathOnDisk, b.pathOnDisk);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.originalUid, b.originalUid);
    // Guards the indexing below. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(a.parameterValues.size(), b.parameterValues.size());
    for (std::size_t i = 0; i < a.parameterValues.size(); ++i) {
        EXPECT_EQ(a.parameterValues[i].identifier(), b.parameterValues[i].identifier());
        EXPECT_EQ(a.parameterValues[i].value(), b.parameterValues[i].value());
    }
}

} // namespace

TEST(TessalyPianoPreset, NewPresetHasTheStatedDefaults)
{
    const TessalyPianoPreset preset("Init Preset");
    // regex_match must cover the whole string, so extra characters fail as well as lowercase hex
    // digits.
    EXPECT_TRUE(std::regex_match(preset.uid,
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_EQ(preset.originalUid, preset.uid);
    EXPECT_EQ(preset.name, "Init Preset");
    EXPECT_EQ(preset.position, 0);
    EXPECT_EQ(preset.infoText, "Your Preset");
    EXPECT_EQ(preset.modWheelDestination, ModwheelDestination::vibrato);
    EXPECT_FALSE(preset.pathOnDisk);
    EXPECT_FALSE(preset.version.empty());
    EXPECT_TRUE(preset.parameterValues.empty());
    // Two presets of the same name still get different uids, so the uid does not derive from the
    // name.
    EXPECT_NE(TessalyPianoPreset("Init Preset").uid, preset.uid);
}

TEST(TessalyPianoPreset, VersionComesFromTheBundle)
{
    // Only a text version is taken over. The number 241 is not turned into "241" but gives
    // "unknown version", the same as when there is no entry.
    const struct {
        PropertyList version;
        const char *expected;
    } cases[] = {{"2.4.1", "2.4.1"}, {241, "unknown version"}, {PropertyList(), "unknown version"}};
    for (const auto &c : cases) {
        PropertyList::Dictionary info;
        // For the empty case the key is left out altogether instead of being stored with an empty
        // value.
        if (!c.version.isNone()) {
            info["CFBundleVersion"] = c.version;
        }
        // Has to come before the presets are made, as they take their version from the bundle that
        // is current at that moment. The three rounds expect different results in one process, so
        // the version can't be remembered from the first preset.
        Bundle::setMain(std::make_shared<Bundle>("io.tessaly.test", ".", info));
        EXPECT_EQ(TessalyPianoPreset("p").version, c.expected);
        // An empty dictionary has no version member, so the lenient reader falls back to the same
        // bundle version as a new preset.
        EXPECT_EQ(TessalyPianoPreset::fromDictionary(PresetDictionary::object()).version, c.expected);
    }
    // Takes the test bundle away so that its version does not leak into tests that run later in
    // the same process.
    Bundle::setMain(nullptr);
}

TEST(TessalyPianoPreset, WritesMembersInOrderAndReadsBackByteForByte)
{
    const auto text = PresetCoding::compactText(samplePreset().toJSON());
    EXPECT_EQ(text, sampleText);
    const auto reread = TessalyPianoPreset::fromJSON(PresetJSON::parse(text));
    expectSameFields(reread, samplePreset());
    // Writing what was read gives the same bytes again, so loading and saving a bank does not
    // change it.
    EXPECT_EQ(PresetCoding::compactText(reread.toJSON()), text);
}

TEST(TessalyPianoPreset, PathOnDiskSitsBetweenProgramNumberAndVersionOnlyWhenPresent)
{
    auto preset = samplePreset();
    preset.pathOnDisk = "/banks/soft";
    const auto text = PresetCoding::compactText(preset.toJSON());
    // Searches for the three members joined together, which proves their order and that nothing
    // stands between them.
    EXPECT_NE(text.find(R"("programChangeNumber":7,"pathOnDisk":"/banks/soft","version":"42")"),
              std::string::npos);
    EXPECT_EQ(TessalyPianoPreset::fromJSON(PresetJSON::parse(text)).pathOnDisk, "/banks/soft");
}

TEST(TessalyPianoPreset, FloatsReadBackToTheSame32BitValue)
{
    // Picks values where too few digits would show: 1/3 and 0.1 are rounded in binary, 1e-7 needs
    // an exponent or many zeros, and 0.99999994 is the largest float below 1, which becomes 1 if
    // rounded to seven digits.
    for (const float value : {0.1f, 1.0f / 3.0f, 0.0f, 1.0f, 1e-7f, 0.99999994f}) {
        TessalyPianoPreset preset("p");
        preset.parameterValues = {ParameterValuePair("x", value)};
        const auto reread =
            TessalyPianoPreset::fromJSON(PresetJSON::parse(PresetCoding::compactText(preset.toJSON())));
        // at(0) throws if the value was lost, so the test fails instead of reading past the end.
        EXPECT_EQ(reread.parameterValues.at(0).value(), value);
    }
}

TEST(TessalyPianoPreset, StrictReaderRejectsMissingOrMistypedMembers)
{
    const auto valid = PresetJSON::parse(sampleText);
    // Lists the members the strict reader insists on. pathOnDisk is not among them because it is
    // optional.
    for (const char *key :
         {"uid", "name", "position", "infoText", "modWheelDestination", "isUser", "bankNumber",
          "programChangeNumber", "version", "originalUid", "parameterValues"}) {
        // Starts from a fresh copy each time, so exactly one member is missing per round.
        auto json = valid;
        json.erase(key);
        EXPECT_THROW(TessalyPianoPreset::fromJSON(json), PresetDecodingError) << "without " << key;
    }
    // Each entry breaks one rule: 2 is no known destination, "1" and "3" are texts where numbers
    // belong, 1 is not accepted as a boolean, and null does not count as a name. pathOnDisk may be
    // absent, but if present it can't be a number.
    const struct {
        const char *key;
        PresetJSON value;
    } wrong[] = {
        {"modWheelDestination", 2}, {"modWheelDestination", "1"}, {"isUser", 1},     {"position", "3"},
        {"pathOnDisk", 5},          {"parameterValues", "none"},  {"name", nullptr},
    };
    for (const auto &c : wrong) {
        auto json = valid;
        json[c.key] = c.value;
        EXPECT_THROW(TessalyPianoPreset::fromJSON(json), PresetDecodingError) << c.key << " = " << c.value;
    }
    auto pairWithoutValue = valid;
    // The strictness reaches into the list: one incomplete pair makes the whole preset fail
    // instead of being skipped.
    pairWithoutValue["parameterValues"][0].erase("value");
    EXPECT_THROW(TessalyPianoPreset::fromJSON(pairWithoutValue), PresetDecodingError);
}

TEST(TessalyPianoPreset, StrictReaderIgnoresOrderAndUnknownMembers)
{
    auto json = PresetJSON::parse(sampleText);
    PresetJSON shuffled = PresetJSON::object();
    shuffled["extra"] = "ignored";
    // A null path reads the same as no path, so the result still equals samplePreset, whose path
    // is unset.
    shuffled["pathOnDisk"] = nullptr;
    // Walks backwards, so parameterValues is inserted first and uid last.
    for (auto it = json.rbegin(); it != json.rend(); ++it) {
        shuffled[it.key()] = it.value();
    }
    expectSameFields(TessalyPianoPreset::fromJSON(shuffled), samplePreset());
}

TEST(TessalyPianoPreset, LenientReaderDefaultsEveryMember)
{
    const auto preset = TessalyPianoPreset::fromDictionary(PresetDictionary::object());
    // 32 hex digits and 4 hyphens, so a missing uid is replaced by a generated one. originalUid
    // then follows it.
    EXPECT_EQ(preset.uid.size(), 36u);
    EXPECT_EQ(preset.originalUid, preset.uid);
    EXPECT_EQ(preset.name, "PresetFromDictionary");
    EXPECT_EQ(preset.position, 0);
    EXPECT_EQ(preset.infoText, "Your Preset");
    EXPECT_EQ(preset.modWheelDestination, ModwheelDestination::vibrato);
    EXPECT_FALSE(preset.isUser);
    EXPECT_EQ(preset.bankNumber, 0);
    EXPECT_EQ(preset.programChangeNumber, 0);
    EXPECT_EQ(preset.version, TessalyPianoPreset("x").version);
    EXPECT_FALSE(preset.pathOnDisk);
    EXPECT_TRUE(preset.parameterValues.empty());
}

TEST(TessalyPianoPreset, TheTwoDictionaryReadersDifferAsStated)
{
    auto dictionary = PresetJSON::parse(sampleText);
    dictionary.erase("infoText");
    // Four entries, each with one peculiarity: no identifier, a decimal text, a hexadecimal text,
    // and no value. The two forms of fromDictionary treat them differently.
    dictionary["parameterValues"] = PresetJSON::parse(
        R"([{"value":0.25},{"identifier":"b","value":"0.5"},{"identifier":"c","value":"0x1p-2"},{"identifier":"d"}])");

    const auto lenient = TessalyPianoPreset::fromDictionary(dictionary);
    EXPECT_EQ(lenient.infoText, "Your Preset");
    EXPECT_EQ(lenient.uid, "0E7B1F2A-1111-4222-8333-444455556666");
    EXPECT_EQ(lenient.originalUid, "9A9A9A9A-1111-4222-8333-444455556666");
    // The lenient reader drops entries lacking an identifier or a value and reads texts as
    // numbers, so b and c remain: "0.5" gives 0.5 and "0x1p-2" is 1 times 2 to the power -2, which
    // is 0.25.
    ASSERT_EQ(lenient.parameterValues.size(), 2u);
    EXPECT_EQ(lenient.parameterValues[0].identifier(), "b");
    EXPECT_EQ(lenient.parameterValues[0].value(), 0.5f);
    EXPECT_EQ(lenient.parameterValues[1].value(), 0.25f);

    // With the flag false the stored uid is kept, but originalUid is set to that uid and the
    // stored originalUid is ignored. All four entries stay, with an empty identifier or a value of
    // 0 where something is missing.
    const auto kept = TessalyPianoPreset::fromDictionary(dictionary, false);
    EXPECT_EQ(kept.infoText, "Your Preset");
    EXPECT_EQ(kept.uid, "0E7B1F2A-1111-4222-8333-444455556666");
    EXPECT_EQ(kept.originalUid, kept.uid);
    ASSERT_EQ(kept.parameterValues.size(), 4u);
    EXPECT_EQ(kept.parameterValues[0].identifier(), "");
    EXPECT_EQ(kept.parameterValues[0].value(), 0.25f);
    EXPECT_EQ(kept.parameterValues[1].value(), 0.0f); // a text value is not read
    EXPECT_EQ(kept.parameterValues[3].value(), 0.0f);

    // With the flag true each read makes a new uid, so reading one dictionary twice gives two
    // distinct presets.
    const auto fresh1 = TessalyPianoPreset::fromDictionary(dictionary, true);
    const auto fresh2 = TessalyPianoPreset::fromDictionary(dictionary, true);
    EXPECT_NE(fresh1.uid, fresh2.uid);
    EXPECT_NE(fresh1.uid, kept.uid);
    EXPECT_EQ(fresh1.originalUid, fresh1.uid);
}

TEST(TessalyPianoPreset, ModulationDestinationInDictionaries)
{
    // Only the integer 1 selects tremolo. A text "1", the boolean true and numbers outside the
    // known ones fall back to vibrato in both readers, where the strict reader would throw.
    const struct {
        PresetJSON value;
        ModwheelDestination expected;
    } cases[] = {
        {1, ModwheelDestination::tremolo},    {0, ModwheelDestination::vibrato},
        {2, ModwheelDestination::vibrato},    {"1", ModwheelDestination::vibrato},
        {true, ModwheelDestination::vibrato}, {-1, ModwheelDestination::vibrato},
    };
    for (const auto &c : cases) {
        PresetDictionary dictionary = {{"modWheelDestination", c.value}};
        EXPECT_EQ(TessalyPianoPreset::fromDictionary(dictionary).modWheelDestination, c.expected) << c.value;
        EXPECT_EQ(TessalyPianoPreset::fromDictionary(dictionary, false).modWheelDestination, c.expected)
            << c.value;
    }
}

TEST(TessalyPianoPreset, DictionaryRoundTripKeepsEveryField)
{
    auto preset = samplePreset();
    preset.pathOnDisk = "somewhere";
    const auto dictionary = preset.dictionary();
    // dictionary gives an empty optional when the preset can't be encoded, so this is checked
    // before it is dereferenced.
    ASSERT_TRUE(dictionary);
    expectSameFields(TessalyPianoPreset::fromDictionary(*dictionary), preset);
    preset.pathOnDisk.reset();
    EXPECT_FALSE(preset.dictionary()->contains("pathOnDisk"));
}

TEST(TessalyPianoPreset, DictionaryFormSurvivesAPropertyList)
{
    auto preset = samplePreset();
    preset.pathOnDisk = "somewhere";
    const auto list = PresetCoding::propertyList(*preset.dictionary());
    ASSERT_TRUE(list.dictionary());
    // The kinds must survive the conversion. If isUser turned into an integer, or a value into
    // something other than a real, the readers could treat the member as mistyped.
    EXPECT_EQ(list.find("position")->kind(), PropertyList::Kind::integer);
    EXPECT_EQ(list.find("isUser")->kind(), PropertyList::Kind::boolean);
    EXPECT_EQ(list.find("parameterValues")->array()->at(0).find("value")->kind(), PropertyList::Kind::real);
    const auto reread = TessalyPianoPreset::fromDictionary(PresetCoding::json(list));
    expectSameFields(reread, preset);
    // Comparing the text as well shows that the trip through the property list leaves no trace in
    // what is saved.
    EXPECT_EQ(PresetCoding::compactText(reread.toJSON()), PresetCoding::compactText(preset.toJSON()));
}

TEST(TessalyPianoPreset, SettingValuesFromTheSoundReplacesThem)
{
    auto sound = seventeenControls();
    TessalyPianoPreset preset("savedState");
    const auto name = preset.name;
    preset.setParameterValues(sound);
    // The second call shows that the list is replaced: appending would leave 34 entries instead of
    // 17.
    preset.setParameterValues(sound);
    ASSERT_EQ(preset.parameterValues.size(), 17u);
    EXPECT_EQ(preset.parameterValues[16].identifier(), "tessalyPianoControl16");
    EXPECT_EQ(preset.parameterValues[16].value(), 16.0f / 17.0f);
    EXPECT_EQ(preset.modWheelDestination, ModwheelDestination::tremolo);
    EXPECT_EQ(preset.name, name);
}

// Non-finite values would silence or blow up the sound and make the bank unsavable; values
// outside the normalized range would drive a parameter past its ends.
TEST(TessalyPianoPreset, ReadersRejectNonFiniteAndClampOutOfRangeValues)
{
    const auto dictionary = PresetJSON::parse(
        R"({"parameterValues":[{"identifier":"nan","value":"nan"},{"identifier":"inf","value":"-inf"},)"
        R"({"identifier":"huge","value":1e300},{"identifier":"high","value":1.5},{"identifier":"low","value":-0.25},)"
        R"({"identifier":"ok","value":0.5}]})");
    // Three of six entries survive. The texts "nan" and "-inf" are read but are not finite, and
    // 1e300 overflows a float, so these are dropped. 1.5 is pulled down to 1 and -0.25 up to 0.
    const auto lenient = TessalyPianoPreset::fromDictionary(dictionary);
    ASSERT_EQ(lenient.parameterValues.size(), 3u);
    EXPECT_EQ(lenient.parameterValues[0].identifier(), "high");
    EXPECT_EQ(lenient.parameterValues[0].value(), 1.0f);
    EXPECT_EQ(lenient.parameterValues[1].value(), 0.0f);
    EXPECT_EQ(lenient.parameterValues[2].value(), 0.5f);
    EXPECT_TRUE(lenient.dictionary()) << "a preset read in is always savable";

    // This reader does not read texts (they give 0) and keeps every other entry.
    const auto other = TessalyPianoPreset::fromDictionary(dictionary, false);
    std::vector<std::pair<std::string, float>> values;
    for (const auto &pair : other.parameterValues) {
        values.emplace_back(pair.identifier(), pair.value());
    }
    // Only huge is missing: it is a real number that becomes infinite as a float. The entries nan
    // and inf are texts, so they count as 0 and stay.
    const std::vector<std::pair<std::string, float>> expected = {
        {"nan", 0.0f}, {"inf", 0.0f}, {"high", 1.0f}, {"low", 0.0f}, {"ok", 0.5f}};
    EXPECT_EQ(values, expected);
    EXPECT_TRUE(other.dictionary());

    auto json = PresetJSON::parse(sampleText);
    // 1e39 is above the largest float, about 3.4e38, so its entry is left out without an
    // exception, and 7 is clamped to 1. The strict reader throws for a wrong type but not for a
    // number out of range.
    json["parameterValues"] = PresetJSON::parse(
        R"([{"identifier":"huge","value":1e39},{"identifier":"high","value":7},{"identifier":"ok","value":0.5}])");
    const auto strict = TessalyPianoPreset::fromJSON(json);
    ASSERT_EQ(strict.parameterValues.size(), 2u);
    EXPECT_EQ(strict.parameterValues[0].value(), 1.0f);
    EXPECT_EQ(strict.parameterValues[1].value(), 0.5f);
}

TEST(TessalyPianoPreset, NonFiniteValueCannotBeWritten)
{
    auto preset = samplePreset();
    // Puts the value straight into the list, past the readers that would have filtered it out.
    preset.parameterValues.emplace_back("broken", std::numeric_limits<float>::quiet_NaN());
    EXPECT_THROW(PresetCoding::compactText(preset.toJSON()), PresetEncodingError);
    // The dictionary form reports the same failure by an empty result, where the text form throws.
    EXPECT_FALSE(preset.dictionary());
}

TEST(PresetCoding, FloatTextReadsAsThePlatformReadsIt)
{
    // A sign, a missing leading zero and hexadecimal notation are accepted; "-0X.8p0" is minus
    // 8/16, so -0.5. Blanks on either side, an empty text or a double sign give no value. Too
    // large a number gives infinity and too small a one gives 0, so callers must check for finite
    // values themselves.
    const struct {
        const char *text;
        std::optional<float> expected;
    } cases[] = {
        {"0.5", 0.5f},
        {"-0.5", -0.5f},
        {"+0.5", 0.5f},
        {"1e-1", 0.1f},
        {"0x1p-1", 0.5f},
        {"-0X.8p0", -0.5f},
        {".5", 0.5f},
        {" 0.5", std::nullopt},
        {"0.5 ", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"--1", std::nullopt},
        {"1e400", std::numeric_limits<float>::infinity()},
        {"1e-400", 0.0f},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PresetCoding::floatFromText(c.text), c.expected) << '"' << c.text << '"';
    }
    EXPECT_TRUE(std::isinf(*PresetCoding::floatFromText("-inf")));
    // NaN is not equal even to itself, so it can't be checked through the table's comparison.
    EXPECT_TRUE(std::isnan(*PresetCoding::floatFromText("nan")));
}
