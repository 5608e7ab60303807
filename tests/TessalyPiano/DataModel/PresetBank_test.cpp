/*
 * Checks a bank in memory and its JSON forms without touching the disk. The strict reader,
 * fromJSON, throws on any of the defects listed here, while fromDictionary and fromJSONData return
 * an empty result for input they cannot use and fill in or replace some members. The remaining
 * tests edit a bank's preset list and follow the order through the preset names.
 */
#include "TessalyPiano/DataModel/PresetBank.hpp"

#include <gtest/gtest.h>

namespace {

TessalyPianoPreset named(const std::string &name)
{
    TessalyPianoPreset preset(name);
    preset.version = "1";
    preset.parameterValues = {ParameterValuePair("tessalyPianovolumeControl", 0.5f)};
    return preset;
}

PresetBank bankOf(const std::vector<std::string> &names)
{
    PresetBank bank;
    bank.name = "Keys";
    for (const auto &n : names) {
        bank.presets.push_back(named(n));
    }
    return bank;
}

std::vector<std::string> names(const PresetBank &bank)
{
    std::vector<std::string> result;
    for (const auto &p : bank.presets) {
        result.push_back(p.name);
    }
    return result;
}

} // namespace

TEST(PresetBank, JSONRoundTripKeepsMemberOrder)
{
    auto bank = bankOf({"Piano", "Pad"});
    // A fixed UUID makes the start of the text predictable. It is given in small letters and
    // written in capitals.
    bank.uuid = UUID::fromString("a0a0a0a0-b1b1-4c2c-8d3d-e4e4e4e4e4e4").value();
    // Zero is a real bank number and has to be written out, not taken for a missing one.
    bank.midiBankChangeNumber = 0;
    bank.canDelete = false;
    const auto text = PresetCoding::compactText(bank.toJSON());
    // The opening fixes uuid, name and presets as the first members, and the ending checked next
    // fixes the last two, so together they pin the order.
    EXPECT_EQ(
        text.rfind(R"({"uuid":"A0A0A0A0-B1B1-4C2C-8D3D-E4E4E4E4E4E4","name":"Keys","presets":[{"uid":)", 0),
        0u);
    EXPECT_NE(text.find(R"(}]}],"midiBankChangeNumber":0,"canDelete":false})"), std::string::npos);
    const auto reread = PresetBank::fromJSON(PresetJSON::parse(text));
    EXPECT_EQ(reread.uuid, bank.uuid);
    EXPECT_EQ(names(reread), names(bank));
    EXPECT_EQ(reread.presetUids(), bank.presetUids());
    EXPECT_EQ(reread.midiBankChangeNumber, 0);
    EXPECT_FALSE(reread.canDelete);
    EXPECT_EQ(PresetCoding::compactText(reread.toJSON()), text);

    // A bank without a number leaves the member out altogether instead of writing null.
    bank.midiBankChangeNumber.reset();
    EXPECT_EQ(PresetCoding::compactText(bank.toJSON()).find("midiBankChangeNumber"), std::string::npos);
}

TEST(PresetBank, StrictReaderRejectsTheWholeBank)
{
    const auto valid = bankOf({"Piano", "Pad"}).toJSON();
    // The unchanged bank must be accepted, or the rejections below would prove nothing.
    EXPECT_NO_THROW(PresetBank::fromJSON(valid));
    // Each case spoils one thing in a fresh copy of the valid bank, so the exception can only come
    // from that defect. The numbers 300 and -1 lie just outside what an 8-bit unsigned value can
    // hold, 0 to 255.
    const struct {
        const char *what;
        PresetJSON json;
    } cases[] = {
        {"a preset lacks infoText",
         [&] {
             // Only the second preset is damaged, yet the whole bank is refused and not just that
             // preset.
             auto j = valid;
             j["presets"][1].erase("infoText");
             return j;
         }()},
        {"uuid is not a UUID",
         [&] {
             auto j = valid;
             j["uuid"] = "not-a-uuid";
             return j;
         }()},
        {"bank number 300",
         [&] {
             auto j = valid;
             j["midiBankChangeNumber"] = 300;
             return j;
         }()},
        {"bank number -1",
         [&] {
             auto j = valid;
             j["midiBankChangeNumber"] = -1;
             return j;
         }()},
        {"no canDelete",
         [&] {
             auto j = valid;
             j.erase("canDelete");
             return j;
         }()},
        {"no name",
         [&] {
             auto j = valid;
             j.erase("name");
             return j;
         }()},
        {"presets not a list",
         [&] {
             auto j = valid;
             j["presets"] = PresetJSON::object();
             return j;
         }()},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(PresetBank::fromJSON(c.json), PresetDecodingError) << c.what;
    }
    // A null number is accepted and reads the same as a missing one.
    auto nullNumber = valid;
    nullNumber["midiBankChangeNumber"] = nullptr;
    EXPECT_FALSE(PresetBank::fromJSON(nullNumber).midiBankChangeNumber);
}

