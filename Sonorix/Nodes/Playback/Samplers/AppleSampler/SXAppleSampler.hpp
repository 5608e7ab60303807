#pragma once

// A node over the system sampler unit: it finds instrument files in the main bundle or at
// absolute paths, loads them into the unit, and plays, stops and bends notes on it. The unit
// makes all the sound.

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SXAudioFile;

class SXAppleSampler : public SXNode {
  public:
    using URL = std::filesystem::path;

    /// A new sampler unit, attached to the manager's engine (not connected).
    SXAppleSampler();

    virtual const std::vector<std::shared_ptr<SXAudioFile>> &audioFiles() const { return audioFiles_; }
    /// Loads the list; a failure is logged ("Could not load audio files") and not thrown.
    virtual void setAudioFiles(std::vector<std::shared_ptr<SXAudioFile>> files);
    virtual std::shared_ptr<AVAudioUnitSampler> samplerUnit() const { return samplerUnit_; }
    /// The node moves to the new unit: the old one is detached, the new one attached.
    virtual void setSamplerUnit(std::shared_ptr<AVAudioUnitSampler> unit);
    virtual std::shared_ptr<AUAudioUnit> internalAU() const { return internalAU_; }

    /// dB, on the unit's master gain.
    virtual double amplitude() const { return amplitude_; }
    virtual void setAmplitude(double amplitude);
    /// 0…1 as -90…0 dB on the unit's master gain.
    virtual double volume() const { return volume_; }
    virtual void setVolume(double volume);
    /// -1…1.
    virtual double pan() const { return pan_; }
    virtual void setPan(double pan);
    /// Semitones, on the unit's global tuning.
    virtual double tuning() const;
    virtual void setTuning(double tuning);

    /// An absolute path with the extension added when that file exists, else the main bundle's
    /// resource.
    virtual std::optional<URL> findFileURL(const std::string &file, const std::string &withExtension) const;

    // Loaders: each throws; a missing file is NSURLErrorDomain 256.
    virtual void loadWav(const std::string &file);
    virtual void loadEXS24(const std::string &file);
    virtual void loadAudioFile(const std::shared_ptr<SXAudioFile> &file);
    virtual void loadAudioFiles(const std::vector<std::shared_ptr<SXAudioFile>> &files);
    virtual void loadPath(const std::string &filePath);
    virtual void loadInstrument(const std::string &file, const std::string &type);

    /// Throws SXError.SonorixNotRunning while the engine is stopped.
    virtual void play(std::uint8_t noteNumber = 60, std::uint8_t velocity = 127, std::uint8_t channel = 0);
    virtual void stop(std::uint8_t noteNumber = 60, std::uint8_t channel = 0);

    /// Bank 0…127 is the melodic bank of that number, 128 and above percussion. Values outside
    /// 0…255 (and a negative bank) are refused with an error before the unit is called.
    virtual void loadSoundFont(const std::string &file, int preset, int bank);
    /// `type` is the bank MSB itself.
    virtual void loadSoundFontOfType(const std::string &file, int preset, int type);
    virtual void loadMelodicSoundFont(const std::string &file, int preset);
    virtual void loadPercussiveSoundFont(const std::string &file, int preset);
    /// 14-bit, 8192 at rest.
    virtual void setPitchbend(std::uint16_t amount, std::uint8_t channel);

  private:
    void loadSoundBank(const std::string &file, int preset, int bankMSB, int bankLSB);

    std::shared_ptr<AUAudioUnit> internalAU_;
    std::vector<std::shared_ptr<SXAudioFile>> audioFiles_;
    std::shared_ptr<AVAudioUnitSampler> samplerUnit_;
    double amplitude_ = 0;
    double volume_ = 1.0;
    double pan_ = 0;
};
