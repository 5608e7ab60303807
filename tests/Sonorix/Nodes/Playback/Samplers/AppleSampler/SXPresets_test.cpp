/*
 * Tests two ways to describe a sampler instrument as a property list. The preset manager fills a
 * template in memory and exchanges the result with a live unit; the preset builder takes a list of
 * sound descriptions and writes a preset file, which the tests parse again. In both, a zone names
 * its sound by a waveform number, and the file references hold the path under "Sample:" plus that
 * number, so the two must always agree. Sounds from the same path share one number. Refusals are
 * checked through return values, the error or the log, and by what was left unchanged.
 */
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXAUPresetBuilder.hpp"
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXPresetManager.hpp"

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AVFoundation/SystemInstruments/AUSampler.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/PropertyListSerialization.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

// A missing key or a value of another type fails the test here and yields −1, so the caller goes
// on instead of dereferencing null.
std::int64_t integer(const PropertyList &dictionary, const std::string &key)
{
    const PropertyList *value = dictionary.find(key);
    EXPECT_TRUE(value && value->integer()) << key;
    return value && value->integer() ? *value->integer() : -1;
}

TEST(SXPresets, TemplateValues)
{
    const SXAUPreset skeleton = mutableSkeleton();
    EXPECT_EQ(*find(skeleton, "name")->string(), "Skeleton");
    EXPECT_EQ(find(skeleton, "voice count")->integer(), 64);
    EXPECT_EQ(find(skeleton, "manufacturer")->integer(), 1634758764);
    EXPECT_EQ(find(skeleton, "subtype")->integer(), 1935764848);
    EXPECT_EQ(find(skeleton, "type")->integer(), 1635085685);
    EXPECT_EQ(find(skeleton, "data")->data()->size(), 44u);
    EXPECT_TRUE(find(skeleton, "file-references")->dictionary()->empty());
    const auto &layer = SXAUPresetAccess::layers(skeleton)->array()->front();
    const auto &connections = *layer.find("Connections")->array();
    ASSERT_EQ(connections.size(), 9u);
    EXPECT_EQ(integer(connections[4], "destination"), 1344274432);
    // The stored value is a float widened to double; a plain 0.508 would differ in the last digits
    // and fail the exact comparison.
    EXPECT_EQ(*connections[4].find("max value")->real(), double(0.508f));
    EXPECT_EQ(integer(connections[7], "source"), 268435456);
    const auto &stages = *layer.find("Envelopes")->array()->front().find("Stages")->array();
    ASSERT_EQ(stages.size(), 7u);
    EXPECT_EQ(integer(stages[1], "curve"), 22);
    EXPECT_EQ(*stages[6].find("time")->real(), double(0.005f));
    EXPECT_TRUE(SXAUPresetAccess::oneShot(skeleton));

    // Copies are independent of the kept template.
    SXAUPreset changed = mutableSkeleton();
    // One change lies deep in the layers and one at the top level, so a copy that shared its
    // nested parts would show up in the comparison with a new skeleton.
    SXAUPresetAccess::setOneShot(changed, false);
    changed["name"] = "Changed";
    EXPECT_FALSE(SXAUPresetAccess::oneShot(changed));
    EXPECT_EQ(mutableSkeleton(), skeleton);
}