TEST(PresetBank, DictionaryReaderIsLenient)
{
    // The dictionary carries three oddities at once: a preset without infoText, canDelete set to
    // false and a number above 255. The reader answers with default text, true and no number.
    auto dictionary = bankOf({"Piano", "Pad"}).toJSON();
    dictionary["presets"][1].erase("infoText");
    dictionary["canDelete"] = false;
    dictionary["midiBankChangeNumber"] = 300;
    const auto first = PresetBank::fromDictionary(dictionary);
    // Reading the same data twice shows what is made anew: the bank's UUID differs each time,
    // while the presets keep the uids they were stored with.
    const auto second = PresetBank::fromDictionary(dictionary);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->canDelete);
    EXPECT_FALSE(first->midiBankChangeNumber);
    EXPECT_EQ(first->presets[1].infoText, "Your Preset");
    EXPECT_NE(first->uuid.uuidString(), dictionary["uuid"].get<std::string>());
    EXPECT_NE(first->uuid, second->uuid);
    EXPECT_EQ(first->presetUids(), second->presetUids());
    EXPECT_EQ(first->presets[0].uid, dictionary["presets"][0]["uid"].get<std::string>());

    dictionary["midiBankChangeNumber"] = 12;
    EXPECT_EQ(PresetBank::fromDictionary(dictionary)->midiBankChangeNumber, 12);

    // Although its value is overridden, canDelete still has to be present and a boolean.
    auto noCanDelete = dictionary;
    noCanDelete.erase("canDelete");
    EXPECT_FALSE(PresetBank::fromDictionary(noCanDelete));
    auto textCanDelete = dictionary;
    textCanDelete["canDelete"] = "true";
    EXPECT_FALSE(PresetBank::fromDictionary(textCanDelete));
    auto presetNotDictionary = dictionary;
    // One entry that is not an object makes the whole bank unreadable.
    presetNotDictionary["presets"].push_back(3);
    EXPECT_FALSE(PresetBank::fromDictionary(presetNotDictionary));

    // The first text breaks off; the second is valid JSON but a list instead of an object.
    EXPECT_FALSE(PresetBank::fromJSONData("{\"name\":"));
    EXPECT_FALSE(PresetBank::fromJSONData("[1,2]"));
    EXPECT_TRUE(PresetBank::fromJSONData(PresetCoding::compactText(dictionary)));
}

TEST(PresetBank, DuplicateInsertsAfterTheSourceWithAUniqueName)
{
    // "Piano 1" is already taken, so the first copy becomes "Piano 2".
    auto bank = bankOf({"Piano", "Piano 1"});
    const auto source = bank.presets[0];
    const auto copy = bank.duplicatePreset(source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Piano 2");
    EXPECT_NE(copy->uid, source.uid);
    EXPECT_EQ(copy->originalUid, copy->uid);
    EXPECT_EQ(copy->parameterValues.size(), source.parameterValues.size());
    EXPECT_EQ(names(bank), (std::vector<std::string>{"Piano", "Piano 2", "Piano 1"}));
    // Each copy goes directly behind the source, so the newer "Piano 3" stands before "Piano 2".
    EXPECT_EQ(bank.duplicatePreset(source)->name, "Piano 3");
    EXPECT_EQ(names(bank), (std::vector<std::string>{"Piano", "Piano 3", "Piano 2", "Piano 1"}));

    // A preset that is not in the bank gives no copy and leaves the four entries alone.
    EXPECT_FALSE(bank.duplicatePreset(named("Elsewhere")));
    EXPECT_EQ(bank.presets.size(), 4u);
}

TEST(PresetBank, RemoveAndReplaceActOnTheFirstMatch)
{
    auto bank = bankOf({"A", "B"});
    // The list is now A, B, A, with the same uid at both ends.
    bank.presets.push_back(bank.presets[0]);
    // Held as a copy, because removing an entry shifts the ones behind it.
    const auto twice = bank.presets[0];
    EXPECT_TRUE(bank.removePreset(twice.uid));
    // Only the leading A is gone; the one at the end stays for the replacement below.
    EXPECT_EQ(names(bank), (std::vector<std::string>{"B", "A"}));
    EXPECT_FALSE(bank.removePreset("no such uid"));

    const auto replacement = named("C");
    EXPECT_TRUE(bank.replacePreset(twice, replacement));
    EXPECT_EQ(names(bank), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(bank.presets[1].uid, replacement.uid);
    // The last match was replaced and its slot now carries the replacement's uid, so nothing is
    // left to find.
    EXPECT_FALSE(bank.replacePreset(twice, replacement));
}
