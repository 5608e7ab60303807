#pragma once

// A four-course mandolin: fret each course with a note, pluck or strum them, shape the sound
// with the strings' detune and the body's size. Five presets set both.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Mandolin/SXMandolinDSPKernel.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <cstdint>
#include <memory>

class SXMandolinAudioUnit final : public SXAudioUnit {
  public:
    void setDetune(float detune) { kernel_.setDetune(detune); }
    void setBodySize(float size) { kernel_.setBodySize(size); }
    void setFrequency(float frequency, int32_t course) { kernel_.setFrequency(frequency, course); }
    void pluckCourse(int32_t course, float position, int32_t velocity) { kernel_.pluck(course, position, velocity); }
    void muteCourse(int32_t course) { kernel_.mute(course); }
    bool isSetUp() const override { return kernel_.isSetUp(); }
    const SXMandolinDSPKernel &kernel() const { return kernel_; }

    void createParameters() override;
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;

  private:
    SXMandolinDSPKernel kernel_;
    BufferedOutputBus outputBusBuffer_;
};

class SXMandolin final : public SXNode, public SXComponent<SXMandolin, SXMandolinAudioUnit> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("mand");

    static std::shared_ptr<SXMandolin> make(double detune, double bodySize);
    explicit SXMandolin(Key) {}

    double detune() const { return detune_; }
    void setDetune(double detune);
    double bodySize() const { return bodySize_; }
    void setBodySize(double size);
    double rampDuration() const { return rampDuration_; }
    void setRampDuration(double seconds);

    /// The course plays the note, in equal temperament (A4 = 440 Hz).
    void fret(uint8_t noteNumber, int courseNumber);
    void pluck(int courseNumber, double position, uint8_t velocity);
    /// Courses 0 to 3 in order, alike.
    void strum(double position, uint8_t velocity);
    /// One note on each course, course 0 first.
    void prepareChord(uint8_t course0, uint8_t course1, uint8_t course2, uint8_t course3);

    void presetLargeResonantMandolin();
    void presetOctaveUpMandolin();
    void presetElectricGuitarMandolin();
    void presetSmallBodiedDistortedMandolin();
    void presetAcidMandolin();
    /// Logs the current values as the source of a new preset.
    void printCurrentValuesAsPreset() const;

    std::shared_ptr<SXMandolinAudioUnit> internalAU;
    std::shared_ptr<AUParameter> detuneParameter;
    std::shared_ptr<AUParameter> bodySizeParameter;

  private:
    void setPreset(double detune, double bodySize);

    double rampDuration_;
    double detune_ = 1.0;
    double bodySize_ = 1.0;
};
