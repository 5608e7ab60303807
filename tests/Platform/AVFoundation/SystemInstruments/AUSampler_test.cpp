/*
 * Drives AUSampler with MIDI events and its render block, and tells from pitch, peak and channel
 * which sample sounds and how loudly. The fixture writes a one-second 440 Hz file, creates an
 * empty sampler and keeps a sample clock that each render moves on. Sounds arrive by one of three
 * ways: audio files, a class-info preset or a sound bank. Events are scheduled as immediate, so a
 * test loads, sends its notes and then renders to hear them.
 */
#include "Platform/AVFoundation/SystemInstruments/AUSampler.hpp"

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/AudioUnitProperties.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/PropertyListSerialization.hpp"
#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"
#include "support/ThrownError.hpp"
#include "support/UnitRendering.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <span>

namespace {

constexpr double kRate = 44100;

std::vector<float> after(const std::vector<float> &samples, std::size_t from)
{
    // The start is capped at the length, so a start past the end yields an empty vector instead of
    // an invalid iterator.
    return {samples.begin() + std::ptrdiff_t(std::min(from, samples.size())), samples.end()};
}

class Sampler : public ::testing::Test {
  protected:
    void SetUp() override
    {
        wav = folder.path() / "a440.wav";
        sxtest::writeSineWav(wav, 440, 1.0);
        unit = AUAudioUnit::make<AUSampler>(AudioComponentDescription{});
    }
    void midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        const std::uint8_t bytes[3] = {status, data1, data2};
        unit->scheduleMIDIEventBlock()(AUEventSampleTimeImmediate, 0, 3, bytes);
    }
    /// Channel 0 of the next `frames`.
    std::vector<float> render(AUAudioFrameCount frames, std::vector<float> *right = nullptr)
    {
        std::vector<float> left;
        while (frames > 0) {
            const AUAudioFrameCount n = std::min<AUAudioFrameCount>(frames, 512);
            // The result holds n frames of the left channel followed by n of the right, which is
            // why it is split at n.
            const auto both = sxtest::renderCycle(*unit, n, time);
            left.insert(left.end(), both.begin(), both.begin() + n);
            if (right) {
                right->insert(right->end(), both.begin() + n, both.end());
            }
            // Kept in the fixture, so successive calls continue on one timeline and a held note
            // carries on from one render to the next.
            time += n;
            frames -= n;
        }
        return left;
    }
    // A preset with one zone on all keys, at its original pitch on key 60. The zone's waveform
    // number has to match the number in the file-references key, as that is what ties the zone to
    // the file. The voice count limits how many notes can sound together.
    PropertyList preset(bool oneShot, std::int64_t voices = 8) const
    {
        PropertyList::Dictionary layer{
            {"Zones", PropertyList::Array{PropertyList::Dictionary{{"waveform", std::int64_t(268435457)},
                                                                   {"root key", std::int64_t(60)},
                                                                   {"min key", std::int64_t(0)},
                                                                   {"max key", std::int64_t(127)}}}}};
        // The key is left out for ordinary zones, so those rely on the sampler's default trigger
        // behaviour.
        if (oneShot) {
            layer["trigger mode"] = std::int64_t(11);
        }
        return PropertyList::Dictionary{
            {"Instrument", PropertyList::Dictionary{{"Layers", PropertyList::Array{layer}}}},
            {"file-references", PropertyList::Dictionary{{"Sample:268435457", wav.string()}}},
            {"voice count", voices}};
    }

    sxtest::ScratchFolder folder;
    std::filesystem::path wav;
    std::shared_ptr<AUSampler> unit;
    double time = 0;
};

TEST_F(Sampler, IsSilentWhileEmpty)
{
    midi(0x90, 60, 100);
    AudioUnitRenderActionFlags flags = 0;
    unit->allocateRenderResources();
    // Filled with ones, so silence shows that the unit wrote zeros and did not merely leave the
    // buffers alone. The two mono buffers share this vector, 256 frames of 4 bytes each.
    std::vector<float> samples(2 * 256, 1.0f);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, 256 * 4, samples.data()};
    list.mBuffers[1] = {1, 256 * 4, samples.data() + 256};
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = 0;
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    EXPECT_EQ(unit->renderBlock()(&flags, &timestamp, 256, 0, &list, nullptr), noErr);
    EXPECT_EQ(sxtest::peak(samples), 0.0);
    // Besides zeroing the samples, the unit has to report the silence through the action flags.
    EXPECT_TRUE(flags & kAudioUnitRenderAction_OutputIsSilence);
}

