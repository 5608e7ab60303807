#pragma once

// The disk streamer's unit ("augn"/"sxds", "Local SXDiskStreamer"): five parameters of which
// only volume (4) reaches the kernel; points, rate, loop and callbacks are properties.
//
// The file is never read on the render thread: a reader thread reads it ahead of the play
// position (rate, direction and the loop's start included) into a lock-free cache that the
// render thread only looks up; in real time a frame not yet read plays as silence. Rendering
// faster than real time (offline, or pulled so by an offline render below), the render waits for the reader (bounded), and a render that could not get what
// the file holds returns kAudioUnitErr_InvalidFile.

#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamerDSPKernel.hpp"
#include "Sonorix/Nodes/Playback/Samplers/SXPlaybackAudioUnit.hpp"

#include <string>

class SXDiskStreamerAudioUnit : public SXPlaybackAudioUnit<SXDiskStreamerDSPKernel> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("sxds");

    void createParameters() override;

    void setRate(double rate) noexcept { kernel_.setRate(rate); }
    double rate() const noexcept { return kernel_.rate(); }
    /// Clamped to 0 … 10, immediate.
    void setVolume(float volume) noexcept { kernel_.setVolume(volume); }
    float volume() const noexcept { return kernel_.volume(); }
    /// Opens the WAV file; the load completion runs on this thread.
    void loadFile(const std::string &path) { kernel_.loadFile(path.c_str()); }
    void rewind() noexcept { kernel_.rewind(); }
    /// To interleaved sample x.
    void seekTo(double x) noexcept { kernel_.seekTo(x); }
    SXStreamCache &cache() noexcept { return kernel_.cache(); }
    void setRenderingOffline(bool offline) noexcept override
    {
        SXPlaybackAudioUnit::setRenderingOffline(offline);
        kernel_.setRenderingOffline(offline);
    }
};
