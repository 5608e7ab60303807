#pragma once

// Plays an audio file through the phase-locked vocoder: each start() reads the whole file as
// one channel of floats at the engine's rate (channels averaged, rate converted) and hands it
// to the kernel, which plays it from a position in seconds that moves freely, with an
// amplitude and a pitch ratio of their own.
//
// Threads: start() reads the file on the caller's thread; the kernel takes the table whole.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderAudioUnit.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <array>
#include <concepts>
#include <memory>
#include <utility>

class SXPhaseLockedVocoder : public SXNode,
                             public SXToggleable,
                             public SXComponent<SXPhaseLockedVocoder, SXPhaseLockedVocoderAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("minc");
    static constexpr std::pair<double, double> positionRange{0, 1000};
    static constexpr std::pair<double, double> amplitudeRange{0, 1};
    static constexpr std::pair<double, double> pitchRatioRange{0, 1000};
    static constexpr double defaultPosition = 0;
    static constexpr double defaultAmplitude = 0;
    static constexpr double defaultPitchRatio = 1;

    /// Registers the unit class, instantiates the unit and sends the three values. A subclass
    /// (for tests) goes through the same steps.
    template <std::derived_from<SXPhaseLockedVocoder> Node = SXPhaseLockedVocoder>
    static std::shared_ptr<Node> make(std::shared_ptr<AVAudioFile> file, double position = 0, double amplitude = 1,
                                      double pitchRatio = 1)
    {
        std::shared_ptr<Node> node(new Node(std::move(file)));
        node->construct(position, amplitude, pitchRatio);
        return node;
    }

    std::shared_ptr<SXPhaseLockedVocoderAudioUnit> internalAU;
    std::shared_ptr<AUParameter> positionParameter, amplitudeParameter, pitchRatioParameter;

    double rampDuration() const noexcept { return rampDuration_; }
    /// Sent at address 3, in seconds.
    void setRampDuration(double seconds);
    /// Seconds into the file.
    double position() const noexcept { return values_[0]; }
    void setPosition(double seconds) { setValue(0, seconds); }
    double amplitude() const noexcept { return values_[1]; }
    void setAmplitude(double value) { setValue(1, value); }
    double pitchRatio() const noexcept { return values_[2]; }
    void setPitchRatio(double value) { setValue(2, value); }
    const std::shared_ptr<AVAudioFile> &avAudiofile() const noexcept { return avAudiofile_; }

    bool isStarted() const override;
    /// Reads the file anew and starts the kernel on it. A file that cannot be read, or of more
    /// than two channels, is logged and leaves the kernel as it was.
    void start() override;
    void stop() override;

  protected:
    explicit SXPhaseLockedVocoder(std::shared_ptr<AVAudioFile> file);
    virtual void registerAudioUnit();

  private:
    void construct(double position, double amplitude, double pitchRatio);
    void setValue(std::size_t address, double value);

    double rampDuration_;
    std::array<double, 3> values_{0, 1, 1};
    std::shared_ptr<AVAudioFile> avAudiofile_;
};