TEST_F(Sampler, AFileOnEveryKeyIsPitchTrackedFromKey60)
{
    unit->loadAudioFiles({wav});
    // Twelve keys are an octave, so 72 doubles the 440 Hz of key 60 and 48 halves it.
    for (const auto &[key, frequency] : {std::pair{60, 440.0}, {72, 880.0}, {48, 220.0}}) {
        midi(0x90, std::uint8_t(key), 127);
        const auto sound = render(8192);
        EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(sound, 1024), kRate), frequency, 1.0) << key;
        EXPECT_NEAR(sxtest::peak(sound), 0.5, 0.02);
        midi(0x80, std::uint8_t(key), 0);
        // The first 1024 frames leave room for the release fade; after that the output must be
        // exactly zero.
        EXPECT_EQ(sxtest::peak(after(render(2048), 1024)), 0.0) << "released";
    }
    // Bend up two semitones, tuning down 100 cents: one semitone up.
    unit->setGlobalTuning(-100);
    // Bend data comes low 7 bits first: 127 + 127 × 128 = 16383, with 8192 as the centre. That is
    // 1.9998 semitones up, and less the one semitone of tuning it gives about 466.2 Hz.
    midi(0xE0, 0x7F, 0x7F);
    midi(0x90, 60, 127);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(render(8192), 1024), kRate),
                440 * std::exp2(((16383.0 - 8192) / 8192 * 2 - 1) / 12), 1.0);
}

TEST_F(Sampler, GainPanVolumeAndVelocity)
{
    unit->loadAudioFiles({wav});
    // -6.0206 dB is a factor of one half, which takes the file's peak of 0.5 to 0.25.
    unit->setMasterGain(-6.0206f);
    unit->setStereoPan(-100);
    midi(0x90, 60, 127);
    std::vector<float> right;
    const auto left = render(4096, &right);
    EXPECT_NEAR(sxtest::peak(left), 0.25, 0.01);
    EXPECT_EQ(sxtest::peak(right), 0.0);
    unit->setMasterGain(0);
    unit->setStereoPan(0);
    // Controller 123 is all notes off. Key 60 is still held from the first half, and the 1024
    // frames rendered next let it fade before the new note is measured.
    midi(0xB0, 123, 0);
    render(1024);
    midi(0xB0, 7, 127);
    midi(0x90, 60, 64); // gain 64/127
    // Velocity scales the level linearly: 0.5 × 64 / 127 is about 0.252.
    EXPECT_NEAR(sxtest::peak(render(4096)), 0.5 * 64 / 127, 0.01);
}

TEST_F(Sampler, SeveralFilesSitOnKeysFromSixty)
{
    const auto second = folder.path() / "a880.wav";
    sxtest::writeSineWav(second, 880, 1.0);
    unit->loadAudioFiles({wav, second});
    midi(0x90, 61, 127);
    // With several files each gets one key, so key 61 plays the second file at its own 880 Hz, not
    // shifted by a semitone.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(render(8192), 512), kRate), 880, 1.0);
    midi(0x80, 61, 0);
    render(1024);
    // Two files fill keys 60 and 61 only, so the next key has nothing to play.
    midi(0x90, 62, 127);
    EXPECT_EQ(sxtest::peak(render(2048)), 0.0);
}

TEST_F(Sampler, OneShotZonesIgnoreNoteOffAndSustainHoldsTheOthers)
{
    auto info = std::make_shared<const PropertyList>(preset(true));
    // The property's value is the shared pointer itself, so its address and size are passed, not
    // those of the list.
    ASSERT_EQ(AudioUnitSetProperty(unit.get(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &info,
                                   sizeof info),
              noErr);
    midi(0x90, 60, 127);
    render(1024);
    midi(0x80, 60, 0);
    EXPECT_GT(sxtest::peak(after(render(8192), 4096)), 0.4);
    // This window opens 1024 + 8192 + 36000 = 45216 frames after the note began, past the 44100
    // frames of a one-second sample.
    EXPECT_EQ(sxtest::peak(after(render(44100), 36000)), 0.0) << "ends with its sample";

    ASSERT_EQ(unit->setClassInfo(preset(false)), noErr);
    // Controller 64 is the sustain pedal. While it is down the note off sent below is held back,
    // and the note ends only once the pedal comes up.
    midi(0xB0, 64, 127);
    midi(0x90, 60, 127);
    midi(0x80, 60, 0);
    EXPECT_GT(sxtest::peak(after(render(4096), 2048)), 0.4);
    midi(0xB0, 64, 0);
    EXPECT_EQ(sxtest::peak(after(render(2048), 1024)), 0.0);

    CFPropertyListRef readBack;
    std::uint32_t size = sizeof readBack;
    ASSERT_EQ(AudioUnitGetProperty(unit.get(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &readBack,
                                   &size),
              noErr);
    // The preset read back must equal the one written, key for key, with nothing added or dropped.
    EXPECT_EQ(*readBack, preset(false));
}

TEST_F(Sampler, OldestVoiceIsStolen)
{
    // With a single voice, the second note has to take it from the first.
    ASSERT_EQ(unit->setClassInfo(preset(false, 1)), noErr);
    midi(0x90, 60, 127);
    midi(0x90, 72, 127);
    const auto sound = render(8192);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(sound, 1024), kRate), 880, 1.0);
    // Two notes sounding together could reach a peak near 1.0, so 0.5 confirms that the first is
    // gone.
    EXPECT_NEAR(sxtest::peak(sound), 0.5, 0.02);
}