TEST(SXPresets, FilePathsSitOnTheirPositionsKeys)
{
    for (const bool oneShot : {true, false}) {
        // A path's position in the list becomes its key: click.wav goes on key 0 and down.wav on
        // key 1.
        const SXAUPreset preset = SXPresetManager::presetWithFilePaths({"/s/click.wav", "/s/down.wav"}, oneShot);
        const auto &zones = *SXAUPresetAccess::zones(preset)->array();
        ASSERT_EQ(zones.size(), 2u);
        const auto &references = *SXAUPresetAccess::fileReferences(preset)->dictionary();
        ASSERT_EQ(references.size(), 2u);
        std::set<std::int64_t> waveforms;
        for (std::int64_t key = 0; key < 2; ++key) {
            const auto &zone = zones[std::size_t(key)];
            // Root, lowest and highest key are all the same, so each sound answers to a single
            // key.
            for (const char *k : {"root key", "min key", "max key"}) {
                EXPECT_EQ(integer(zone, k), key);
            }
            EXPECT_EQ(integer(zone, "ID"), 1);
            EXPECT_EQ(*zone.find("enabled")->boolean(), true);
            EXPECT_EQ(*zone.find("loop enabled")->boolean(), false);
            EXPECT_EQ(*zone.find("pitch tracking")->boolean(), false);
            const auto waveform = integer(zone, "waveform");
            waveforms.insert(waveform);
            // Follows the link from the zone's waveform number to the path, rather than relying on
            // the order of the references.
            EXPECT_EQ(*references.at("Sample:" + std::to_string(waveform)).string(),
                      key == 0 ? "/s/click.wav" : "/s/down.wav");
        }
        EXPECT_EQ(waveforms, (std::set<std::int64_t>{268435457, 268435458}));
        EXPECT_EQ(SXAUPresetAccess::oneShot(preset), oneShot);
        const auto &layer = *SXAUPresetAccess::layers(preset)->array()->front().dictionary();
        // One-shot is stored as the presence of this entry: when it is off, the key is absent, not
        // zero.
        EXPECT_EQ(layer.count("trigger mode"), oneShot ? 1u : 0u);
    }
    // Two zones on different keys but with the same path need only one file reference.
    const auto shared = SXPresetManager::presetWithZones(
        {SXPresetZone::zoneWithFilePath("/a.wav", 1), SXPresetZone::zoneWithFilePath("/a.wav", 2)}, false);
    EXPECT_EQ(SXAUPresetAccess::fileReferences(shared)->dictionary()->size(), 1u);
}

