/*
 * Finds instrument and audio files, loads them into one system sampler unit and forwards notes,
 * gain, pan, tuning and pitch bend to it. Loads by name go through findFileURL, and log and throw
 * when nothing is found; a load that the unit refuses is logged and rethrown, and the unit is
 * reset only after a load that succeeded. The sound font loaders end in loadSoundBank, which
 * expects numbers that are already range-checked. samplerUnit_ is the state these methods share,
 * and internalAU_ and the base node's unit and node must change together with it.
 */
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXAppleSampler.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/SystemInstruments/AUSampler.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXError.hpp"
#include "Sonorix/Internals/SXHelpers.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXTry.hpp"

namespace {

constexpr std::int64_t kFileNotFound = 256;
constexpr int kMelodicBankMSB = 121;
constexpr int kPercussionBankMSB = 120;

[[noreturn]] void fileNotFound()
{
    throw NSError(NSURLErrorDomain, kFileNotFound);
}

std::string urlText(const std::filesystem::path &url)
{
    return "file://" + url.string();
}

/// Runs a load that reaches the unit; its error (or a raised exception as one) is logged
/// and thrown.
template <class Load> void guarded(const std::string &message, Load &&load)
{
    try {
        SXTry(load);
    } catch (const NSError &) {
        SXLog({message});
        throw;
    }
}

// Refuses values that a later cast to std::uint8_t would silently wrap: 256 would become 0 and
// select another preset, and -1 would become 255.
void checkByte(int value, const char *what)
{
    if (value < 0 || value > 255) {
        throw NSError(NSOSStatusErrorDomain, -50,
                      {{NSLocalizedDescriptionKey, std::string(what) + " " + std::to_string(value) +
                                                       " is outside 0...255"}});
    }
}

} // namespace

SXAppleSampler::SXAppleSampler() : SXNode(), samplerUnit_(AVAudioUnitSampler::make())
{
    setAvAudioUnit(samplerUnit_);
    setAvAudioNode(samplerUnit_);
    internalAU_ = samplerUnit_->audioUnit();
    SXManager::engine()->attach(avAudioUnitOrNode());
}

// The list is recorded even when loading fails, so audioFiles() tells what was asked for, not what
// the unit holds.
void SXAppleSampler::setAudioFiles(std::vector<std::shared_ptr<SXAudioFile>> files)
{
    try {
        loadAudioFiles(files);
    } catch (const NSError &) {
        SXLog({"Could not load audio files"});
    }
    audioFiles_ = std::move(files);
}

void SXAppleSampler::setSamplerUnit(std::shared_ptr<AVAudioUnitSampler> unit)
{
    if (!unit || unit == samplerUnit_) {
        return;
    }
    // The node's sound comes from its unit: it follows the new one into the engine.
    const auto engine = SXManager::engine();
    // The old unit must leave the engine while samplerUnit_ still points to it. It is detached
    // only if this engine holds it, and further down the new one is attached only if the engine
    // does not hold it yet.
    if (samplerUnit_ && samplerUnit_->engine() == engine) {
        engine->detach(samplerUnit_);
    }
    samplerUnit_ = std::move(unit);
    setAvAudioUnit(samplerUnit_);
    setAvAudioNode(samplerUnit_);
    internalAU_ = samplerUnit_->audioUnit();
    if (samplerUnit_->engine() != engine) {
        engine->attach(samplerUnit_);
    }
}

// This and setVolume write the same master gain, so the later call decides the level, and neither
// updates the other's stored value.
void SXAppleSampler::setAmplitude(double amplitude)
{
    amplitude_ = amplitude;
    samplerUnit_->setMasterGain(float(amplitude));
}

void SXAppleSampler::setVolume(double volume)
{
    volume_ = volume;
    samplerUnit_->setMasterGain(float(denormalized(volume, -90.0, 0.0, 1.0)));
}

void SXAppleSampler::setPan(double pan)
{
    pan_ = pan;
    // The unit's scale is 100 times the node's: -0.25 is sent as -25.
    samplerUnit_->setStereoPan(float(pan * 100));
}

double SXAppleSampler::tuning() const
{
    return double(samplerUnit_->globalTuning()) / 100.0;
}

void SXAppleSampler::setTuning(double tuning)
{
    samplerUnit_->setGlobalTuning(float(tuning * 100));
}

// The extension is appended, so callers pass the name without it: "/a/kick" with "wav" looks for
// "/a/kick.wav". The error_code overload of exists reports a failed check as false instead of
// throwing, and the search then goes on to the main bundle with the same text.
std::optional<SXAppleSampler::URL> SXAppleSampler::findFileURL(const std::string &file,
                                                               const std::string &withExtension) const
{
    std::error_code error;
    if (file.starts_with("/")) {
        const URL path = file + "." + withExtension;
        if (std::filesystem::exists(path, error)) {
            return path;
        }
    }
    const auto bundle = Bundle::main();
    return bundle ? bundle->path(file, withExtension) : std::nullopt;
}

