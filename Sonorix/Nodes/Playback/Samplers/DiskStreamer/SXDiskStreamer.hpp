#pragma once

// Plays a mono or stereo file by streaming it from disk through its own unit. The node holds
// the file and works out the points in frames; the unit opens the file by path and reads it
// ahead of the play position off the render thread.
//
// Threads: operations run on the caller's thread; the completion runs on the render thread,
// the load completion on the thread that called load.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamerAudioUnit.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SXDiskStreamer : public SXNode,
                       public SXToggleable,
                       public SXComponent<SXDiskStreamer, SXDiskStreamerAudioUnit> {
  public:
    using Callback = std::function<void()>;
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("sxds");

    /// Registers the unit class, instantiates the unit and, with its tree, sends the volume.
    /// A subclass (for tests) goes through the same steps.
    template <std::derived_from<SXDiskStreamer> Node = SXDiskStreamer>
    static std::shared_ptr<Node> make(double volume = 1.0, Callback completionHandler = {},
                                      Callback loadCompletionHandler = {})
    {
        std::shared_ptr<Node> node(new Node());
        node->construct(volume, std::move(completionHandler), std::move(loadCompletionHandler));
        return node;
    }

    std::shared_ptr<SXDiskStreamerAudioUnit> internalAU;
    std::shared_ptr<AUParameter> volumeParameter;

    /// Frames of the loaded file; 0 without one.
    uint32_t size() const;
    std::optional<double> originalSampleRate() const;
    /// 0 … 1 through the file; 0 without a unit.
    double normalizedPosition() const;
    /// normalizedPosition × size, in frames.
    double position() const;
    /// The unit's; 0 without one, and writes then do nothing.
    double rate() const;
    void setRate(double value);
    double volume() const noexcept { return volume_; }
    /// A changed value ramps through the parameter once the unit is set up, else goes at once.
    void setVolume(double value);
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);
    bool loopEnabled() const noexcept { return loopEnabled_; }
    void setLoopEnabled(bool on);
    const Callback &completionHandler() const noexcept { return completionHandler_; }
    void setCompletionHandler(Callback callback);
    const Callback &loadCompletionHandler() const noexcept { return loadCompletionHandler_; }
    void setLoadCompletionHandler(Callback callback);
    const std::shared_ptr<SXAudioFile> &loadedFile() const noexcept { return loadedFile_; }
    void setLoadedFile(std::shared_ptr<SXAudioFile> file) { loadedFile_ = std::move(file); }

    bool isStarted() const override;
    /// Sends the start, end and loop points, then starts.
    void start() override;
    void stop() override;
    /// Refused with a log line: no channel or more than two, or more frames than 32 bits
    /// count; nothing changes then.
    virtual void load(const std::shared_ptr<SXAudioFile> &file);
    void rewind();
    void seek(double to);

  protected:
    SXDiskStreamer();
    virtual void registerAudioUnit();

  private:
    void construct(double volume, Callback completionHandler, Callback loadCompletionHandler);
    void sendPoints();

    double rampDuration_;
    uint32_t startPoint_ = 0;
    double volume_ = 1.0;
    bool loopEnabled_ = false;
    std::shared_ptr<SXAudioFile> avAudiofile_;
    Callback loadCompletionHandler_, completionHandler_;
    std::shared_ptr<SXAudioFile> loadedFile_;
};
