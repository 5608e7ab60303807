/*
 * Exercises a sampler node from its audio unit up to the MIDI messages that play it. The fixture
 * writes a one-second 440 Hz file into a scratch folder and captures the log; tests load that file
 * or a generated sound font, then look at the unit, the error thrown or the sound. To hear a note,
 * a test connects the sampler, starts the engine offline, plays and renders, then measures pitch
 * and level on channel 0. The MIDI tests use a subclass that lists each play, stop and controller
 * call before passing it on, so a packet can be compared with the calls it causes.
 */
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXAppleSampler.hpp"

#include "Platform/AVFoundation/SystemInstruments/AUSampler.hpp"
#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/CoreMIDI/MIDIPacket.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Sonorix/Internals/SXError.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"
#include "Sonorix/MIDI/SXMIDISampler.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"
#include "support/ThrownError.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class AppleSampler : public sxtest::GraphFixture {
  protected:
    AppleSampler()
    {
        SXSettings::setEnableLogging(true);
        sxtest::writeSineWav(folder.path() / "a440.wav", 440, 1.0, SXSettings::sampleRate());
    }
    // The main bundle is global and one test points it at the scratch folder, which is gone after
    // the test.
    ~AppleSampler() override { Bundle::setMain(nullptr); }
    // Matches the text anywhere in any message captured since the fixture was built, so it doesn't
    // tell which call logged it.
    bool logged(const std::string &text) const
    {
        for (const auto &m : capture.messages()) {
            if (m.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    /// Channel 0 of `frames` rendered offline through the engine's output.
    std::vector<float> render(AVAudioFrameCount frames)
    {
        // One 512-frame buffer is reused, so each block is copied out before the next overwrites
        // it; 8192 frames take 16 passes.
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
        std::vector<float> out;
        while (frames > 0) {
            const AVAudioFrameCount n = std::min<AVAudioFrameCount>(frames, 512);
            EXPECT_EQ(engine()->renderOffline(n, *buffer), AVAudioEngineManualRenderingStatus::success);
            out.insert(out.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + n);
            frames -= n;
        }
        return out;
    }
    // Needed before rendering: the sampler is attached to the engine when made, but has no path to
    // the output until this call.
    void connect(const SXAppleSampler &sampler)
    {
        engine()->connect(sampler.avAudioUnitOrNode(), engine()->mainMixerNode(), SXSettings::audioFormat());
    }
    // Drops the first `from` samples, so a measurement can skip the start of a note or its
    // release. `from` must not exceed the number of samples.
    static std::vector<float> after(const std::vector<float> &samples, std::size_t from)
    {
        return {samples.begin() + std::ptrdiff_t(from), samples.end()};
    }

    LogCapture capture;
    sxtest::ScratchFolder folder;
};

TEST_F(AppleSampler, IsAnAttachedNodeOverItsUnit)
{
    SXAppleSampler sampler;
    EXPECT_EQ(sampler.avAudioUnit(), sampler.samplerUnit());
    EXPECT_EQ(sampler.avAudioNode(), sampler.samplerUnit());
    EXPECT_EQ(sampler.internalAU(), sampler.samplerUnit()->audioUnit());
    EXPECT_EQ(sampler.samplerUnit()->engine(), engine());
    EXPECT_EQ(sampler.volume(), 1.0);

    // A replaced unit takes the node with it: the old one leaves the engine.
    const auto old = sampler.samplerUnit();
    // Made outside the sampler, so the engine it reports below can only come from setSamplerUnit,
    // which attaches the new unit as well as storing it.
    const auto fresh = AVAudioUnitSampler::make();
    sampler.setSamplerUnit(fresh);
    EXPECT_EQ(sampler.avAudioUnit(), fresh);
    EXPECT_EQ(sampler.avAudioNode(), fresh);
    EXPECT_EQ(sampler.internalAU(), fresh->audioUnit());
    EXPECT_EQ(fresh->engine(), engine());
    EXPECT_FALSE(old->engine());
}

TEST_F(AppleSampler, PropertiesDriveTheUnit)
{
    SXAppleSampler sampler;
    // The rows follow gain = (volume − 1) × 90 dB: 0.5 gives −45 and 1.5 gives +45.
    const struct {
        double volume, gain;
    } rows[] = {{0, -90}, {0.5, -45}, {1, 0}, {1.5, 45}};
    for (const auto &row : rows) {
        sampler.setVolume(row.volume);
        EXPECT_FLOAT_EQ(sampler.samplerUnit()->masterGain(), float(row.gain)) << row.volume;
    }
    sampler.setAmplitude(-6);
    EXPECT_EQ(sampler.samplerUnit()->masterGain(), -6.0f);
    // setAmplitude writes the unit's gain directly, so volume still returns the 1.5 of the last
    // row.
    EXPECT_EQ(sampler.volume(), 1.5);
    sampler.setPan(-1);
    // The unit's scale is a hundred times the sampler's, for pan as for tuning, where 1.5
    // semitones become 150 cents.
    EXPECT_EQ(sampler.samplerUnit()->stereoPan(), -100.0f);
    sampler.setTuning(1.5);
    EXPECT_EQ(sampler.samplerUnit()->globalTuning(), 150.0f);
    EXPECT_EQ(sampler.tuning(), 1.5);
}

TEST_F(AppleSampler, FindsFilesAndReportsMissingOnes)
{
    SXAppleSampler sampler;
    const std::string absolute = (folder.path() / "a440").string();
    // The path comes without its extension, which is a separate argument; the same name with
    // another extension finds nothing.
    EXPECT_EQ(sampler.findFileURL(absolute, "wav"), folder.path() / "a440.wav");
    EXPECT_FALSE(sampler.findFileURL(absolute, "sf2"));
    // A bare name is looked up in the main bundle, so the scratch folder has to become one first.
    Bundle::setMain(std::make_shared<Bundle>("io.sonorix.tests", folder.path(), PropertyList::Dictionary{}));
    EXPECT_EQ(sampler.findFileURL("a440", "wav"), folder.path() / "a440.wav");
    sampler.loadWav("a440");

    for (const auto &load : std::vector<std::function<void()>>{
             [&] { sampler.loadWav("missing"); }, [&] { sampler.loadEXS24("missing"); },
             [&] { sampler.loadSoundFont("missing", 0, 0); }}) {
        // All three loaders throw the same bare error for a missing file; only the log lines
        // checked below tell them apart.
        const NSError error = sxtest::thrownError(load);
        EXPECT_EQ(error.domain(), NSURLErrorDomain);
        EXPECT_EQ(error.code(), 256);
        EXPECT_TRUE(error.userInfo().empty());
    }
    EXPECT_TRUE(logged("WAV file not found."));
    EXPECT_TRUE(logged("File not found: missing"));
    EXPECT_TRUE(logged("Soundfont file not found: missing"));

    // The file exists but holds no instrument, so the load gets past the search and fails on the
    // content, with a different code.
    std::ofstream(folder.path() / "piano.exs") << "EXS instrument";
    EXPECT_EQ(sxtest::thrownError([&] { sampler.loadEXS24((folder.path() / "piano").string()); }).code(),
              kAudioFileUnsupportedFileTypeError);
    EXPECT_TRUE(logged("Error loading instrument resource "));
    // Unlike the loaders above, loadPath takes the complete path with its extension.
    EXPECT_EQ(sxtest::thrownError([&] { sampler.loadPath("/nonexistent/x.aupreset"); }).code(),
              kAudioFileFileNotFoundError);
    EXPECT_TRUE(logged("Error SXSampler.loadPath loading file at /nonexistent/x.aupreset"));
}

TEST_F(AppleSampler, SelectsSoundFontBanks)
{
    const auto bank = folder.path() / "sines.sf2";
    // Each pair is bank, then program, the reverse of loadSoundFont's last two arguments: {127, 1}
    // is loaded by (path, 1, 127).
    sxtest::writeSineSoundFont(bank, {{0, 5}, {127, 1}, {0, 0}, {128, 0}, {128, 3}});
    SXAppleSampler sampler;
    const std::string path = (folder.path() / "sines").string();
    // bank 0 → 121/0, 127 → 121/127, 128 → 120 (percussion), 200 → 120 as well.
    EXPECT_NO_THROW(sampler.loadSoundFont(path, 5, 0));
    EXPECT_NO_THROW(sampler.loadSoundFont(path, 1, 127));
    EXPECT_NO_THROW(sampler.loadSoundFont(path, 0, 128));
    EXPECT_NO_THROW(sampler.loadSoundFont(path, 3, 200));
    EXPECT_NO_THROW(sampler.loadMelodicSoundFont(path, 5));
    EXPECT_NO_THROW(sampler.loadPercussiveSoundFont(path, 3));
    // A snapshot after the last good load, a percussive one, hence 120. The refused loads below
    // are compared with it to show the program didn't change.
    const auto preset = sampler.samplerUnit()->sampler().classInfo();
    EXPECT_EQ(preset->find("bank MSB")->integer(), 120);
    EXPECT_EQ(sampler.samplerUnit()->sampler().classInfo(), preset);
    // Outside 8 bits: refused before the unit, which keeps its program.
    for (const auto &load : std::vector<std::function<void()>>{[&] { sampler.loadSoundFont(path, 256, 0); },
                                                               [&] { sampler.loadSoundFont(path, 0, -1); },
                                                               [&] { sampler.loadSoundFont(path, -3, 0); },
                                                               [&] { sampler.loadSoundFontOfType(path, 0, 300); }}) {
        EXPECT_EQ(sxtest::thrownError(load).code(), -50);
    }
    // Program 9 fits in 8 bits but isn't in the file, so this time the unit itself refuses, with
    // its own code and a log line, and still keeps the old program.
    EXPECT_EQ(sxtest::thrownError([&] { sampler.loadSoundFont(path, 9, 0); }).code(),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_TRUE(logged("Error loading SoundFont " + path));
    EXPECT_EQ(sampler.samplerUnit()->sampler().classInfo(), preset);
}

TEST_F(AppleSampler, PlaysOnlyWhileTheEngineRuns)
{
    SXAppleSampler sampler;
    sampler.loadWav((folder.path() / "a440").string());
    // The sound is loaded but the engine hasn't been started: play throws, while stop is accepted
    // quietly.
    const NSError error = sxtest::thrownError([&] { sampler.play(60, 100, 0); });
    EXPECT_EQ(asSXError(error), SXError::SonorixNotRunning);
    EXPECT_TRUE(logged("Cannot play note - Sonorix not running"));
    EXPECT_NO_THROW(sampler.stop(60, 0));

    connect(sampler);
    startOffline();
    sampler.play(72, 127, 0);
    const auto sound = render(8192);
    // Note 72 is an octave above 60, where the file sounds at its own pitch, so 440 Hz becomes
    // 880. The first 1024 frames are left out of the measurement.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(sound, 1024), SXSettings::sampleRate()), 880, 1.0);
    sampler.stop(72, 0);
    // The release may take up to 1024 frames; after that the output must be exactly zero.
    EXPECT_EQ(sxtest::peak(after(render(2048), 1024)), 0.0);
}

TEST_F(AppleSampler, SoundFontLoadersPlayAtPitch)
{
    const auto bank = folder.path() / "sines.sf2";
    sxtest::writeSineSoundFont(bank, {{0, 5}, {128, 0}});
    SXAppleSampler sampler;
    connect(sampler);
    startOffline();
    const std::string path = (folder.path() / "sines").string();
    for (const auto &load : std::vector<std::function<void()>>{[&] { sampler.loadMelodicSoundFont(path, 5); },
                                                               [&] { sampler.loadPercussiveSoundFont(path, 0); }}) {
        load();
        sampler.play(81, 127, 0);
        const auto sound = render(16384);
        // Checked before the pitch, because counting zero crossings means nothing on silence.
        EXPECT_GT(sxtest::rms(after(sound, 8192)), 0.01);
        // Note 81 is the A at 880 Hz in standard tuning, two octaves above 220.
        EXPECT_NEAR(sxtest::zeroCrossingFrequency(after(sound, 8192), SXSettings::sampleRate()), 880, 2.0);
        sampler.stop(81, 0);
        // Lets the stopped note die away, so that it can't be measured along with the next
        // loader's note.
        render(8192);
    }
}

// MIDI sampler ---------------------------------------------------------------------------------

class RecordingMIDISampler : public SXMIDISampler {
  public:
    // Opens the MIDI input itself, as a sampler built directly with `new` would have none; the
    // endpoint takes the sampler's own name.
    static std::shared_ptr<RecordingMIDISampler> make()
    {
        std::shared_ptr<RecordingMIDISampler> sampler(new RecordingMIDISampler);
        sampler->enableMIDI(SXManager::midi()->client(), sampler->name());
        return sampler;
    }
    // Listed before it is passed on, so the call is on record even if the base class throws.
    void play(std::uint8_t n, std::uint8_t v, std::uint8_t c) override
    {
        calls.push_back("play " + std::to_string(n) + " " + std::to_string(v) + " " + std::to_string(c));
        SXMIDISampler::play(n, v, c);
    }
    void stop(std::uint8_t n, std::uint8_t c) override
    {
        calls.push_back("stop " + std::to_string(n) + " " + std::to_string(c));
        // Throws after recording and before the base class is reached, to imitate a unit that
        // fails to stop a note.
        if (failStops) {
            throw NSError("test", 7, {{NSLocalizedDescriptionKey, "stop failed"}});
        }
        SXMIDISampler::stop(n, c);
    }
    void midiCC(std::uint8_t cc, std::uint8_t v, std::uint8_t c) override
    {
        calls.push_back("cc " + std::to_string(cc) + " " + std::to_string(v) + " " + std::to_string(c));
        SXMIDISampler::midiCC(cc, v, c);
    }
    std::vector<std::string> calls;
    bool failStops = false;
};

// Builds the list inside 256 words, 1024 bytes, which also gives it 32-bit alignment. The caller
// must keep the returned vector alive for as long as it uses the pointer cast from it.
std::vector<std::uint32_t> packetList(const std::vector<std::vector<std::uint8_t>> &packets)
{
    std::vector<std::uint32_t> words(256);
    auto *list = reinterpret_cast<MIDIPacketList *>(words.data());
    MIDIPacket *packet = MIDIPacketListInit(list);
    for (const auto &bytes : packets) {
        packet = MIDIPacketListAdd(list, words.size() * 4, packet, 0, bytes.size(), bytes.data());
    }
    return words;
}

TEST_F(AppleSampler, MIDISamplerPlaysWhatItsDestinationReceives)
{
    const auto sampler = RecordingMIDISampler::make();
    EXPECT_NE(sampler->midiIn(), 0u);
    EXPECT_EQ(sampler->name(), "MIDI Sampler");
    // The low half of the first byte is the channel, so 0xB3 is a controller on channel 3. A
    // note-on with velocity 0 counts as a stop, pitch bend and program change cause no call, and
    // the last row carries two messages in one packet.
    const struct {
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> calls;
    } rows[] = {
        {{0x90, 0x3C, 0x64}, {"play 60 100 0"}},
        {{0x90, 0x3C, 0x00}, {"stop 60 0"}},
        {{0x80, 0x3C, 0x40}, {"stop 60 0"}}, // note-offs end notes
        {{0xB3, 0x07, 0x7F}, {"cc 7 127 3"}},
        {{0xE0, 0x00, 0x40}, {}},
        {{0xC0, 0x05}, {}},
        {{0x91, 0x40, 0x10, 0x81, 0x40, 0x00}, {"play 64 16 1", "stop 64 1"}},
    };
    for (const auto &row : rows) {
        sampler->calls.clear();
        const auto words = packetList({row.bytes});
        // Handed straight to the handler, so the calls are complete when it returns and no
        // delivery has to be awaited.
        sampler->receive(*reinterpret_cast<const MIDIPacketList *>(words.data()));
        EXPECT_EQ(sampler->calls, row.calls) << int(row.bytes[0]);
    }
    // With the engine stopped a note still reaches the unit; a failing stop is logged and
    // the rest of the packet is still handled.
    sampler->failStops = true;
    sampler->calls.clear();
    const auto words = packetList({{0x80, 0x3C, 0x40, 0x90, 0x3E, 0x40}});
    sampler->receive(*reinterpret_cast<const MIDIPacketList *>(words.data()));
    EXPECT_EQ(sampler->calls, (std::vector<std::string>{"stop 60 0", "play 62 64 0"}));
    bool loggedAtErrorLevel = false;
    // Records are needed here rather than messages, since the level and category must match along
    // with the text.
    for (const auto &record : capture.records()) {
        loggedAtErrorLevel = loggedAtErrorLevel ||
                             (record.message.find("Exception handling MIDI event: stop failed") != std::string::npos &&
                              record.type == OSLogType::error && record.category == "midi");
    }
    EXPECT_TRUE(loggedAtErrorLevel);

    sampler->destroyEndpoint();
    EXPECT_EQ(sampler->midiIn(), 0u);
    // A second call, with the endpoint already gone, must do no harm.
    sampler->destroyEndpoint();
}

TEST_F(AppleSampler, MIDISamplerNamesItsPrivateDestination)
{
    const auto sampler = SXMIDISampler::make("Clicks");
    std::string name;
    MIDIObjectGetStringProperty(sampler->midiIn(), kMIDIPropertyName, &name);
    EXPECT_EQ(name, "Clicks");
    // The name given to make goes to the endpoint only; the sampler keeps its default.
    EXPECT_EQ(sampler->name(), "MIDI Sampler");
    std::int32_t hidden = 0;
    MIDIObjectGetIntegerProperty(sampler->midiIn(), kMIDIPropertyPrivate, &hidden);
    EXPECT_EQ(hidden, 1);
    sampler->destroyEndpoint();
}

} // namespace