void SXAppleSampler::loadWav(const std::string &file)
{
    const auto url = findFileURL(file, "wav");
    if (!url) {
        SXLog({"WAV file not found."});
        fileNotFound();
    }
    guarded("Error loading wav file at " + urlText(*url), [&] { samplerUnit_->loadAudioFiles({*url}); });
    samplerUnit_->reset();
}

void SXAppleSampler::loadEXS24(const std::string &file)
{
    loadInstrument(file, "exs");
}

void SXAppleSampler::loadInstrument(const std::string &file, const std::string &type)
{
    const auto url = findFileURL(file, type);
    if (!url) {
        SXLog({"File not found: " + file});
        fileNotFound();
    }
    guarded("Error loading instrument resource " + file, [&] { samplerUnit_->loadInstrument(*url); });
    samplerUnit_->reset();
}

void SXAppleSampler::loadPath(const std::string &filePath)
{
    guarded("Error SXSampler.loadPath loading file at " + filePath,
            [&] { samplerUnit_->loadInstrument(URL(filePath)); });
    samplerUnit_->reset();
}

void SXAppleSampler::loadAudioFile(const std::shared_ptr<SXAudioFile> &file)
{
    // Set before the load, so it keeps the new file even if the load throws.
    audioFiles_ = {file};
    guarded("Error loading audio file \"" + fileNamePlusExtension(*file) + "\"",
            [&] { samplerUnit_->loadAudioFiles({file->url()}); });
    samplerUnit_->reset();
}

void SXAppleSampler::loadAudioFiles(const std::vector<std::shared_ptr<SXAudioFile>> &files)
{
    audioFiles_ = files;
    std::vector<URL> urls;
    std::string list = "[";
    for (const auto &file : files) {
        list += (urls.empty() ? "" : ", ") + urlText(file->url());
        urls.push_back(file->url());
    }
    guarded("Error loading audio files " + list + "]", [&] { samplerUnit_->loadAudioFiles(urls); });
    samplerUnit_->reset();
}

void SXAppleSampler::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel)
{
    SXTry([&] {
        if (!SXManager::engine()->isRunning()) {
            SXLog({"Cannot play note - Sonorix not running"});
            throw makeError(SXError::SonorixNotRunning);
        }
        samplerUnit_->startNote(noteNumber, velocity, channel);
    });
}

void SXAppleSampler::stop(std::uint8_t noteNumber, std::uint8_t channel)
{
    SXTry([&] { samplerUnit_->stopNote(noteNumber, channel); });
}

// The casts to std::uint8_t keep only the low eight bits, so callers must check preset and bank
// values first.
void SXAppleSampler::loadSoundBank(const std::string &file, int preset, int bankMSB, int bankLSB)
{
    const auto url = findFileURL(file, "sf2");
    if (!url) {
        SXLog({"Soundfont file not found: " + file});
        fileNotFound();
    }
    try {
        samplerUnit_->loadSoundBankInstrument(*url, std::uint8_t(preset), std::uint8_t(bankMSB),
                                              std::uint8_t(bankLSB));
    } catch (const NSError &) {
        SXLog({"Error loading SoundFont " + file});
        throw;
    }
    samplerUnit_->reset();
}

// Splits one bank number into the unit's MSB and LSB: bank 5 gives 121 and 5, bank 128 gives 120
// and 0, and bank 130 gives 120 and 2. The checks run before the file lookup, so a number out of
// range is reported even if the file is missing too.
void SXAppleSampler::loadSoundFont(const std::string &file, int preset, int bank)
{
    checkByte(preset, "Preset");
    checkByte(bank, "Bank");
    loadSoundBank(file, preset, bank <= 127 ? kMelodicBankMSB : kPercussionBankMSB, bank % 128);
}

void SXAppleSampler::loadSoundFontOfType(const std::string &file, int preset, int type)
{
    checkByte(preset, "Preset");
    checkByte(type, "Type");
    loadSoundBank(file, preset, type, 0);
}

void SXAppleSampler::loadMelodicSoundFont(const std::string &file, int preset)
{
    loadSoundFontOfType(file, preset, kMelodicBankMSB);
}

void SXAppleSampler::loadPercussiveSoundFont(const std::string &file, int preset)
{
    loadSoundFontOfType(file, preset, kPercussionBankMSB);
}

void SXAppleSampler::setPitchbend(std::uint16_t amount, std::uint8_t channel)
{
    samplerUnit_->sendPitchBend(amount, channel);
}
