#pragma once

#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Plot/PlotView.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

/// The part of a delivered buffer a plot draws: the last min(wanted, delivered) frames of
/// channel 0, never more than the buffer holds. None without float samples.
struct SXTappedSamples {
    const float *samples = nullptr;
    std::uint32_t count = 0;
    static SXTappedSamples of(const AVAudioPCMBuffer &buffer, std::uint32_t wanted);
};

/// A live waveform of bus 0 of one node. The tap block holds only a sink shared with the plot,
/// never the plot, so the plot always dies on the main thread; a delivery after the plot is gone
/// is logged and dropped. "IAAConnected" and "IAADisconnected" reinstall the tap.
class SXNodeOutputPlot : public PlotView {
  public:
    /// Buffer display on white, centred; taps the node (none: nothing to tap).
    static std::shared_ptr<SXNodeOutputPlot> make(std::shared_ptr<SXNode> input, const CGRect &frame,
                                                  std::int64_t bufferSize = 1024);
    /// Taps the engine output and keeps it as the node.
    void initWithCoder(const NSCoder &coder) override;
    /// Untaps the node when it is in an engine, connected or not.
    ~SXNodeOutputPlot() override;

    virtual bool isConnected() const { return isConnected_; }
    virtual void setIsConnected(bool c) { isConnected_ = c; }
    virtual bool isNotConnected() const { return !isConnected(); }
    /// Taps the node's bus 0 unless connected already; connected afterwards, node or not.
    virtual void setupNode(const std::shared_ptr<SXNode> &node);
    /// Untaps (only a node in an engine) and leaves connected.
    virtual void pause();
    virtual void resume();
    void reconnect();
    virtual std::shared_ptr<SXNode> node() const { return node_; }
    /// Pauses on the old node, then resumes on the new one.
    virtual void setNode(std::shared_ptr<SXNode> node);

    std::uint32_t bufferSize() const { return bufferSize_->load(); }
    /// 0 … 4,294,967,295; the tap already installed keeps its request, its block uses this.
    void setBufferSize(std::int64_t size);

  protected:
    /// Made from the frame, buffer display on white with the y axis centred, then connected.
    template <class T>
    static std::shared_ptr<T> makeOn(std::shared_ptr<SXNode> input, const CGRect &frame, std::int64_t bufferSize)
    {
        auto plot = UIView::make<T>(frame);
        plot->showBuffers();
        plot->connect(std::move(input), bufferSize);
        return plot;
    }
    void showBuffers();
    /// Stores the size, runs `setupNode` with the input, keeps it and observes the notifications.
    void connect(std::shared_ptr<SXNode> input, std::int64_t bufferSize);
    /// What the tap delivers to; made once per set-up.
    virtual AVAudioNodeTapBlock makeTapBlock();
    const std::shared_ptr<std::atomic<std::uint32_t>> &sharedBufferSize() const { return bufferSize_; }

  private:
    void observeNotifications();
    static bool inEngine(const std::shared_ptr<SXNode> &node);

    bool isConnected_ = false;
    std::shared_ptr<std::atomic<std::uint32_t>> bufferSize_ = std::make_shared<std::atomic<std::uint32_t>>(1024);
    std::shared_ptr<SXNode> node_;
    /// The audio node whose tap a pause left in place (it was in no engine): taken away before
    /// that node is tapped again, which would otherwise raise.
    std::weak_ptr<AVAudioNode> leftTapped_;
    std::vector<NotificationCenter::ObserverToken> observers_;
};

/// The engine output as a scrolling, mirrored, filled green history.
class SXRollingOutputPlot : public SXNodeOutputPlot {
  public:
    static std::shared_ptr<SXRollingOutputPlot> make(const CGRect &frame, std::int64_t bufferSize = 1024);
    void initWithCoder(const NSCoder &coder) override;
    /// The plot on black in a plain container of the same size.
    static std::shared_ptr<UIView> createView(CGFloat width, CGFloat height);
};

/// The engine output as a waveform on a clear background.
class SXOutputWaveformPlot : public SXNodeOutputPlot {
  public:
    static std::shared_ptr<SXOutputWaveformPlot> make(std::shared_ptr<SXNode> input, const CGRect &frame,
                                                      std::int64_t bufferSize = 1024);
    /// The plot in a plain container of the same size.
    static std::shared_ptr<UIView> createView(CGFloat width, CGFloat height);
};