TEST_F(Sampler, RefusedLoadsKeepTheOldSound)
{
    unit->loadAudioFiles({wav});
    const auto before = unit->classInfo();
    const auto exs = folder.path() / "piano.exs";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is loaded.
    std::ofstream(exs) << "not a preset";
    const auto corrupt = folder.path() / "broken.sf2";
    std::ofstream(corrupt) << "RIFF....sfbk";
    const auto status = [](auto &&load) { return OSStatus(sxtest::thrownError(load).code()); };
    EXPECT_EQ(status([&] { unit->loadInstrument(exs); }), kAudioFileUnsupportedFileTypeError);
    EXPECT_EQ(status([&] { unit->loadInstrument(folder.path() / "missing.aupreset"); }), kAudioFileFileNotFoundError);
    EXPECT_EQ(status([&] { unit->loadAudioFiles({folder.path() / "missing.wav"}); }), kAudioFileFileNotFoundError);
    // The same file is refused for another reason here: as an instrument its type is unsupported,
    // as an audio file its content is invalid.
    EXPECT_EQ(status([&] { unit->loadAudioFiles({exs}); }), kAudioFileInvalidFileError);
    EXPECT_EQ(status([&] { unit->loadSoundBankInstrument(corrupt, 0, 121, 0); }), kAudioFileInvalidFileError);
    // Banks 121 and 120 select melodic and percussion programs. 7 is neither, and that error takes
    // precedence over the corrupt file.
    EXPECT_EQ(status([&] { unit->loadSoundBankInstrument(corrupt, 0, 7, 0); }), kAudio_ParamError);
    EXPECT_EQ(unit->setClassInfo(PropertyList::Dictionary{{"name", "x"}}), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit->setClassInfo(PropertyList("x")), kAudioUnitErr_InvalidPropertyValue);
    // Checked after all the refusals, so none of them may have changed the preset; the note below
    // shows that the file still plays too.
    EXPECT_EQ(unit->classInfo(), before);
    midi(0x90, 72, 127);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(render(8192), 1024), kRate), 880, 1.0);
}

TEST_F(Sampler, PlaysSoundFontPrograms)
{
    const auto bank = folder.path() / "sines.sf2";
    // The pairs are SoundFont bank and program. Program 5 of bank 0 is loaded through 121, and
    // program 0 of bank 128, the drum bank, through 120.
    sxtest::writeSineSoundFont(bank, {{0, 5}, {128, 0}});
    unit->loadSoundBankInstrument(bank, 5, 121, 0);
    midi(0x90, 81, 127);
    auto sound = render(16384);
    // Makes sure there is sound at all, since a frequency measured on near silence would mean
    // nothing.
    EXPECT_GT(sxtest::rms(after(sound, 8192)), 0.01);
    // Key 81 is the A at 880 Hz and key 69 the one at 440 Hz, so the bank's samples have to follow
    // the standard key tuning.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(sound, 8192), kRate), 880, 2.0);
    unit->loadSoundBankInstrument(bank, 0, 120, 0);
    midi(0x90, 69, 127);
    sound = render(16384);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(sound, 8192), kRate), 440, 2.0);
    // A program the bank lacks: refused, the drum program still plays.
    EXPECT_EQ(sxtest::thrownError([&] { unit->loadSoundBankInstrument(bank, 9, 121, 0); }).code(),
              kAudioUnitErr_InvalidPropertyValue);
    midi(0x90, 57, 127);
    EXPECT_GT(sxtest::rms(after(render(16384), 8192)), 0.01);
}

} // namespace
