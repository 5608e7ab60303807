/*
 * Checks how an SXAudioFile hands itself to playback nodes: a player, a sampler and a MIDI
 * sampler. The tests write a one-second 440 Hz WAV into a scratch folder, open it and ask the file
 * object for nodes. Deleting the WAV while the object stays open forces the paths where a node
 * cannot open it again, and there the tests look at the fallback or at the logged error.
 */
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"

#include "Platform/CoreMIDI/MIDIServices.hpp"
#include "Sonorix/MIDI/SXMIDISampler.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"
#include "Sonorix/Nodes/Playback/Players/PlayerTestSupport.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

struct AudioFileNodes : sxtest::GraphFixture {
    sxtest::ScratchFolder folder;

    std::shared_ptr<SXAudioFile> sine(const char *name)
    {
        const auto path = folder.path() / name;
        sxtest::writeSineWav(path, 440.0, 1.0, SXSettings::sampleRate());
        return std::make_shared<SXAudioFile>(forReading, path);
    }
    /// The file stays open while nothing is left on disk for anyone to open again.
    std::shared_ptr<SXAudioFile> orphan(const char *name)
    {
        // The removal has to come after sine(), which needs the path on disk to open the file.
        auto file = sine(name);
        std::filesystem::remove(file->url());
        return file;
    }
    /// The "fileHandling" error lines that name the operation.
    static std::vector<LogRecord> errors(const LogCapture &capture, const std::string &operation)
    {
        std::vector<LogRecord> found;
        for (const auto &record : capture.records()) {
            // The colons on both sides tie the match to the operation field. The bare word
            // "sampler" would also be found in the text "Cannot create sampler: ".
            if (record.category == "fileHandling" && record.type == OSLogType::error &&
                record.message.find(":" + operation + ":") != std::string::npos) {
                found.push_back(record);
            }
        }
        return found;
    }
};

TEST_F(AudioFileNodes, APlayerReadsACopyOfItsOwnOrTheFileItself)
{
    const auto file = sine("tone.wav");
    const auto first = file->player();
    const auto second = file->player();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    ASSERT_TRUE(first->audioFile());
    EXPECT_NE(first->audioFile(), file) << "reopened";
    EXPECT_EQ(first->audioFile()->url(), file->url());
    EXPECT_NE(first->audioFile(), second->audioFile());
    EXPECT_EQ(first->duration(), 1.0);

    const auto gone = orphan("gone.wav");
    // With nothing on disk to reopen, the player falls back to the very object it was asked from.
    EXPECT_EQ(gone->player()->audioFile(), gone);
}

TEST_F(AudioFileNodes, ASamplerOfTheFilePlaysIt)
{
    const auto file = sine("a440.wav");
    const auto sampler = file->sampler();
    const auto other = file->sampler();
    ASSERT_TRUE(sampler && other);
    EXPECT_NE(sampler, other);
    EXPECT_NE(sampler->samplerUnit(), other->samplerUnit());
    ASSERT_EQ(sampler->audioFiles().size(), 1u);
    EXPECT_EQ(sampler->audioFiles()[0], file);

    engine()->connect(sampler->avAudioUnitOrNode(), engine()->mainMixerNode(), SXSettings::audioFormat());
    startOffline(4096);
    // Note 60 is expected to sound at the recorded 440 Hz, so that key plays the file without a
    // pitch shift.
    sampler->play(60, 127, 0);
    const auto sound = playertest::renderChannel0(16384);
    // Measures 8192 of the 16384 rendered frames, leaving out 4096 at each end so that the onset
    // of the note does not disturb level and pitch.
    const std::span<const float> steady(sound.data() + 4096, 8192);
    EXPECT_GT(sxtest::rms(steady), 0.01);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, SXSettings::sampleRate()), 440.0, 4.0);
}

TEST_F(AudioFileNodes, ASamplerThatCannotLoadTheFileIsReturnedAfterOneErrorLine)
{
    const auto file = orphan("lost.wav");
    for (const char *operation : {"sampler", "midiSampler"}) {
        // A fresh capture in each round keeps the error line of the first operation out of the
        // count for the second.
        LogCapture capture;
        const bool midi = std::string(operation) == "midiSampler";
        std::shared_ptr<SXAppleSampler> node;
        if (midi) {
            const auto sampler = file->midiSampler();
            ASSERT_TRUE(sampler);
            // Taken down here while the pointer still has the MIDI sampler type; node keeps it
            // only as an SXAppleSampler.
            sampler->destroyEndpoint();
            node = sampler;
        } else {
            node = file->sampler();
        }
        ASSERT_TRUE(node) << operation;
        const auto lines = errors(capture, operation);
        ASSERT_EQ(lines.size(), 1u) << operation;
        EXPECT_NE(lines[0].message.find(":Cannot create sampler: "), std::string::npos) << lines[0].message;
        // Even after a failed load the returned node has its unit attached to the fixture's
        // engine.
        EXPECT_EQ(node->samplerUnit()->engine(), engine());
    }
}

TEST_F(AudioFileNodes, EachMIDISamplerHasADestinationOfItsOwn)
{
    const auto file = sine("midi.wav");
    const auto first = file->midiSampler();
    const auto second = file->midiSampler();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->midiIn(), 0u);
    EXPECT_NE(first->midiIn(), second->midiIn());
    for (const auto &sampler : {first, second}) {
        std::string name;
        // Both destinations carry the same name, so only the endpoint reference tells the samplers
        // apart.
        MIDIObjectGetStringProperty(sampler->midiIn(), kMIDIPropertyName, &name);
        EXPECT_EQ(name, "MIDI Sampler");
        ASSERT_EQ(sampler->audioFiles().size(), 1u);
        EXPECT_EQ(sampler->audioFiles()[0], file);
        sampler->destroyEndpoint();
    }
}

} // namespace
