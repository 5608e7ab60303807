#pragma once

#include "Platform/UIKit/UIView.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

enum class PlotDisplayMode : int { buffer = 0, rolling = 1 };

/// What a plot draws, shared with whoever feeds it from other threads. Updates are copied under
/// a lock and ask for one redraw on the main queue however many arrive before it runs; once the
/// plot is gone they are refused. Holds the plot weakly, so no plot dies off the main thread.
class PlotSamples {
  public:
    static constexpr std::size_t historyLength = 512;

    /// False (nothing kept) once the plot is gone.
    bool update(const float *samples, std::uint32_t count);
    /// The last buffer (buffer display) or the peaks of the last buffers, oldest first (rolling).
    std::vector<float> samples() const;
    bool isPlotAlive() const;

  private:
    friend class PlotView;
    mutable std::mutex mutex_;
    std::weak_ptr<UIView> plot_;
    bool alive_ = true;
    PlotDisplayMode mode_ = PlotDisplayMode::buffer;
    std::vector<float> buffer_;
    std::vector<float> history_ = std::vector<float>(historyLength, 0.0f);
    std::size_t historyNext_ = 0;
    std::atomic<bool> redrawPending_{false};
};

/// A view that draws float sample buffers: one buffer across its width (buffer display) or a
/// scrolling history of buffer peaks (rolling display), as a line or a filled shape, optionally
/// mirrored about its centre line.
class PlotView : public UIView {
  public:
    PlotView();
    ~PlotView() override;

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;

    PlotDisplayMode displayMode() const;
    /// A change of mode starts the drawing afresh.
    void setDisplayMode(PlotDisplayMode mode);
    UIColor waveformColor() const { return waveformColor_; }
    void setWaveformColor(const UIColor &c);
    bool fill() const { return fill_; }
    void setFill(bool f);
    bool mirror() const { return mirror_; }
    void setMirror(bool m);
    bool centerYAxis() const { return centerYAxis_; }
    void setCenterYAxis(bool c);

    /// From any thread.
    void updateBuffer(const float *samples, std::uint32_t count) { samples_->update(samples, count); }
    std::vector<float> samples() const { return samples_->samples(); }
    /// For feeders that must not hold the view.
    const std::shared_ptr<PlotSamples> &sampleSink() const { return samples_; }

    void draw(const CGRect &rect) override;

  private:
    std::shared_ptr<PlotSamples> samples_ = std::make_shared<PlotSamples>();
    UIColor waveformColor_ = UIColor::black();
    bool fill_ = false;
    bool mirror_ = false;
    bool centerYAxis_ = false;
};
