#pragma once

// The system sampler unit: instruments of audio files, presets (class info) and SoundFont
// programs, loaded off the render thread and handed over whole; silent while empty.

#include "Platform/AVFoundation/SystemInstruments/SamplerDSP.hpp"
#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/RenderHandover.hpp"

#include <atomic>
#include <filesystem>
#include <vector>

inline constexpr OSType kAudioUnitSubType_Sampler = fourCharCode("samp");

class AUSampler : public AUAudioUnit {
  public:
    AUSampler();
    ~AUSampler() override;

    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }
    void allocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;
    /// Clears the playing state at the start of the next render call.
    void reset() override { resetPending_.store(true, std::memory_order_release); }

    // Loading. Each throws an NSError (NSOSStatusErrorDomain) and keeps the old sound on failure.
    /// One file: on every key, root key 60, pitch tracked. Several: file i alone on key 60 + i.
    void loadAudioFiles(const std::vector<std::filesystem::path> &files);
    /// A preset file (property list) as class info; -43 for a missing file, 'typ?' for other
    /// formats (instrument files of other kinds among them).
    void loadInstrument(const std::filesystem::path &file);
    /// One program of a SoundFont bank: MSB 121 is the melodic bank LSB, MSB 120 percussion.
    void loadSoundBankInstrument(const std::filesystem::path &file, std::uint8_t program, std::uint8_t bankMSB,
                                 std::uint8_t bankLSB);

    /// The preset: "file-references", the layers' zones, trigger mode, envelope stages 1 and 5,
    /// and "voice count". Anything else: -10851.
    OSStatus setClassInfo(const PropertyList &preset) override;
    std::optional<PropertyList> classInfo() const override;

    float masterGain() const noexcept { return masterGain_.load(); }
    void setMasterGain(float decibels) noexcept { masterGain_.store(decibels); }
    float stereoPan() const noexcept { return stereoPan_.load(); }
    void setStereoPan(float pan) noexcept { stereoPan_.store(pan); }
    float globalTuning() const noexcept { return globalTuning_.load(); }
    void setGlobalTuning(float cents) noexcept { globalTuning_.store(cents); }

  private:
    struct Loaded;
    void install(std::unique_ptr<SamplerProgram> program, PropertyList preset);
    double outputRate() const;

    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    RenderHandover<SamplerProgram> program_;
    PropertyList preset_; // what class info reads back (control side)
    SamplerDSP dsp_;
    std::vector<float> scratch_; // the right side when the output has one channel
    std::atomic<bool> resetPending_{false};
    std::atomic<float> masterGain_{0};
    std::atomic<float> stereoPan_{0};
    std::atomic<float> globalTuning_{0};
};