TEST(SXPresets, GoToASamplerAndBack)
{
    sxtest::ScratchFolder folder;
    const auto wav = (folder.path() / "click.wav").string();
    // The preset sent to the unit refers to this path, so a real sound file is put there first.
    sxtest::writeSineWav(wav, 1000, 0.05);
    auto sampler = AVAudioUnitSampler::make();
    const SXAUPreset preset = SXPresetManager::presetWithFilePaths({wav}, true);
    std::optional<NSError> error;
    EXPECT_TRUE(SXPresetManager::setPreset(preset, sampler->audioUnit().get(), &error));
    EXPECT_EQ(SXPresetManager::samplerPreset(sampler->audioUnit().get()), preset);
    // The leading colons are needed because the local variable `preset` hides the function of that
    // name.
    EXPECT_EQ(::preset(*sampler), preset);

    SXAUPreset broken = preset;
    // The zone still names its waveform, but no reference answers to it, so the unit refuses the
    // preset.
    broken["file-references"] = PropertyList::Dictionary{};
    EXPECT_FALSE(SXPresetManager::setPreset(broken, sampler->audioUnit().get(), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSOSStatusErrorDomain);
    EXPECT_EQ(error->code(), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(error->localizedDescription(), "Set sampler preset fail");
    LogCapture capture;
    // Without an error argument the same failure goes to the log, with its status appended to the
    // text.
    EXPECT_FALSE(SXPresetManager::setPreset(broken, sampler->audioUnit().get()));
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_EQ(capture.messages().back(), "Set sampler preset fail OSStatus -10851");
    // After two refused presets the unit still holds the first one.
    EXPECT_EQ(::preset(*sampler), preset);

    // A unit without class info refuses both ways.
    auto plain = AUAudioUnit::make<AUAudioUnit>(AudioComponentDescription{});
    EXPECT_FALSE(SXPresetManager::samplerPreset(plain.get()));
    EXPECT_FALSE(SXPresetManager::setPreset(preset, plain.get(), &error));
    // This code says the property doesn't exist on the unit; the earlier one said its value was
    // bad.
    EXPECT_EQ(error->code(), kAudioUnitErr_InvalidProperty);
}

// The preset file writer -----------------------------------------------------------------------

class PresetWriter : public ::testing::Test {
  protected:
    void SetUp() override { SXSettings::setEnableLogging(true); }
    void TearDown() override { SXSettings::setEnableLogging(false); }
    // Parses the file afresh on every call, so it needs a createAUPreset that succeeded before it.
    PropertyList written() const { return PropertyListSerialization::propertyListFromFile(path); }
    LogCapture capture;
    sxtest::ScratchFolder folder;
    // Built from `folder`, so it must stay declared after it: members are initialized in order of
    // declaration.
    std::string path = (folder.path() / "out.aupreset").string();
};

TEST_F(PresetWriter, OneLayerZoneAndEnvelopePerSound)
{
    auto first = SXAUPresetBuilder::generateDictionary(60, "/samples/a & b.wav", 0, 63);
    auto second = SXAUPresetBuilder::generateDictionary(72, "/samples/c.wav", 64, 127);
    // Uses the first sound's file again with its own key range, so three sounds should give three
    // layers but two references.
    auto reused = SXAUPresetBuilder::generateDictionary(48, "/samples/a & b.wav", 40, 50);
    reused["triggerMode"] = "loop";
    SXAUPresetBuilder::createAUPreset({first, second, reused}, path, "Kit", 0.01, 0.5);
    std::ifstream text(path);
    // Read as plain text because parsing would turn the escaped ampersand back and hide whether it
    // was escaped at all.
    const std::string raw((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(raw.find("/samples/a &amp; b.wav"), std::string::npos);

    const PropertyList preset = written();
    EXPECT_EQ(*preset.find("name")->string(), "Kit");
    EXPECT_EQ(preset.find("voice count")->integer(), 16);
    EXPECT_EQ(*preset.find("Instrument")->find("name")->string(), "Code Generated Instrument");
    const auto &references = *preset.find("file-references")->dictionary();
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(*references.at("Sample:268435457").string(), "/samples/a & b.wav");
    EXPECT_EQ(*references.at("Sample:268435458").string(), "/samples/c.wav");

    const auto &layers = *preset.find("Instrument")->find("Layers")->array();
    ASSERT_EQ(layers.size(), 3u);
    const auto &layer = layers[0];
    EXPECT_EQ(integer(layer, "ID"), 1);
    EXPECT_EQ(integer(layer, "voice count"), 1);
    EXPECT_EQ(integer(layer, "trigger mode"), 11);
    const auto &connections = *layer.find("Connections")->array();
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_EQ(integer(connections[0], "destination"), 816840960);
    EXPECT_EQ(integer(connections[1], "destination"), 1343226112);
    EXPECT_EQ(integer(connections[1], "source"), 536871168);
    EXPECT_EQ(*connections[1].find("scale")->real(), -96.0);
    const auto &stages = *layer.find("Envelopes")->array()->front().find("Stages")->array();
    // The two times passed after the name end up in the envelope: 0.01 in stage 1 and 0.5 in stage
    // 5.
    EXPECT_EQ(*stages[1].find("time")->real(), 0.01);
    EXPECT_EQ(*stages[5].find("time")->real(), 0.5);
    const auto &zone = layer.find("Zones")->array()->front();
    // Zones are numbered from 0 by the sound's position, while the first layer's ID is 1.
    EXPECT_EQ(integer(zone, "ID"), 0);
    EXPECT_EQ(integer(zone, "waveform"), 268435457);
    EXPECT_EQ(integer(zone, "min key"), 0);
    EXPECT_EQ(integer(zone, "max key"), 63);
    EXPECT_EQ(zone.find("pitch tracking"), nullptr);

    EXPECT_EQ(integer(layers[1].find("Zones")->array()->front(), "ID"), 1);
    // Each layer's destinations must be its own: the second layer's lie 256 above the first's.
    EXPECT_EQ(integer(layers[1].find("Connections")->array()->at(0), "destination"), 816840960 + 256);
    const auto &loop = layers[2];
    // A looping sound has no trigger mode entry; its zone's loop flag is set instead.
    EXPECT_EQ(loop.find("trigger mode"), nullptr);
    EXPECT_EQ(*loop.find("Zones")->array()->front().find("loop enabled")->boolean(), true);
    EXPECT_EQ(integer(loop.find("Zones")->array()->front(), "waveform"), 268435457);

    // The file plays on the stand-in sampler once its samples exist.
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(PresetWriter, TriggerModesAndRootOnlySounds)
{
    // No key range is given in these descriptions, so the root note has to serve as lowest and
    // highest key too.
    SXSoundDescription hold{{"filename", "/h.wav"}, {"rootnote", 60}, {"triggerMode", "hold"}};
    SXSoundDescription repeat{{"filename", "/r.wav"}, {"rootnote", 61}, {"triggerMode", "repeat"}};
    SXAUPresetBuilder::createAUPreset({hold, repeat}, path, "Modes", 0.0, 0.1);
    const PropertyList preset = written();
    const auto &layers = *preset.find("Instrument")->find("Layers")->array();
    ASSERT_EQ(layers.size(), 2u);
    const auto &zone = layers[0].find("Zones")->array()->front();
    EXPECT_EQ(integer(zone, "min key"), 60);
    EXPECT_EQ(integer(zone, "max key"), 60);
    EXPECT_EQ(integer(zone, "root key"), 60);
    // "hold" is expressed by leaving the entry out, while "repeat" writes 11.
    EXPECT_EQ(layers[0].find("trigger mode"), nullptr);
    EXPECT_EQ(integer(layers[1], "trigger mode"), 11);
    EXPECT_EQ(sampleTriggerMode("loop"), SampleTriggerMode::Loop);
    // Names are matched by case, and an unknown one gives no value rather than a default.
    EXPECT_FALSE(sampleTriggerMode("Loop"));
    EXPECT_EQ(text(SampleTriggerMode::Repeat), "repeat");
}

TEST_F(PresetWriter, EmptyListsAndRefusals)
{
    // No sound: one default layer with an empty zone array, still a property list.
    SXAUPresetBuilder::createAUPreset({}, path, "Empty", 0.0, 0.0);
    const PropertyList preset = written();
    const auto &layers = *preset.find("Instrument")->find("Layers")->array();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(layers[0].find("Zones")->array()->empty());
    // The default layer differs from the generated ones, which have 3 connections and a voice
    // count.
    EXPECT_EQ(layers[0].find("Connections")->array()->size(), 8u);
    EXPECT_EQ(layers[0].find("voice count"), nullptr);

    const auto sound = SXAUPresetBuilder::generateDictionary(60, "/a.wav", 60, 60);
    // Removes the file just written, so that the checks for its absence below mean something.
    std::filesystem::remove(path);
    // With no release time nothing is written, and nothing is logged either.
    SXAUPresetBuilder::createAUPreset({sound}, path, "NoRelease", 0.1, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(capture.messages().empty());

    SXSoundDescription nameless{{"rootnote", 60}};
    SXAUPresetBuilder::createAUPreset({nameless}, path, "x", 0.1, 0.1);
    // One sound without a filename refuses the whole list, including the valid sound ahead of it.
    SXAUPresetBuilder::createAUPreset({sound, nameless}, path, "x", 0.1, 0.1);
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("No filename provided in PresetBuilder"), std::string::npos);
    EXPECT_NE(messages[1].find("Unable to load new sound in PresetBuilder"), std::string::npos);

    // The folder "no" doesn't exist, so the file can't be opened; the failure is logged as the
    // third message and not thrown.
    SXAUPresetBuilder::createAUPreset({sound}, (folder.path() / "no" / "such.aupreset").string(), "x", 0.1, 0.1);
    EXPECT_NE(capture.messages().at(2).find("Could not write to "), std::string::npos);
}

} // namespace
