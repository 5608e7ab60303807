#pragma once

// Plays a sound file from memory: the file is decoded whole into the unit's two tables and
// played in frames of the file between start and end points, at any rate, with an optional
// loop region and three callbacks (end of play, loop pass, end of load). The tables take the
// size of maximumSamples, or of the first file loaded; a longer file later is cut to them.
//
// Threads: operations run on the caller's thread, the file read included; the completion and
// loop callbacks run on the render thread, the load completion on the loading thread.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Nodes/Playback/Samplers/WaveTable/SXWaveTableAudioUnit.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SXWaveTable final : public SXNode,
                          public SXToggleable,
                          public SXComponent<SXWaveTable, SXWaveTableAudioUnit> {
    struct Key {
        explicit Key() = default;
    };

  public:
    using Callback = std::function<void()>;
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("smpl");

    /// With a file, its length replaces the end point and the file is loaded; a maximumSamples
    /// of 0 lets the first file loaded size the tables.
    static std::shared_ptr<SXWaveTable> make(const std::shared_ptr<SXAudioFile> &file = nullptr,
                                             uint32_t startPoint = 0, uint32_t endPoint = 0,
                                             double rate = 1.0, double volume = 1.0,
                                             uint32_t maximumSamples = 0, Callback completionHandler = {},
                                             Callback loadCompletionHandler = {});
    explicit SXWaveTable(Key);
    ~SXWaveTable() override;

    /// Frames of the loaded file, else maximumSamples. Every point sent to the unit is
    /// limited to it.
    uint32_t size() const;
    std::optional<double> originalSampleRate() const;
    double normalizedPosition() const;
    /// normalizedPosition × size.
    double position() const;

    uint32_t startPoint() const noexcept { return startPoint_; }
    void setStartPoint(uint32_t value);
    uint32_t endPoint() const noexcept { return endPoint_; }
    void setEndPoint(uint32_t value);
    uint32_t loopStartPoint() const noexcept { return loopStartPoint_; }
    void setLoopStartPoint(uint32_t value);
    uint32_t loopEndPoint() const noexcept { return loopEndPoint_; }
    void setLoopEndPoint(uint32_t value);
    double rate() const noexcept { return rate_; }
    void setRate(double value);
    double volume() const noexcept { return volume_; }
    void setVolume(double value);
    bool loopEnabled() const noexcept { return loopEnabled_; }
    void setLoopEnabled(bool on);
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);
    void setCompletionHandler(Callback callback);
    void setLoadCompletionHandler(Callback callback);
    void setLoopCallback(Callback callback);

    bool isStarted() const override;
    /// Sends the four points, then starts.
    void start() override;
    void stop() override;
    void play() { start(); }
    void play(uint32_t from);
    void play(uint32_t from, uint32_t length);
    void playFromTo(uint32_t from, uint32_t to);
    /// Starts without sending points.
    void play(uint8_t noteNumber, uint8_t velocity, double frequency, uint8_t channel);
    void stop(uint8_t noteNumber);

    /// Decodes the file whole into the tables. Refused with a log line: no channel or more
    /// than two, a failed read, sizes beyond 32 bits; the old material then stays.
    void load(const std::shared_ptr<SXAudioFile> &file);

    std::shared_ptr<SXWaveTableAudioUnit> internalAU;
    std::shared_ptr<AUParameter> startPointParameter, endPointParameter, loopStartPointParameter,
        loopEndPointParameter, rateParameter, volumeParameter;

  private:
    float limited(uint64_t value) const;
    void sendPoint(uint32_t &stored, uint32_t value, void (SXWaveTableAudioUnit::*set)(float));
    void handOver();

    double rampDuration_;
    uint32_t startPoint_ = 0, endPoint_ = 0, loopStartPoint_ = 0, loopEndPoint_ = 0;
    double rate_ = 1.0;
    double volume_ = 1.0;
    bool loopEnabled_ = false;
    std::shared_ptr<SXAudioFile> avAudiofile_;
    uint32_t maximumSamples_ = 0;
    Callback loadCompletionHandler_, completionHandler_, loopCallback_;
};
